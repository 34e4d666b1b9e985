// Sunburn and cooling: the only per-frame work of a customer.
#include <algorithm>
#include <vector>

#include "core/game_manager.h"
#include "customers/npc.h"
#include "customers/sun_shade.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/tween.h"

namespace resort {

namespace {

const Color kBurntSkin{0.93f, 0.24f, 0.16f, 1.0f};
// The skin starts to redden here and is fully red at kBurnAt.
constexpr float kRedFrom = 0.35f;
constexpr float kFlicker = 0.18f;

}  // namespace

std::vector<Npc*>& Npc::burningList() {
    // Never destroyed: a customer freed while the process exits may still leave it.
    static auto* list = new std::vector<Npc*>();
    return *list;
}

Npc::~Npc() {
    if (npcMode == NPCMode::burn) SetMode(NPCMode::wander);
}

void Npc::SetMode(NPCMode mode) {
    const bool was = npcMode == NPCMode::burn;
    const bool is = mode == NPCMode::burn;
    npcMode = mode;
    if (was == is) return;
    std::vector<Npc*>& list = burningList();
    if (is) {
        list.push_back(this);
    } else {
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

bool Npc::InShade() const {
    std::vector<SunShade*> shades;
    scene().findObjectsOfType(shades);
    const Vec3 at = transform().position();
    return std::any_of(shades.begin(), shades.end(), [&at](const SunShade* s) { return s->Shades(at); });
}

void Npc::update() {
    Sunburn(engine().time().deltaTime);
}

void Npc::Sunburn(float dt) {
    if (seated_) {
        shadeCheckIn_ -= dt;
        if (shadeCheckIn_ <= 0.0f) {
            shadeCheckIn_ = kShadeCheck;
            shaded_ = InShade();
        }
        if (!shaded_) burnRatio = std::min(1.0f, burnRatio + kBurnRate * dt);
    }
    if (npcMode != NPCMode::burn && burnRatio >= kBurnAt) {
        restMode_ = npcMode;
        SetMode(NPCMode::burn);
    }
    ShowBurn();
}

void Npc::Cool(float amount) {
    if (!(amount > 0.0f)) return;
    burnRatio = std::max(0.0f, burnRatio - amount);
    if (npcMode != NPCMode::burn || burnRatio >= kCooledAt) return;
    SetMode(restMode_);
    // A lesson's customer pays nothing: its scene is not the resort.
    if (!isTutorial && gameManager) gameManager->MoneyUpdate(kCoolTip);
    ShowBurn();
}

void Npc::ShowBurn() {
    const bool burning = npcMode == NPCMode::burn;
    if (burnEffect && burnEffect->activeSelf() != burning) {
        burnEffect->setActive(burning);
        // The flames flicker while they show.
        Tweens& tweens = scene().tweens();
        tweens.killObject(*burnEffect);
        burnEffect->transform().setLocalScale(Vec3(1.0f));
        if (burning) tweens.scaleTo(*burnEffect, Vec3(1.2f, 1.35f, 1.2f), kFlicker).loops(-1, Loop::PingPong);
    }

    // Most frames the shade has not changed: that is known before the look-up of the skin.
    const float red = std::clamp((burnRatio - kRedFrom) / (kBurnAt - kRedFrom), 0.0f, 1.0f);
    if (red == shownBurn_) return;
    MeshRenderer* skin = body ? body->getComponent<MeshRenderer>() : nullptr;
    if (!skin) return;
    // The skin is read when it is first about to change, after the customer has been dressed.
    if (!skinKnown_) {
        skin_ = skin->material(0).color(Material::kBaseColor);
        skinKnown_ = true;
    }
    if (shownBurn_ < 0.0f && red == 0.0f) {
        shownBurn_ = red;
        return;
    }
    shownBurn_ = red;
    Color c = skin_ + (kBurntSkin - skin_) * red;
    c.a = skin_.a;
    skin->material(0).setColor(Material::kBaseColor, c);
}

}  // namespace resort
