#include "attractions/parasol.h"

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Parasol);

void Parasol::visitFields(FieldVisitor& v) {
    v("closeTime", closeTime);
    v("isOpen", isOpen);
}

SkinnedMeshRenderer* Parasol::FindMesh() const {
    // The canopy may sit on a child of the parasol (pole and canopy as separate parts).
    return gameObject().getComponentInChildren<SkinnedMeshRenderer>(true);
}

void Parasol::start() {
    isOpen = false;
    hero_ = scene().find("Hero");
    mesh_ = FindMesh();
}

void Parasol::update() {
    if (isOpen || !hero_) return;
    const Vec3 d = transform().position() - hero_->transform().position();
    if (glm::dot(d, d) < kOpenDistance * kOpenDistance) openParasol();
}

void Parasol::openParasol() {
    isOpen = true;
    Fold(100.0f, 0.0f);
}

void Parasol::openClose() {
    log::debug("openClose");
    const int a = engine().random().intInclusive(0, 2);
    mesh_ = FindMesh();
    if (!mesh_) return;
    const float w = mesh_->blendShapeWeight(0);
    if (a == 1 && w < 1.0f) {
        isOpen = false;
        Fold(0.0f, 100.0f);
    }
}

bool Parasol::Shades(const Vec3& point) const {
    if (!isOpen) return false;
    const Vec3 d = point - transform().position();
    return d.x * d.x + d.z * d.z <= kShadeRadius * kShadeRadius;
}

// Opening and folding tween the same weight; a newer tween wins the frames they share.
void Parasol::Fold(float from, float to) {
    scene().tweens().value(gameObject(), from, to, closeTime, [mesh = mesh_](float w) {
        if (mesh) mesh->setBlendShapeWeight(0, w);
    });
}

}  // namespace resort
