// Audio device backend; audio sources are components that play through it.
#pragma once

namespace resort {

class Audio {
public:
    virtual ~Audio() = default;
};

}  // namespace resort
