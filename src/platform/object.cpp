/*
 * Keeps the tree of poses and decides which objects on it count as active. Pose writes change only
 * local values and mark caches stale; the world matrix, rotation, inverse and scale are worked out
 * at the next read, pulling in the parent's first. World-space setters convert into the parent's
 * space before storing. A change of parent or of an object's own active flag ends in
 * `refreshActive`, which settles the flags of the subtree before it calls component hooks.
 * Liveness hangs on the shared `Life` block, through which weak handles see destruction.
 */
#include "platform/object.h"

#include <algorithm>

#include "platform/assert.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace resort {

// ---- Transform ----

void Transform::markDirty() {
    // The inverse and the scale need no flag here: they compare generations, which move on when
    // the matrix is next worked out.
    dirty_ = true;
    rotationKnown_ = false;
    ++poseVersion_;
    // A dirty child has had its version bumped since its world pose was last worked out, and so have all
    // of its descendants (working out a pose works out its parents'): whoever reads the pose sees the
    // change already. A walker moved every frame thus costs one visit per part, not one per write. Its
    // rotation may have been read since, though, and is forgotten down to where none is known.
    for (Transform* c : children_) {
        if (!c->dirty_)
            c->markDirty();
        else if (c->rotationKnown_)
            c->forgetRotation();
    }
}

void Transform::forgetRotation() {
    rotationKnown_ = false;
    for (Transform* c : children_)
        if (c->rotationKnown_) c->forgetRotation();
}

void Transform::setLocalPosition(const Vec3& p) {
    // Writing the same pose again (a standing agent, a held camera) must not look like motion.
    if (p == localPosition_) return;
    localPosition_ = p;
    markDirty();
}

// The comparison is by component, so q and -q, though the same rotation, still count as a change.
void Transform::setLocalRotation(const Quat& q) {
    const Quat n = glm::normalize(q);
    if (n == localRotation_) return;
    localRotation_ = n;
    markDirty();
}

void Transform::setLocalScale(const Vec3& s) {
    if (s == localScale_) return;
    localScale_ = s;
    markDirty();
}

void Transform::workOutWorld() const {
    const Mat4 local = poseMatrix(localPosition_, localRotation_, localScale_);
    world_ = parent_ ? parent_->worldMatrix() * local : local;
    dirty_ = false;
    // The first run makes this 1 while the inverse and scale generations are still 0, so neither
    // cache can pass as valid before it is filled.
    ++worldGeneration_;
}

const Mat4& Transform::inverseWorldMatrix() const {
    // Must come before the comparison: this call may advance `worldGeneration_`.
    const Mat4& m = worldMatrix();
    if (inverseGeneration_ != worldGeneration_) {
        inverseWorld_ = glm::inverse(m);
        inverseGeneration_ = worldGeneration_;
    }
    return inverseWorld_;
}

// Needs a parent; `rotation()` answers for a root itself. Composing quaternions keeps the parents'
// scale out of the result, which reading it from the matrix would not.
Quat Transform::workOutRotation() const {
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    rotationKnown_ = true;
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    const Mat4& m = worldMatrix();
    if (scaleGeneration_ != worldGeneration_) {
        // Lengths have no sign, so a mirrored axis reads as positive.
        lossyScale_ = Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
        scaleGeneration_ = worldGeneration_;
    }
    return lossyScale_;
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    return Vec3(inverseWorldMatrix() * Vec4(world, 1.0f));
}

void Transform::setPosition(const Vec3& p) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

void Transform::setRotation(const Quat& q) {
    // World is parent times local, so local is the parent's inverse times world, in that order.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

// Marks dirty once for both parts, and without comparing: `setParent` relies on that after writing
// `localScale_` directly.
void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
    if (parent_) {
        localPosition_ = parent_->inverseTransformPoint(p);
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
    } else {
        localPosition_ = p;
        localRotation_ = glm::normalize(q);
    }
    markDirty();
}

void Transform::lookAt(const Vec3& worldPoint) {
    const Vec3 d = worldPoint - position();
    // A point at the transform's own position gives no direction, so the rotation stays.
    if (glm::length(d) > 1e-6f) setRotation(lookRotation(d));
}

void Transform::rotate(const Vec3& eulerDegreesLocal) {
    setLocalRotation(localRotation_ * eulerDegrees(eulerDegreesLocal));
}

