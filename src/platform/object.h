// Scene objects: GameObject with its Transform and components, and the weak handles that refer to them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/math.h"

namespace resort {

class Scene;
class Engine;
class GameObject;
class Component;
class Behaviour;
class Collider;
class FieldVisitor;

namespace detail {
// Shared, non-atomic liveness block: the object clears `object` when it is destroyed; the block lives
// until the last handle lets go. Everything runs on the main thread.
struct Life {
    GameObject* object = nullptr;
    uint32_t refs = 0;
};
}  // namespace detail

// Weak handle to a scene object: reads as null as soon as the object is destroyed.
class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(GameObject* object);  // NOLINT(google-explicit-constructor): a handle is made from a pointer
    ObjectRef(GameObject& object) : ObjectRef(&object) {}  // NOLINT(google-explicit-constructor)
    ObjectRef(const ObjectRef& other) : life_(other.life_) { retain(); }
    ObjectRef(ObjectRef&& other) noexcept : life_(std::exchange(other.life_, nullptr)) {}
    ObjectRef& operator=(const ObjectRef& other) {
        if (life_ != other.life_) {
            release();
            life_ = other.life_;
            retain();
        }
        return *this;
    }
    ObjectRef& operator=(ObjectRef&& other) noexcept {
        if (this != &other) {
            release();
            life_ = std::exchange(other.life_, nullptr);
        }
        return *this;
    }
    ~ObjectRef() { release(); }

    GameObject* get() const { return life_ ? life_->object : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    bool operator==(const ObjectRef& other) const { return get() == other.get(); }
    bool operator==(const GameObject* other) const { return get() == other; }
    void reset() {
        release();
        life_ = nullptr;
    }

  private:
    void retain() const {
        if (life_) ++life_->refs;
    }
    void release();
    detail::Life* life_ = nullptr;
};

// Weak handle to a component: null once its object is destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* component);                      // NOLINT(google-explicit-constructor)
    Ref(T& component) : Ref(&component) {}  // NOLINT(google-explicit-constructor)
    T* get() const { return object_ ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    const ObjectRef& object() const { return object_; }
    void reset() {
        object_.reset();
        ptr_ = nullptr;
    }

  private:
    ObjectRef object_;
    T* ptr_ = nullptr;
};

// Position, rotation and scale relative to a parent; world values are derived and cached.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform* parent() const { return parent_; }
    // Re-parents; with keepWorld the world pose stays as it was, otherwise the local pose does.
    void setParent(Transform* parent, bool keepWorld = true);
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    // Direct child by name, or a path of child names separated by '/'.
    Transform* find(std::string_view path) const;

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return toEulerDegrees(localRotation_); }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(eulerDegrees(degrees)); }
    void setLocalScale(const Vec3& s);

    Vec3 position() const { return Vec3(worldMatrix()[3]); }
    Quat rotation() const {
        return !parent_ ? localRotation_ : rotationKnown_ ? worldRotation_ : workOutRotation();
    }
    Vec3 eulerAngles() const { return toEulerDegrees(rotation()); }
    Vec3 lossyScale() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    void setEulerAngles(const Vec3& degrees) { setRotation(eulerDegrees(degrees)); }
    void setPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    void lookAt(const Vec3& worldPoint);
    void rotate(const Vec3& eulerDegreesLocal);

    const Mat4& worldMatrix() const {
        if (dirty_) workOutWorld();
        return world_;
    }
    Vec3 transformPoint(const Vec3& local) const { return Vec3(worldMatrix() * Vec4(local, 1.0f)); }
    Vec3 inverseTransformPoint(const Vec3& world) const;
    const Mat4& inverseWorldMatrix() const;
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }

    // Bumped when the world pose of this transform changes; lets physics skip still objects. Changes made
    // before anyone has worked out the new world pose (worldMatrix, position, ...) may share one bump, so
    // a reader records the version together with the pose it read.
    uint64_t poseVersion() const { return poseVersion_; }

    // Asks the cache for the lines a pose write touches: the local pose (with the links before it, on the
    // lines its owner's liveness check already brings), the dirty flag and the pose version. Only a hint,
    // for walks over many objects spread over the heap.
    void prefetchPose() const {
        __builtin_prefetch(reinterpret_cast<const char*>(&localScale_ + 1) - 1);
        __builtin_prefetch(&dirty_);
        __builtin_prefetch(reinterpret_cast<const char*>(&poseVersion_ + 1) - 1);
    }

  private:
    friend class GameObject;
    friend class Scene;
    void markDirty();
    void forgetRotation();
    void workOutWorld() const;
    Quat workOutRotation() const;
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{kIdentityRotation};
    Vec3 localScale_{1.0f};
    mutable Mat4 world_{1.0f};
    mutable bool dirty_ = true;
    uint64_t poseVersion_ = 0;
    // The inverse of world_, valid while it was worked out from the world_ of the generation it names:
    // children set by world position would otherwise invert their parent's same matrix again and again.
    mutable uint64_t worldGeneration_ = 0;
    mutable uint64_t inverseGeneration_ = 0;
    mutable Mat4 inverseWorld_{1.0f};
    // The world rotation, kept while rotationKnown_: the parent's world rotation times the local one,
    // normalised, as worked out last. Forgotten with the world matrix, and also below a transform still
    // dirty (which stops markDirty) whose rotation has been read since; so a transform whose rotation is
    // known has a parent whose rotation is known too.
    mutable Quat worldRotation_{kIdentityRotation};
    mutable bool rotationKnown_ = false;
    // The lengths of world_'s axes, valid while worked out from the world_ of the generation it names.
    mutable uint64_t scaleGeneration_ = 0;
    mutable Vec3 lossyScale_{1.0f};
};

