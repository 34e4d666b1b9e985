// Placeholder until the real backend lands; delete this file when it does.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/navigation.h"

namespace resort {
void Navigation::update(float) {}
void Navigation::build() {}
}  // namespace resort
