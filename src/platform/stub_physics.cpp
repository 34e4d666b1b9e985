// Placeholder until the real backend lands; delete this file when it does.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/physics.h"

namespace resort {
void Physics::fixedStep(float) {}
}  // namespace resort