// Base of every component, engine or game.
class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Scene& scene() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;  // inline below: every loop over components asks

    // Tunable fields, declared once for the scene loader and the state dump.
    virtual void visitFields(FieldVisitor&) {}
    // The registered type name ("Table"), or empty for unregistered engine parts.
    virtual std::string_view typeName() const { return {}; }

    // This component as a behaviour, or null; cheaper than a cast on the paths that run every step.
    virtual Behaviour* asBehaviour() { return nullptr; }
    // Which of a behaviour's per-step hooks (`Behaviour::Hook` bits) its type has its own code for,
    // asked once when it is attached: the engine never calls the others, whose default does nothing.
    // Registered types answer exactly (RESORT_COMPONENT); any other type is taken to have them all.
    virtual uint8_t overriddenHooks() const;
    const Behaviour* asBehaviour() const { return const_cast<Component*>(this)->asBehaviour(); }

    // Engine hooks.
    virtual void onAttach() {}
    virtual void onActiveChanged(bool /*activeAndEnabled*/) {}
    virtual void onDestroy() {}

  private:
    friend class GameObject;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
};

// Base of game behaviour components: the engine's start, update and zone hooks.
class Behaviour : public Component {
  public:
    enum Hook : uint8_t { kUpdateHook = 1, kZoneEnterHook = 2, kZoneStayHook = 4, kZoneExitHook = 8 };
    static constexpr uint8_t kAllHooks = kUpdateHook | kZoneEnterHook | kZoneStayHook | kZoneExitHook;
    static constexpr uint8_t kZoneHooks = kZoneEnterHook | kZoneStayHook | kZoneExitHook;

    Behaviour* asBehaviour() final { return this; }
    virtual void start() {}
    virtual void update() {}
    virtual void onZoneEnter(Collider& /*other*/) {}
    virtual void onZoneStay(Collider& /*other*/) {}
    virtual void onZoneExit(Collider& /*other*/) {}

    bool started() const { return started_; }
    // Whether its type has code of its own for the hook (see overriddenHooks).
    bool overrides(Hook hook) const { return (hooks_ & hook) != 0; }

  private:
    friend class Scene;
    friend class GameObject;
    bool started_ = false;
    uint8_t hooks_ = kAllHooks;
};

