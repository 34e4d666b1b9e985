// A hired worker: loads sushi at its home inside the maker's pick-up zone until its stack is full, then
// walks from table to table serving every seated customer whose delivery zone it passes, and goes home
// again when it has nothing left. It walks at its `speed`, which the upgrade panel raises.
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class GameManager;
class NavAgent;
class Animator;
class CapsuleCollider;

class Assistant : public Behaviour {
  public:
    RESORT_COMPONENT(Assistant)

    // With no table to go to, the assistant waits this long before it looks again.
    static constexpr float kRetryTime = 1.0f;
    static constexpr float kColumnX = 0.25f;
    static constexpr float kRowSpacing = 2.2f;
    static constexpr float kLiftHeight = 3.0f;

    Ref<NavAgent> agent;
    // Walking speed in metres per second; the upgrade panel raises it while the game runs.
    float speed = 2.0f;
    Ref<Animator> Anim;
    Ref<CapsuleCollider> capCol;
    ObjectRef targetPoint;
    bool isNavigate = true;
    Ref<GameManager> _gm;
    bool sTimer2 = true;
    std::vector<ObjectRef> drinkList;
    ObjectRef drinkStackParent;
    int drinkStackNumber = 0;
    int maxDrinkStackNumber = 12;
    float drinkStackSpeed = 0.1f;
    ObjectRef home;

    // Items handed to customers since start, and whether it waits for a table to go to.
    int served() const { return served_; }
    bool waitingForTable() const { return retryPending_; }

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    void onZoneEnter(Collider& other) override;
    void onZoneStay(Collider& other) override;

    void HomeTarget();
    void SelectTarget();

  private:
    void Walk();
    void Arrive();
    void SetWalk(bool on);
    void ServeAt(Collider& zone);
    void PickUpAt(Collider& zone);
    int NewestTagged(const char* tag) const;
    void Consume(int index);

    bool retryPending_ = false;
    int served_ = 0;
};

}  // namespace resort
