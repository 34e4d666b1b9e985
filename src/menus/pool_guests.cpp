/*
 * Sends one customer to the slide's waypoint for each pool level bought, with a pause of spacing
 * seconds after each. The wanted number is read from the store again in update, so a level bought
 * during the run counts too.
 */
#include "menus/pool_guests.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/store_keys.h"
#include "menus/shop_manager.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "stations/table.h"

namespace resort {

RESORT_REGISTER_COMPONENT(PoolGuests);

void PoolGuests::visitFields(FieldVisitor& v) {
    v("slide", slide);
    v("spacing", spacing);
}

void PoolGuests::start() {
    gm_ = scene().findObjectOfType<GameManager>();
}

int PoolGuests::wanted() const {
    static const int kLevels = static_cast<int>(ShopManager::PoolOffers().size());
    // Keeps a damaged count within the four offers: 9 gives 4 and -2 gives 0.
    return std::clamp(engine().prefs().getInt(storekeys::ShopSecim3), 0, kLevels);
}

void PoolGuests::update() {
    if (wait_ > 0.0f) {
        wait_ -= engine().time().deltaTime;
        return;
    }
    if (!gm_ || !slide || !slide->isBuy || !slide->wayPoint || sent_ >= wanted()) return;
    gm_->CreateCustomer(*slide->wayPoint);
    ++sent_;
    wait_ = spacing;
}

}  // namespace resort
