// Placeholder until the real backend lands; delete this file when it does.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/prefs.h"

namespace resort {
PrefStore::PrefStore(const std::string&) {}
PrefStore::~PrefStore() = default;
}  // namespace resort
