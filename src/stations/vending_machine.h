// A vending machine bought by standing on its buy area for one second: once bought it runs by itself, its
// working texture scrolling, and drops one item beside it every `speed` seconds until the stack is full.
// The stack is a "DrinkSpawn" counter when `stackParent` carries a pile, so the hero takes the drinks
// from it as from any counter and production resumes as the stack empties.
#pragma once

#include <string>
#include <vector>

#include "core/purchasable.h"
#include "platform/object.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "stations/pile.h"

namespace resort {

class MoneySpawn;

class GameManager;
class Label;
class Image;
class MeshRenderer;
class Material;

class VendingMachine : public Behaviour, public Purchasable {
  public:
    RESORT_COMPONENT(VendingMachine)

    static constexpr float kBuySeconds = 1.0f;
    static constexpr int kWorkSlot = 1;
    static constexpr float kDropTime = 0.5f;
    static constexpr float kRestOffset = -1.0f;

    Ref<MeshRenderer> rend;
    ObjectRef machine;
    ObjectRef table;
    ObjectRef buyArea;
    Template stackTemplate;
    ObjectRef stackParent;
    ObjectRef birthPlace;
    int maxLimit = 16;
    bool isWork = false;
    bool isBuy = false;
    bool sTimer1 = false;
    bool sTimer2 = false;
    float speed = 2.0f;
    int tip = 1;
    // Objects whose renderer's first material is each material: 0 before the purchase, `tip` working.
    std::vector<ObjectRef> matList;
    Ref<GameManager> _gm;
    ObjectRef nova;
    float amount = 0.0f;
    float buyTime = 0.0f;
    float buyAmount = 50.0f;
    Ref<Image> buySlider;
    Ref<Label> amountLabel;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void update() override;
    void onZoneStay(Collider& other) override;

    // Unlocks and starts the machine; a second call changes nothing.
    void Buy() override;

    // The items put out and lying on the stack, oldest first.
    Pile& stackList();
    int stackNum() { return stackList().count(); }

  private:
    void BuyByStanding(Collider& other);
    void ShowRemainingPrice();
    void PutMaterial(int index);
    void StartScroll();
    void Produce();
    Material* WorkMaterial();

    Pile ownStack_;
    ComponentCache<MoneySpawn> counter_;
    bool bought_ = false;
    // The store key of the payment so far.
    std::string paidKey_;
};

}  // namespace resort
