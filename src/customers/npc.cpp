#include "customers/npc.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Npc);

void Npc::Exit(GameObject& wayPoint) {
    targetName = wayPoint.name();
    targetPoint = wayPoint;
}

}  // namespace resort
