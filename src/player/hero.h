// The character the player steers: pointer steering, pool and camera zones, the menus opened from zones,
// the carried money stack and the goods stack, all dispatched from one zone-stay handler.
#pragma once

#include <vector>

#include "core/money_watcher.h"
#include "platform/object.h"
#include "platform/registry.h"
#include "stations/station_visitor.h"

namespace resort {

class GameManager;
class Camera;
class VirtualCamera;
class Animator;
class CapsuleCollider;
class AudioSource;

class Hero : public Behaviour, public MoneyWatcher, public StationVisitor {
  public:
    RESORT_COMPONENT(Hero)

    static constexpr float kPoolEdgeZ = -15.0f;
    static constexpr float kPoolEnterY = -0.5f;
    static constexpr float kFallLimitY = -3.0f;
    static constexpr float kFallLift = 6.0f;
    static constexpr float kMinY = -1.0f;
    static constexpr float kMaxY = 2.0f;

    // Steering and zones.
    Ref<Camera> OrtoCam;
    Ref<VirtualCamera> Vcam1;
    Ref<VirtualCamera> Vcam2;
    Ref<VirtualCamera> Vcam3;
    Ref<VirtualCamera> Vcam4;
    ObjectRef upgradePanel;
    ObjectRef bonusPanel;
    bool isUpgradePanel = false;
    bool isStart = false;
    bool isFinish = false;
    bool isMove = true;
    float speed = 0.0f;
    Vec2 firstPressPos{0.0f};
    Vec2 secondPressPos{0.0f};
    Vec2 currentSwipe{0.0f};
    bool pressed = false;
    Ref<Animator> Anim;
    Ref<CapsuleCollider> capCol;
    bool isInPool = false;
    Ref<GameManager> _gm;
    Ref<AudioSource> m_AudioSource1;

    // Money stack.
    bool sTimer1 = true;
    bool sTimer2 = true;
    bool isMoneyStack = false;
    std::vector<ObjectRef> moneyList;
    ObjectRef stackParent;
    int stackNumber = 0;
    int maxStackNumber = 10;
    float stackSpeed = 0.1f;
    ObjectRef maxText;
    Ref<AudioSource> m_AudioSource2;
    ObjectRef moneyStack;

    // Goods stack.
    std::vector<ObjectRef> drinkList;
    ObjectRef drinkStackParent;
    int drinkStackNumber = 0;
    int maxDrinkStackNumber = 12;
    float drinkStackSpeed = 0.1f;
    ObjectRef tray;
    bool sTimer4 = true;
    Ref<AudioSource> m_AudioSource3;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    void onZoneEnter(Collider& other) override;
    void onZoneStay(Collider& other) override;
    void onZoneExit(Collider& other) override;

    // One step of steering, movement and the pool check.
    void Swipe();

    // Money stack: sized from a number of notes at load, and from the body money after a spending.
    void HeroLoad(int moneyAmount) override;
    void MoneyDecrease(float BodyMoney) override;

    bool IsPressed() const override { return pressed; }
    const GameObject* CarriedMoneyStack() const override { return moneyStack.get(); }

  private:
    Vec2 PointerWorld(Vec2 screenPoint) const;
    void PoolCheck();
    void SetBool(const char* parameter, bool value);
    void SetStackVisual(float scaleY, float tiling);

    // Zone-stay cases, in the order the handler runs them.
    void UpgradeStay(Collider& zone);
    void BonusStay(Collider& zone);
    void DepositStay(Collider& zone);
    void FullStackNotice(Collider& zone);
    void MoneyPickUp(Collider& zone);
    void DrinkPlaceStay(Collider& zone);
    void KitchenAreaStay(Collider& zone);
    void SushiSpawnStay(Collider& zone);
    void DrinkSpawnStay(Collider& zone);
    void FishAreaStay(Collider& zone);
    void HideTrayIfEmpty();

    // The menus opened from zones.
    void OpenUpgradePanel();
    void OpenBonusPanel();
};

}  // namespace resort
