/*
 * Goes through the table of known store keys and tests each value that is present against the
 * limits for its type and key. Those that fail are forgotten one by one, then reported in a single
 * warning.
 */
#include "app/stored_values.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "core/store_keys.h"
#include "platform/excerpt.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace resort {
namespace {

// The power-up shop reads the balance truncated to a 32-bit integer.
constexpr float kMaxBalance = 2147483520.0f;  // the largest float below 2^31
constexpr int32_t kMaxAssistants = 2;

bool possible(const PrefStore& prefs, const storekeys::KeyInfo& info) {
    using storekeys::KeyType;
    if (info.type == KeyType::Float) {
        const float v = prefs.getFloat(info.key);
        // NaN compares false with everything, so the test for negative numbers alone would let it
        // through.
        if (!std::isfinite(v) || v < 0.0f) return false;
        return info.key != storekeys::TotalMoney || v <= kMaxBalance;
    }
    if (info.type == KeyType::Int) {
        const int32_t v = prefs.getInt(info.key);
        if (v < 0) return false;  // every stored count, level, price and flag is 0 or more
        return info.key != storekeys::helperAddCount || v <= kMaxAssistants;
    }
    // Values of the remaining types have no range to check and pass.
    return true;
}

}  // namespace

int dropImpossibleValues(PrefStore& prefs) {
    std::string names;
    int dropped = 0;
    for (const storekeys::KeyInfo& info : storekeys::kAllKeys) {
        // A key that is not stored is skipped first, so it is never counted as dropped.
        if (!prefs.hasKey(info.key) || possible(prefs, info)) continue;
        prefs.forget(info.key);
        if (dropped++ > 0) names += ", ";
        names += std::string(info.key);
    }
    if (dropped > 0)
        log::warn("Preferences: ignored " + std::to_string(dropped) + " stored value(s) no play produces (" +
                  excerpt(names, 200) + "); the game starts them from their defaults");
    return dropped;
}

}  // namespace resort
