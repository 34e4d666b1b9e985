// The physics components: tunable fields and the hooks that keep the world in step with the scene.
#include "platform/fields.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Rigidbody);
RESORT_REGISTER_COMPONENT(BoxCollider);
RESORT_REGISTER_COMPONENT(SphereCollider);
RESORT_REGISTER_COMPONENT(CapsuleCollider);

// The new value shows through velocity() at once, while velocitySet_ tells it apart from a
// velocity that a step left behind.
void Rigidbody::setVelocity(const Vec3& v) {
    velocity_ = v;
    velocitySet_ = true;
}

// Calls add up until the force is cleared: two of (0, 5, 0) before one step leave (0, 10, 0) in
// force_.
void Rigidbody::addForce(const Vec3& force) {
    force_ += force;
}

void Rigidbody::visitFields(FieldVisitor& v) {
    v("mass", mass);
    v("isKinematic", isKinematic);
    v("useGravity", useGravity);
    v("drag", drag);
    v("freezeRotation", freezeRotation);
    v("freezeRotationX", freezeRotationX);
    v("freezeRotationY", freezeRotationY);
    v("freezeRotationZ", freezeRotationZ);
}

void Rigidbody::onAttach() {
    scene().physics().bodyChanged(gameObject());
}
// The flag is dropped because bodyChanged receives only the object, the same call as for attaching
// and destroying.
void Rigidbody::onActiveChanged(bool) {
    scene().physics().bodyChanged(gameObject());
}
void Rigidbody::onDestroy() {
    scene().physics().bodyChanged(gameObject());
}

void Collider::visitFields(FieldVisitor& v) {
    v("isTrigger", isTrigger);
    v("center", center);
}

void Collider::onAttach() {
    scene().physics().addCollider(*this);
}

void Collider::onActiveChanged(bool activeAndEnabled) {
    // slot_ starts at -1, so a collider that never got a slot is skipped here and in both removal
    // paths.
    if (slot_ >= 0) scene().physics().colliderActiveChanged(*this, activeAndEnabled);
}

void Collider::onDestroy() {
    if (slot_ >= 0) scene().physics().removeCollider(*this);
}

// The derived part is already gone here, so removeCollider must not read size, radius or height. A
// removal in onDestroy is not repeated only if it left slot_ negative.
Collider::~Collider() {
    if (slot_ >= 0) scene().physics().removeCollider(*this);
}

void BoxCollider::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v("size", size);
}

void SphereCollider::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v("radius", radius);
}

void CapsuleCollider::visitFields(FieldVisitor& v) {
    Collider::visitFields(v);
    v("radius", radius);
    v("height", height);
    v("direction", direction);
}

}  // namespace resort