namespace detail {
// The hooks of a type that has its own code for those not `inherited` from Behaviour. A component that
// is not of that type itself (an unregistered subclass) may add any, so it is taken to have them all.
inline uint8_t hookBits(bool exactType, bool inheritsUpdate, bool inheritsEnter, bool inheritsStay,
                        bool inheritsExit) {
    if (!exactType) return Behaviour::kAllHooks;
    return static_cast<uint8_t>(
        (inheritsUpdate ? 0 : Behaviour::kUpdateHook) | (inheritsEnter ? 0 : Behaviour::kZoneEnterHook) |
        (inheritsStay ? 0 : Behaviour::kZoneStayHook) | (inheritsExit ? 0 : Behaviour::kZoneExitHook));
}
}  // namespace detail

class GameObject {
  public:
    GameObject(Scene& scene, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return active_; }
    // Kept up to date by setActive and setParent, so the loops that ask it of everything pay no walk up.
    bool activeInHierarchy() const { return life_ && activeInHierarchy_; }
    void setActive(bool active);
    bool destroyed() const { return life_ == nullptr; }
    // Cache hint for a walk that checks liveness and writes the pose of many objects.
    void prefetchPose() const {
        __builtin_prefetch(&life_);
        transform_.prefetchPose();
    }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    // Attaches a component made elsewhere (the scene loader fills its fields first).
    Component& attachComponent(std::unique_ptr<Component> c) {
        Component& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void getComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // This object first, then its descendants depth-first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (destroyed() || (!includeInactive && !activeInHierarchy())) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* c : transform_.children())
            if (T* t = c->gameObject().template getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (destroyed() || (!includeInactive && !activeInHierarchy())) return;
        getComponents(out);
        for (Transform* c : transform_.children())
            c->gameObject().template getComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Whether any behaviour attached to it has code of its own for the zone hook: zone events for an
    // object without one would reach no code, so physics need not send them.
    bool hearsZone(Behaviour::Hook hook) const { return (zoneHooks_ & hook) != 0; }

    // Direct child by name, or a child path such as "priceImage/price".
    GameObject* findChild(std::string_view path) const;
    // First descendant with this name, at any depth.
    GameObject* findDescendant(std::string_view name) const;

  private:
    friend class Scene;
    friend class ObjectRef;
    friend class Transform;
    void attach(std::unique_ptr<Component> c);
    // Works out activeInHierarchy again for this object and its descendants (after a change of its own
    // flag or of its parent) and tells the components of each whose value changed.
    void refreshActive();
    void refreshActiveFlags(std::vector<std::pair<GameObject*, bool>>& changed);

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool activeInHierarchy_ = true;  // active_ here and in every parent
    uint64_t creationSeq_ = 0;       // the order of objects_, kept for sorted look-ups
    uint8_t zoneHooks_ = 0;          // the zone hooks of its behaviours, together (components stay)
    detail::Life* life_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

inline ObjectRef::ObjectRef(GameObject* object) : life_(object ? object->life_ : nullptr) {
    retain();
}

inline void ObjectRef::release() {
    if (life_ && --life_->refs == 0 && life_->object == nullptr) delete life_;
}

template <class T>
Ref<T>::Ref(T* component) : object_(component ? &component->gameObject() : nullptr), ptr_(component) {}

// The first component of type T on an object, remembered for a look-up made every frame. Components are
// never removed one by one, so the answer stands while that object lives; a miss is asked again each time.
template <class T>
class ComponentCache {
  public:
    T* of(const GameObject* owner) {
        if (!owner) return nullptr;
        if (T* t = found_.get(); t && &t->gameObject() == owner) return t;
        T* t = owner->getComponent<T>();
        found_ = Ref<T>(t);
        return t;
    }

  private:
    Ref<T> found_;
};

inline Transform& Component::transform() const {
    return owner_->transform();
}
inline Scene& Component::scene() const {
    return owner_->scene();
}
inline bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy();
}

}  // namespace resort
