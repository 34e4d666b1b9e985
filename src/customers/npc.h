// One customer of the resort (placeholder until customers are built): remembers where it was sent.
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Npc : public Behaviour {
  public:
    RESORT_COMPONENT(Npc)

    std::string targetName;
    ObjectRef targetPoint;

    // Sends the customer away to `wayPoint` (the stations pass the scene's "exitPoint").
    void Exit(GameObject& wayPoint);
};

}  // namespace resort
