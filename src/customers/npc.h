// One customer of the resort: walks on the navigation area to the waypoint of the station that called it
// and acts there by the waypoint's kind (pays the entry fee, sits down to be served, slides, stops); sent
// to the exit once served, it removes itself a fixed time later. Lying in the sun it slowly burns (shown
// on its skin, with smoke) unless a shade covers it; the hero's water gun cools it again.
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace resort {

class Animator;
class CapsuleCollider;
class GameManager;
class NavAgent;

class Npc : public Behaviour {
  public:
    RESORT_COMPONENT(Npc)

    enum class NPCMode { wander = 0, swim = 1, sunbath = 2, burn = 3 };

    static constexpr float kEntryFee = 10.0f;
    static constexpr float kLeaveTime = 10.0f;
    static constexpr float kSeatedHeight = 0.11f;
    static constexpr float kSitTurnTime = 0.2f;
    static constexpr float kSitDelay = 0.22f;
    static constexpr float kSlideClimbTime = 2.0f;
    static constexpr float kSlideTurnAt = 1.85f;
    static constexpr float kSlideDownAt = 2.2f;
    static constexpr float kSlideDownTime = 0.5f;
    static constexpr float kSlideCycle = 2.75f;

    // Sunburn: a seated customer in the sun gains kBurnRate a second; at kBurnAt it burns (the `burn`
    // mode, a red skin and `burnEffect` shown) until cooling takes it below kCooledAt. Cooling a burning
    // customer back down earns a tip.
    static constexpr float kBurnRate = 1.0f / 45.0f;
    static constexpr float kBurnAt = 0.7f;
    static constexpr float kCooledAt = 0.5f;
    static constexpr float kCoolTip = 10.0f;
    static constexpr float kShadeCheck = 0.5f;

    bool isTutorial = false;
    float burnRatio = 0.0f;
    ObjectRef burnEffect;

    // The look, chosen when the customer is created.
    int gender = 1;
    ObjectRef body;
    ObjectRef mayo1;
    ObjectRef mayo2;
    ObjectRef short1;
    ObjectRef tshirt1;
    ObjectRef moustache1;
    std::vector<ObjectRef> hairList;

    std::string targetName;
    ObjectRef targetPoint;
    Template moneyParticle;
    // Arrival at the target is acted upon only while set.
    bool isNavigate = true;
    // Sunbeds and slides are ignored on arrival.
    bool isJustStand = false;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    void onZoneEnter(Collider& other) override;

    ~Npc() override;

    bool isBurning() const { return npcMode == NPCMode::burn; }
    // Every customer that burns, in any scene, until its object is freed (destroyed ones too): a search
    // for a burning customer starts from these and is skipped when none is near. Main thread only, like
    // the scenes themselves.
    static const std::vector<Npc*>& Burning() { return burningList(); }
    // A hit of water: lowers burnRatio by `amount` (never below 0).
    void Cool(float amount);
    // Whether a shade of the scene covers this customer now.
    bool InShade() const;

    // Sets off towards a station's waypoint after a random moment of up to 1 s.
    void Target(GameObject& wayPoint);
    // Leaves for `wayPoint` after a random moment of up to 1 s and is removed kLeaveTime after leaving.
    void Exit(GameObject& wayPoint);

    NPCMode mode() const { return npcMode; }
    bool enterPaid() const { return isEnterPaid; }

  private:
    void SetOff(const ObjectRef& wayPoint);
    void Leave(const ObjectRef& wayPoint);
    void PayEntry();
    void SitDown(float sitAngle);
    void Slide(GameObject& wayPoint);
    void SetBool(const char* parameter, bool value);
    void EnableAgent(bool on);
    void WalkTo(const GameObject& target);
    void Sunburn(float dt);
    void ShowBurn();
    // Every change of npcMode goes through here, to keep the list of burning customers.
    void SetMode(NPCMode mode);
    static std::vector<Npc*>& burningList();

    // The mode the customer goes back to once cooled down.
    NPCMode restMode_ = NPCMode::wander;
    bool seated_ = false;
    bool shaded_ = false;
    float shadeCheckIn_ = 0.0f;
    bool skinKnown_ = false;
    Color skin_{1.0f};
    float shownBurn_ = -1.0f;

    Ref<NavAgent> agent;
    NPCMode npcMode = NPCMode::wander;
    Ref<Animator> Anim;
    Ref<CapsuleCollider> capCol;
    Ref<GameManager> gameManager;
    bool isEnterPaid = false;
};

}  // namespace resort
