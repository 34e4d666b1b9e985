// A creature that strolls about at random: stands, walks straight ahead, stands, maybe turns, and
// starts over. It moves its own transform and knows nothing of obstacles (see WanderArea). Its draws come
// from a stream of its own, seeded from the run's seed and the creature, so adding scenery never changes
// what the rest of a seeded game draws.
#pragma once

#include "platform/object.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "platform/routine.h"

namespace resort {

class Wander : public Behaviour {
  public:
    RESORT_COMPONENT(Wander)

    float moveSpeed = 3.0f;
    float rotSpeed = 100.0f;
    bool isWandering = false;
    bool isRotatingLeft = false;
    bool isRotatingRight = false;
    bool isWalking = false;

    // The whole numbers drawn for the running cycle (seconds, and 0 no turn / 1 right / 2 left).
    int rotTime() const { return rotTime_; }
    int rotateWait() const { return rotateWait_; }
    int rotateLorR() const { return rotateLorR_; }
    int walkTime() const { return walkTime_; }

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    // Switched off mid-cycle, it stands still; switched on again, it starts a new cycle.
    void onActiveChanged(bool activeAndEnabled) override;

  private:
    Routine WanderRoutine();
    Random random_;
    int rotTime_ = 0;
    int rotateWait_ = 0;
    int rotateLorR_ = 0;
    int walkTime_ = 0;
};

}  // namespace resort
