/*
 * Moves a boat along straight legs between markers, placing it by the time passed since the leg
 * began. After a start delay StartCircuit opens the first leg; from then on update moves the boat
 * and opens the next leg on arrival. At the dock update clears isWork and hands over to the Wait
 * routine, which sets it again when the pause ends.
 */
#include "attractions/banana.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Banana);

void Banana::visitFields(FieldVisitor& v) {
    v("startMarker", startMarker);
    v("endMarker", endMarker);
    v("speed", speed);
    v("waitTime", waitTime);
    v("markerList", markerList);
    v("sira", sira);
    v("isWork", isWork);
}

void Banana::start() {
    scene().tweens().delayedCall(gameObject(), kStartDelay, [self = Ref<Banana>(this)] {
        if (self) self->StartCircuit();
    });
}

bool Banana::CircuitReady() {
    const bool ready = markerList.size() >= 2 && std::all_of(markerList.begin(), markerList.end(),
                                                             [](const ObjectRef& m) { return bool(m); });
    if (!ready && !warned_) {
        warned_ = true;
        log::warn("Banana on " + gameObject().name() +
                  ": a circuit needs at least two markers, all present; the boat stays where it is");
    }
    return ready;
}

void Banana::StartCircuit() {
    if (!CircuitReady()) return;
    sira = 1;
    BeginLeg(0, 1);
    isWork = true;
}

// Both indexes must be in range and both markers alive, so callers check CircuitReady first. The
// length is measured once per leg, here.
void Banana::BeginLeg(int from, int to) {
    startMarker = markerList[static_cast<size_t>(from)];
    endMarker = markerList[static_cast<size_t>(to)];
    startTime_ = engine().time().time;
    journeyLength_ = glm::distance(startMarker->transform().position(), endMarker->transform().position());
}

void Banana::update() {
    if (!isWork) return;
    if (!CircuitReady() || !startMarker || !endMarker) {
        isWork = false;
        return;
    }
    Transform& t = transform();
    const int count = static_cast<int>(markerList.size());
    if (glm::distance(t.position(), endMarker->transform().position()) < kArriveDistance) {
        // sira is the index of the marker being approached. With three markers it runs 1, 2, 0: at
        // marker 2 the test 3 < 3 fails and the closing leg to marker 0 begins; arriving there,
        // with sira 0, starts the wait.
        if (sira + 1 < count) {
            const int old = sira;
            sira = old + 1;
            if (old == 0) {
                waiting_ = true;
                startRoutine(*this, Wait());
                isWork = false;
            }
            BeginLeg(sira - 1, sira);
        } else {
            BeginLeg(sira, 0);
            sira = 0;
        }
    }
    const float elapsed = static_cast<float>(engine().time().time - startTime_);
    // Markers on the same spot make a leg of no length: it is over as soon as it begins.
    const float p = journeyLength_ > 1e-6f ? elapsed * speed / journeyLength_ : 1.0f;
    const Transform& a = startMarker->transform();
    const Transform& b = endMarker->transform();
    const Quat from = a.rotation();
    Quat to = b.rotation();
    if (glm::dot(from, to) < 0.0f) to = -to;  // the short way round
    const float turn = std::clamp(p * kTurnShare, 0.0f, 1.0f);
    // Clamping p puts the boat exactly on the end marker however long the frame was, so the next
    // frame's arrival test sees it there.
    t.setPositionAndRotation(glm::mix(a.position(), b.position(), std::clamp(p, 0.0f, 1.0f)),
                             glm::normalize(glm::lerp(from, to, turn)));
}

void Banana::onActiveChanged(bool activeAndEnabled) {
    if (!waiting_) return;
    // Routines of an inactive object stop; without a new one the boat would stay moored for good.
    stopRoutines(*this);
    if (activeAndEnabled) startRoutine(*this, Wait());
}

Routine Banana::Wait() {
    co_await wait(waitTime);
    waiting_ = false;
    if (!CircuitReady()) co_return;
    isWork = true;
    // The leg was already opened on arrival; opening it again restarts its clock, so the pause
    // does not count as travel time.
    BeginLeg(sira - 1, sira);
}

}  // namespace resort
