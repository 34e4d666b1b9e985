// Marks the deposit zone where the hero pays carried notes into the safe; the hero does the paying.
#pragma once

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class GameManager;

class Deposit : public Behaviour {
  public:
    RESORT_COMPONENT(Deposit)

    Ref<GameManager> _gm;

    void start() override;
};

}  // namespace resort
