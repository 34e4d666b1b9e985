// A shop building bought by standing on its buy area: the whole price drains over one second of standing
// still. Once bought it shows the building in full colour, stays bought across restarts, and lays money
// notes on its counter, a pile the hero collects like any other.
#pragma once

#include <string>

#include "core/purchasable.h"
#include "platform/object.h"
#include "platform/registry.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace resort {

class GameManager;
class Label;
class Image;
class MoneySpawn;

class Shop : public Behaviour, public Purchasable {
  public:
    RESORT_COMPONENT(Shop)

    // Paying completes once this much of the one second of paying has passed.
    static constexpr float kPaidAt = 0.99f;
    // Seconds between two looks at the counter.
    static constexpr float kCounterCheck = 1.0f;

    ObjectRef table;
    ObjectRef buyArea;
    bool isBuy = false;
    ObjectRef nova;
    float buyAmount = 50.0f;
    float buyTime = 0.0f;
    float amount = 0.0f;
    Ref<Label> amountLabel;
    Ref<GameManager> _gm;
    Ref<Image> buySlider;

    // The notes the shop earns: laid on the pile of `moneyParent` (a "MoneySpawn" zone), one every
    // `speed` seconds while fewer than `maxLimit` lie there. `tip` 1 lays them at +x, 2 at -x.
    Template moneyTemplate;
    ObjectRef moneyParent;
    int tip = 1;
    float speed = 4.0f;
    int maxLimit = 12;
    bool isWork = false;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void onZoneStay(Collider& other) override;

    // Unlocks the shop; a second call changes nothing.
    void Buy() override;

    // Notes lying on the counter now.
    int moneyNum() const;
    // Local position of the n-th note on the counter for this layout.
    static Vec3 NoteSlot(int tip, int n);

  private:
    void BuyByStanding(Collider& other);
    MoneySpawn* Counter() const;
    Routine Spawnmoney();
    void PutNote();

    bool bought_ = false;
    // The store key of the payment so far.
    std::string paidKey_;
};

}  // namespace resort
