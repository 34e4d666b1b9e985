// A money sink: while the hero stands still in its zone it throws the hero's money onto its fire, 20 at a
// time, one note every 0.4 s.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace resort {

class GameManager;

class FireMoney : public Behaviour {
  public:
    RESORT_COMPONENT(FireMoney)

    static constexpr float kCooldown = 0.4f;
    static constexpr float kFlightTime = 0.2f;
    // A thrown note is burnt this long after it reaches the fire.
    static constexpr float kBurnDelay = 0.3f;

    Template moneyTemplate;
    ObjectRef fire;
    Ref<GameManager> _gm;
    bool timer1 = true;

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void onZoneStay(Collider& other) override;
};

}  // namespace resort
