// Customer creation (placeholder until customers are built): counts the customers asked for.
#include "core/game_manager.h"

namespace resort {

void GameManager::CreateCustomer(GameObject& /*wayPoint*/) {
    ++cNum;
}

}  // namespace resort
