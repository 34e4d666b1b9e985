// Outside services: analytics, social app-events, tracking consent, platform kind and frame rate.
#pragma once

namespace resort {

class Services {
public:
    virtual ~Services() = default;
};

}  // namespace resort
