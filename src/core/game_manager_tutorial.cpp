// The step tutorial (placeholder until the tutorial is built): advances the step counter.
#include "core/game_manager.h"

namespace resort {

void GameManager::Tutorial() {
    ++tutorialLevel;
}

}  // namespace resort
