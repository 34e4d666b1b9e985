// The character the player steers: pointer steering, pool and camera zones, the menus opened from zones,
// the carried money stack and the goods stack, all dispatched from one zone-stay handler.
#pragma once

#include <vector>

#include "core/money_watcher.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "stations/station_visitor.h"

namespace resort {

class GameManager;
class Camera;
class VirtualCamera;
class Animator;
class CapsuleCollider;
class AudioSource;
class Image;
class Npc;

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

    // Water gun. Standing still near a burning customer, the hero turns to it and sprays it; a tap fires
    // one shot where the hero faces. Every shot uses waterDischargeValue x timeToFire of the tank (the
    // discharge is the share of a full tank one second of firing takes); in the pool the tank refills at
    // waterFillValue / timeToFill of a tank a second.
    static constexpr float kAlarmLevel = 0.25f;
    static constexpr float kTapSeconds = 0.3f;
    static constexpr float kTapPixels = 24.0f;
    static constexpr int kGunLevels = 9;
    float timeToFire = 0.2f;
    float timeToFill = 2.0f;
    RaycastHit hit;
    Template waterSplash;
    Ref<Image> waterSlider;
    float waterAmount = 0.5f;
    float targetAngle2 = 0.0f;
    Ref<Image> redWaterAlarm;
    bool isRedAlarm = false;
    float waterFillValue = 1.5f;
    float waterDischargeValue = 0.2f;
    Ref<AudioSource> audioSource;
    Template bullet;
    // Where shots leave the gun; the hero's chest when unset.
    ObjectRef gunPoint;
    float fireRange = 5.0f;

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

    // Divides the discharge by 1.1 for each water-gun level bought: each level makes the tank last 10 %
    // longer. Every call applies the levels again to the current value.
    void LevelStart();
    // A water-gun level just bought takes effect now: the discharge the hero started with, with every
    // level bought applied once.
    void GunLevelBought();
    // The tank's share one shot takes.
    float ShotCost() const;
    // Whether the tank holds a shot's worth and the hero is out of the pool.
    bool CanFire() const;
    // Fires one shot at `aim` (or straight ahead when null), if CanFire().
    bool Fire(GameObject* aim);
    // The nearest burning customer within fireRange, across the ground; null when none.
    Npc* NearestBurning() const;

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

    // The water gun's frame: refill, aim and fire, gauge and alarm.
    void visitWaterFields(FieldVisitor& v);
    void WaterGun();
    void ShowTank();
    double fireReadyAt_ = 0.0;
    float startDischarge_ = 0.2f;  // the discharge before any level was applied
    double pressedAt_ = -1.0;

    // The menus opened from zones.
    void OpenUpgradePanel();
    void OpenBonusPanel();
};

}  // namespace resort
