/*
 * Turns a player's stay in the zone into payments. Each stay call checks the visitor, the balance
 * and the cooldown, and one that passes throws a note and charges the GameManager. That manager is
 * looked up at start, and without it nothing is charged.
 */
#include "stations/fire_money.h"

#include "core/game_manager.h"
#include "platform/fields.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "stations/station_visitor.h"

namespace resort {

RESORT_REGISTER_COMPONENT(FireMoney);

void FireMoney::visitFields(FieldVisitor& v) {
    v("moneyTemplate", moneyTemplate);
    v("fire", fire);
    v("timer1", timer1);
}

void FireMoney::start() {
    _gm = scene().findObjectOfType<GameManager>();
}

void FireMoney::onZoneStay(Collider& other) {
    GameObject& visitor = other.gameObject();
    if (!visitor.compareTag("Player") || !_gm || !(_gm->MoneyAmount() > 0.0f) || !timer1) return;
    const StationVisitor* player = visitor.getComponent<StationVisitor>();
    if (!player || player->IsPressed()) return;

    // Closed before anything else happens, so further stay calls are turned away until the delayed
    // call reopens it.
    timer1 = false;
    Tweens& tweens = scene().tweens();
    tweens.delayedCall(gameObject(), kCooldown, [self = Ref<FireMoney>(this)] {
        if (self) self->timer1 = true;
    });

    if (moneyTemplate) {
        // The note leaves from the top of the carried stack.
        Vec3 from = visitor.transform().position();
        if (const GameObject* carried = player->CarriedMoneyStack()) {
            const Transform& stack = carried->transform();
            // Height comes from the stack's y scale: a scale of 10 starts the note at 0.5.
            from = Vec3(stack.position().x, stack.localScale().y / 20.0f, stack.position().z);
        }
        GameObject& note = scene().instantiate(moneyTemplate, from, kIdentityRotation);
        const Vec3 to =
            (fire ? fire->transform().position() : transform().position()) + Vec3(0.0f, 3.0f, 0.0f);
        tweens.moveTo(note, to, kFlightTime).onComplete([burnt = ObjectRef(note)] {
            if (burnt) burnt->scene().destroy(*burnt, kBurnDelay);
        });
    }

    // Charged at once, not when the note lands, and even when there is no template to throw.
    _gm->MoneyUpdate(-GameManager::kNoteValue);
}

}  // namespace resort
