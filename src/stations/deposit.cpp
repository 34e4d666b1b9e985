/*
 * Finds the scene's GameManager at start and keeps a reference to it.
 */
#include "stations/deposit.h"

#include "core/game_manager.h"
#include "platform/scene.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Deposit);

void Deposit::start() {
    _gm = scene().findObjectOfType<GameManager>();
}

}  // namespace resort
