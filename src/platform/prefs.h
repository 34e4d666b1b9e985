// The key-value preference store on an SQLite file.
#pragma once

#include <cstdint>
#include <string>

namespace resort {

class PrefStore {
public:
    // Opens (or creates) the store; an empty path keeps it in memory.
    explicit PrefStore(const std::string& path = {});
    ~PrefStore();
};

}  // namespace resort