void Transform::setParent(Transform* parent, bool keepWorld) {
    RESORT_ASSERT(!parent || &parent->owner_->scene() == &owner_->scene(), "parent belongs to another scene");
    if (parent == parent_ || parent == this) return;
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read while the old parent is still linked, since all three derive from it.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    Scene& scene = owner_->scene();
    scene.structureChanged();
    ++scene.reparentVersion_;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    } else {
        auto& roots = scene.roots_;
        roots.erase(std::remove(roots.begin(), roots.end(), owner_), roots.end());
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else {
        scene.roots_.push_back(owner_);
    }
    if (keepWorld) {
        // Divides out the new parent's scale: world 6 under a parent of 2 becomes local 3. A zero
        // axis cannot be divided out, so the world value is stored as it is.
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.0f);
        localScale_ = Vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                           ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                           ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
        setPositionAndRotation(worldPos, worldRot);
    } else {
        markDirty();
    }
    owner_->refreshActive();
}

// An empty path gives this transform itself. For "a/b" the first round finds "a" and leaves "b"
// for the next.
Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (!c->owner_->destroyed() && c->owner_->name() == part) {
                next = c;
                break;
            }
        // Only the first living child of a name is followed; there is no going back to try a
        // namesake.
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(at);
}

// ---- Component ----

Engine& Component::engine() const {
    return scene().engine();
}

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    // The hook hears only changes of the combined state: toggling a component on an inactive
    // object calls nothing.
    const bool before = isActiveAndEnabled();
    enabled_ = on;
    if (owner_) owner_->scene().activityChanged();
    const bool after = isActiveAndEnabled();
    if (before != after) onActiveChanged(after);
}

// ---- GameObject ----

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), life_(new detail::Life{this, 1}), transform_(*this) {}

// The object holds one of the block's references itself. With two handles left, refs goes from 3
// to 2 and the last handle to let go deletes the block.
GameObject::~GameObject() {
    if (life_) {
        life_->object = nullptr;
        if (--life_->refs == 0) delete life_;
        life_ = nullptr;
    }
}

void GameObject::setActive(bool active) {
    if (active == active_ || !life_) return;
    active_ = active;
    refreshActive();
}

void GameObject::refreshActiveFlags(std::vector<std::pair<GameObject*, bool>>& changed) {
    const Transform* parent = transform_.parent();
    const bool now = active_ && (!parent || parent->gameObject().activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // nor can any descendant's have changed
    // Set before the recursion, as each child reads its parent's flag.
    activeInHierarchy_ = now;
    scene_->activityChanged();
    changed.emplace_back(this, now);
    for (Transform* child : transform_.children()) child->gameObject().refreshActiveFlags(changed);
}

void GameObject::refreshActive() {
    // Every flag first, then the hooks (parents before children): a hook that looks at another part of
    // the subtree sees it as it now is.
    std::vector<std::pair<GameObject*, bool>> changed;
    refreshActiveFlags(changed);
    for (const auto& [g, now] : changed) {
        // A hook may have changed it back; that change has told the components itself.
        if (g->destroyed() || g->activeInHierarchy_ != now) continue;
        // Indexed, with the size read again each round, because a hook may attach a component and
        // so reallocate the vector.
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component& c = *g->components_[i];
            if (c.enabled()) c.onActiveChanged(now);
        }
    }
}

uint8_t Component::overriddenHooks() const {
    return Behaviour::kAllHooks;
}

void GameObject::attach(std::unique_ptr<Component> c) {
    // Set first: `onAttach` reaches its object and scene through the owner.
    c->owner_ = this;
    if (Behaviour* b = c->asBehaviour()) {
        b->hooks_ = c->overriddenHooks();
        zoneHooks_ |= b->hooks_ & Behaviour::kZoneHooks;
    }
    Component& ref = *c;
    components_.push_back(std::move(c));
    scene_->structureChanged();
    ref.onAttach();
    scene_->registerComponent(ref);
}

void GameObject::setName(std::string name) {
    name_ = std::move(name);
    scene_->structureChanged();
}

GameObject* GameObject::findChild(std::string_view path) const {
    Transform* t = transform_.find(path);
    return t ? &t->gameObject() : nullptr;
}

// Depth-first: a match deep under the first child wins over a direct second child. A destroyed
// child's whole subtree is skipped.
GameObject* GameObject::findDescendant(std::string_view name) const {
    for (Transform* c : transform_.children()) {
        GameObject& g = c->gameObject();
        if (g.destroyed()) continue;
        if (g.name() == name) return &g;
        if (GameObject* d = g.findDescendant(name)) return d;
    }
    return nullptr;
}

}  // namespace resort
