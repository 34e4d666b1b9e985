// Placeholder until the real backend lands; delete this file when it does.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/camera.h"
#include "platform/input.h"

namespace resort {
void Cameras::update(float) {}
void Input::beginFrame(double) {}
}  // namespace resort
