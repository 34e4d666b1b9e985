// A purchasable station ("terminal"): bought by standing on its buy area until its price has drained from
// the balance; once bought it shows its furniture, calls customers to its waypoint, serves drinks and fast
// food for a fixed time and pays notes into its own money pile.
#pragma once

#include <string>

#include "core/purchasable.h"
#include "customers/customer_station.h"
#include "platform/object.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace resort {

class GameManager;
class Label;
class Image;
class AudioSource;

class Table : public Behaviour, public Purchasable, public CustomerStation {
  public:
    RESORT_COMPONENT(Table)

    ObjectRef table;
    ObjectRef buyArea;
    Template moneyTemplate;
    bool isDrink = false;
    bool isFastFood = false;
    bool isBuy = false;
    ObjectRef nova;
    float buyAmount = 50.0f;
    float buySpeed = 3.0f;
    float buyTime = 0.0f;
    float amount = 0.0f;
    Ref<Label> amountLabel;
    Ref<GameManager> _gm;
    Ref<Image> buySlider;
    ObjectRef wayPoint;
    // 1 sunbed, 11 sunbed the assistants skip, 2 three customers, 3 money pile at once, 4 furniture only,
    // 5 removes `table`.
    int tip = 1;
    ObjectRef moneySpawnParent;
    ObjectRef drink;
    float drinkSpeed = 5.0f;
    ObjectRef fastfood;
    float fastFoodSpeed = 5.0f;
    ObjectRef customer;
    bool isCustomer = false;
    Ref<AudioSource> m_AudioSource;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void onZoneStay(Collider& other) override;

    void Buy() override;
    void CustomerComing(GameObject& customer) override;
    void CustomerStart() override;
    void DrinkStart();
    void FastFoodStart();
    void SpawnDrinkMoney();

    // Whether `tip` names a station kind (other kinds are never stored as bought).
    static bool KnownTip(int tip);

  private:
    void BuyByStanding(Collider& other);
    void ShowRemainingPrice();
    void CallCustomer(float delay);
    // What a serving completion does once its time is up; `served` is the customer recorded when the
    // serving began (`known` false when there was none).
    void ServingDone(const ObjectRef& served, bool known);

    // The customer the last serving completion sent away.
    ObjectRef sentAway_;
    // The store key of the payment so far.
    std::string paidKey_;
};

}  // namespace resort
