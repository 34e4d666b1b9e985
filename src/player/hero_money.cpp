// The hero's money stack: pick-ups from money piles, the full-stack notice, deposits into the safe, and
// the stack visual kept in step with the body money.
#include "core/game_manager.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "player/hero.h"
#include "stations/money_spawn.h"

namespace resort {

namespace {
// Amount handed to BodyToSafe for one deposited note.
constexpr float kDepositValue = 10.0f;
// Index of the renderer's material whose texture tiling follows the note count.
constexpr int kStackMaterial = 1;

MeshRenderer* stackRenderer(const ObjectRef& stack) {
    return stack ? stack->getComponent<MeshRenderer>() : nullptr;
}
}  // namespace

// Sets the stack's height and texture repeat together, leaving x and z scale alone. Callers give a
// y scale of 2 per note and a tiling of 1 per note, so 3 notes mean scale 6 and tiling 3. The base
// and bump maps get the same tiling, which keeps the relief lined up with the print.
void Hero::SetStackVisual(float scaleY, float tiling) {
    if (!moneyStack) return;
    Transform& t = moneyStack->transform();
    Vec3 s = t.localScale();
    s.y = scaleY;
    t.setLocalScale(s);
    if (MeshRenderer* r = stackRenderer(moneyStack)) {
        Material& m = r->material(kStackMaterial);
        m.setTextureScale(Material::kBaseMap, Vec2(1.0f, tiling));
        m.setTextureScale(Material::kBumpMap, Vec2(1.0f, tiling));
    }
}

// Adds to the scale already on the stack but sets the tiling outright: a y scale of 0 with 5 notes
// becomes scale 10 and tiling 5. It leaves stackNumber alone.
void Hero::HeroLoad(int moneyAmount) {
    if (!moneyStack) return;
    SetStackVisual(moneyStack->transform().localScale().y + 2.0f * static_cast<float>(moneyAmount),
                   static_cast<float>(moneyAmount));
    if (moneyAmount <= 0) moneyStack->setActive(false);
}

// Rebuilds the count and the visual from the balance rather than stepping them down, so calling it
// twice with one balance gives the same stack.
void Hero::MoneyDecrease(float BodyMoney) {
    const int n = moneyNotes(BodyMoney);
    stackNumber = n;
    SetStackVisual(2.0f * static_cast<float>(n), static_cast<float>(n));
    if (BodyMoney <= 0.0f && moneyStack) moneyStack->setActive(false);
}

void Hero::FullStackNotice(Collider& zone) {
    if (!zone.gameObject().compareTag("MoneySpawn")) return;
    // A notice already showing is left alone, so repeated calls do not start further hide timers.
    if (stackNumber < maxStackNumber || !maxText || maxText->activeSelf()) return;
    maxText->setActive(true);
    scene().tweens().delayedCall(gameObject(), 0.5f, [notice = maxText] {
        if (notice) notice->setActive(false);
    });
}

// Takes at most one note per call. sTimer1 closes the gate before the note is taken and a 0.01 s
// timer reopens it, so calls in between do nothing.
void Hero::MoneyPickUp(Collider& zone) {
    if (!zone.gameObject().compareTag("MoneySpawn")) return;
    if (!sTimer1 || stackNumber >= maxStackNumber) return;
    MoneySpawn* pile = zone.gameObject().getComponent<MoneySpawn>();
    if (!pile || pile->moneyList.empty()) return;

    if (m_AudioSource2) m_AudioSource2->play();
    sTimer1 = false;
    Tweens& tweens = scene().tweens();
    tweens.delayedCall(gameObject(), 0.01f, [self = Ref<Hero>(this)] {
        if (self) self->sTimer1 = true;
    });

    const ObjectRef item = pile->moneyList.takeNewest();
    if (!item) return;  // destroyed behind the pile's back: the slot is freed, nothing flies
    // Ends tweens still running on the note, which would otherwise pull against the flight started
    // below.
    tweens.killObject(*item);
    item->transform().setParent(stackParent ? &stackParent->transform() : &transform(), true);

    // stackNumber rises at take-off, while the visual and the balance follow on landing, so notes
    // in the air already count towards maxStackNumber.
    if (isMoneyStack) {
        const int s = stackNumber;
        stackNumber = s + 1;
        if (moneyStack) moneyStack->setActive(true);
        // The target is local to the new parent, hence the reparenting first. With 3 notes held, s
        // is 3 and the fourth flies to y = 0.30; the first, with s at 0, goes to -0.15.
        tweens.moveLocalTo(*item, Vec3(0.0f, static_cast<float>(s - 1) * 0.15f, 0.0f), stackSpeed)
            .onComplete([self = Ref<Hero>(this), item] {
                if (!self || !item) return;
                if (self->moneyStack) {
                    Transform& st = self->moneyStack->transform();
                    Vec3 scale = st.localScale();
                    scale.y += 2.0f;
                    st.setLocalScale(scale);
                    if (MeshRenderer* r = stackRenderer(self->moneyStack)) {
                        Material& m = r->material(kStackMaterial);
                        m.setTextureScale(Material::kBaseMap,
                                          Vec2(1.0f, m.textureScale(Material::kBaseMap).y + 1.0f));
                        m.setTextureScale(Material::kBumpMap,
                                          Vec2(1.0f, m.textureScale(Material::kBumpMap).y + 1.0f));
                    }
                }
                item->scene().tweens().killObject(*item);
                item->scene().destroy(*item, 0.1f);
                if (self->_gm) self->_gm->MoneyUpdate(GameManager::kNoteValue);
            });
    } else {
        // Without a stack the note makes a short hop to the hero and pays on arrival; stackNumber
        // stays as it was.
        tweens.moveLocalTo(*item, Vec3(0.0f, 0.5f, 0.0f), 0.05f).onComplete([self = Ref<Hero>(this), item] {
            if (!item) return;
            item->transform().setLocalPosition(Vec3(-0.1f, 0.0f, 0.0f));
            item->transform().setLocalEulerAngles(Vec3(90.0f, 0.0f, 0.0f));
            item->scene().destroy(*item, 0.05f);
            if (self && self->_gm) self->_gm->MoneyUpdate(GameManager::kNoteValue);
        });
    }
}

void Hero::DepositStay(Collider& zone) {
    if (!zone.gameObject().compareTag("Deposit")) return;
    if (!_gm || !(_gm->MoneyAmount() > 0.0f) || !(_gm->BodyMoney() > 0.0f)) return;
    if (stackNumber < 1 || !sTimer2 || pressed) return;

    // The note leaves the count at once, but its money moves only when it lands, so this count can
    // run ahead of the body money.
    sTimer2 = false;
    --stackNumber;
    Tweens& tweens = scene().tweens();
    tweens.delayedCall(gameObject(), 0.05f, [self = Ref<Hero>(this)] {
        if (self) self->sTimer2 = true;
    });

    // Body money never goes below zero here: several notes may be in flight when the last of it lands.
    auto payIn = [gm = _gm] {
        if (gm) gm->BodyToSafe(kDepositValue);
    };

    // After the decrement the count is also the index of the top note: going from 5 to 4 picks
    // entry 4, the fifth. A list shorter than the count yields no note.
    const size_t index = static_cast<size_t>(stackNumber);
    ObjectRef item = index < moneyList.size() ? moneyList[index] : ObjectRef();
    if (index < moneyList.size()) moneyList.erase(moneyList.begin() + static_cast<std::ptrdiff_t>(index));
    if (!item) {
        // No note to show for this step: the money still goes into the safe when a note would have landed.
        tweens.delayedCall(gameObject(), stackSpeed * 1.5f, payIn);
        return;
    }

    tweens.killObject(*item);
    item->transform().setParent(zone.transform().parent(), true);
    // The lift ends halfway to the zone parent's origin in x and z, at height 3: a note at (2, 1,
    // -4) rises to (1, 3, -2).
    const Vec3 local = item->transform().localPosition();
    tweens.moveLocalTo(*item, Vec3(local.x * 0.5f, 3.0f, local.z * 0.5f), stackSpeed * 0.5f);
    // Starts when the lift ends. With stackSpeed 0.4 the lift takes 0.2 s and the drop 0.4 s,
    // landing at 0.6 s, the same 1.5 times stackSpeed used when there is no note to show.
    tweens.moveLocalTo(*item, Vec3(0.0f, 0.1f, 0.0f), stackSpeed)
        .delay(stackSpeed * 0.5f)
        .onComplete([item, payIn] {
            if (!item) return;
            item->transform().setLocalPosition(Vec3(0.0f, 0.1f, 0.0f));
            item->transform().setLocalEulerAngles(Vec3(90.0f, 0.0f, 0.0f));
            item->scene().destroy(*item, 0.1f);
            payIn();
        });
}

}  // namespace resort
