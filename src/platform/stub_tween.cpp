// Placeholder until the real backend lands; delete this file when it does.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/tween.h"
#include "platform/routine.h"

namespace resort {
void Tweens::update(float) {}
void Tweens::killObject(GameObject&) {}
void Tweens::delayedCall(GameObject&, float, std::function<void()>) {}
void Routines::update(double) {}
void Routines::killObject(GameObject&) {}
}  // namespace resort
