// The hero's goods cases (placeholder until goods and deliveries are built): serving, kitchen drops and
// goods pick-ups do nothing yet; the closing tray check already runs.
#include "player/hero.h"

namespace resort {

void Hero::DrinkPlaceStay(Collider& /*zone*/) {}
void Hero::KitchenAreaStay(Collider& /*zone*/) {}
void Hero::SushiSpawnStay(Collider& /*zone*/) {}
void Hero::DrinkSpawnStay(Collider& /*zone*/) {}
void Hero::FishAreaStay(Collider& /*zone*/) {}

void Hero::HideTrayIfEmpty() {
    if (drinkList.empty() && tray) tray->setActive(false);
}

}  // namespace resort
