// A loaded scene: owns its objects and the per-scene services (tweens, routines, physics, navigation,
// cameras, UI), runs the start and update hooks, and destroys objects safely during a frame.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/object.h"

namespace resort {

class Tweens;
class Routines;
class Physics;
class Navigation;
class Cameras;
class Ui;
struct ObjectDesc;

// A model object described by the scene file, copied at run time.
class Template {
  public:
    Template() = default;
    Template(std::string name, std::shared_ptr<const ObjectDesc> desc)
        : name_(std::move(name)), desc_(std::move(desc)) {}
    explicit operator bool() const { return desc_ != nullptr; }
    const std::string& name() const { return name_; }
    const ObjectDesc* desc() const { return desc_.get(); }

  private:
    std::string name_;
    std::shared_ptr<const ObjectDesc> desc_;
};

class Scene {
  public:
    Scene(Engine& engine, std::string name);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    Engine& engine() const { return *engine_; }
    const std::string& name() const { return name_; }

    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // An object by name (or a path from a root object, "Hero/StackParent"); destroyed objects are skipped.
    GameObject* find(std::string_view nameOrPath) const;
    const std::vector<GameObject*>& roots() const { return roots_; }

    // First component of this type on an object active in the hierarchy, in creation order.
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (const TypeEntry& e : componentsOfType<T>())
            if (!e.object->destroyed() && (includeInactive || e.object->activeInHierarchy()))
                return static_cast<T*>(e.component);
        return nullptr;
    }
    template <class T>
    void findObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (const TypeEntry& e : componentsOfType<T>())
            if (!e.object->destroyed() && (includeInactive || e.object->activeInHierarchy()))
                out.push_back(static_cast<T*>(e.component));
    }

    // Destroys now (children too); with a delay, after that many seconds of game time unless the
    // object is destroyed before. Handles read null at once; memory is released at the end of the frame.
    void destroy(GameObject& object, float delay = 0.0f);
    void destroy(const ObjectRef& object, float delay = 0.0f) {
        if (object) destroy(*object, delay);
    }

    // Copies a template (implemented by the scene loader).
    GameObject& instantiate(const Template& t, const Vec3& position, const Quat& rotation);
    GameObject& instantiate(const Template& t, Transform& parent);
    // Templates declared by the scene file, by name.
    void addTemplate(Template t) { templates_.push_back(std::move(t)); }
    Template findTemplate(std::string_view name) const;
    const std::vector<Template>& templates() const { return templates_; }

    Tweens& tweens() const { return *tweens_; }
    Routines& routines() const { return *routines_; }
    Physics& physics() const { return *physics_; }
    Navigation& navigation() const { return *navigation_; }
    Cameras& cameras() const { return *cameras_; }
    Ui& ui() const { return *ui_; }

    // Called by the loader once every object of the file exists (builds the navigation mesh).
    void finishLoading();

    // Frame steps, called by the engine in its fixed order.
    void startPending();
    void updateBehaviours();
    void flushDestroyed();

    size_t objectCount() const { return objects_.size(); }

    // Bumped whenever the shape of the object tree changes: an object made, destroyed, renamed or moved
    // to another parent, or a component attached. What is looked up once by name or type (a character's
    // posed parts, a renderer's view of an object) stays good while this stays the same. Versions are
    // never reused, not even by another scene.
    uint64_t structureVersion() const { return structureVersion_; }
    // Bumped whenever an object already in the tree moves to another parent: what depends only on an
    // object's chain of parents (and the components on them) stays good while this stays the same,
    // however many objects come and go.
    uint64_t reparentVersion() const { return reparentVersion_; }
    // Called when a component is enabled or disabled, or an object's activity in the hierarchy changes:
    // a behaviour waiting to start may have become able to.
    void activityChanged() { ++activityVersion_; }

  private:
    friend class GameObject;
    friend class Transform;

    // Every component of one type, object by object in creation order, with its object. A type's list
    // is made at its first look-up and then kept as components are attached and objects released, so
    // behaviours that ask every few frames ("is any parasol shading me?") never walk the whole scene,
    // however often objects come and go. Activity is not part of it: it changes without the tree
    // changing, and is read at each look-up.
    struct TypeEntry {
        GameObject* object;
        void* component;  // a T*, for the list's T
    };
    struct TypeList {
        bool built = false;
        void* (*match)(Component*) = nullptr;  // the component as a T*, or null
        std::vector<TypeEntry> entries;
    };
    static size_t nextTypeSlot() {
        static size_t next = 0;
        return next++;
    }
    template <class T>
    static size_t typeSlot() {
        static const size_t slot = nextTypeSlot();
        return slot;
    }
    template <class T>
    const std::vector<TypeEntry>& componentsOfType() const {
        const size_t slot = typeSlot<T>();
        if (slot >= typeLists_.size()) typeLists_.resize(slot + 1);
        TypeList& list = typeLists_[slot];
        if (!list.built) {
            list.built = true;
            list.match = [](Component* c) -> void* { return dynamic_cast<T*>(c); };
            for (const auto& o : objects_)
                if (o && !o->destroyed())
                    for (const auto& c : o->components())
                        if (void* t = list.match(c.get())) list.entries.push_back({o.get(), t});
        }
        return list.entries;
    }
    void addToTypeLists(Component& c);

    void registerComponent(Component& c);
    void structureChanged();
    void markDestroyed(GameObject& object);

    Engine* engine_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Behaviour*> behaviours_;  // those with an update of their own, in attach order
    std::vector<Behaviour*> pendingStart_;
    std::vector<Behaviour*> startBatch_;  // startPending's working copy
    // The waiting behaviours are looked at again only once something may have changed for them: a
    // behaviour attached or an activity changed since the last look began. Until then each of them is
    // still inactive, and a look would put them all back in the same order.
    uint64_t activityVersion_ = 0;
    uint64_t attachedCount_ = 0;
    uint64_t lookedAtActivity_ = ~uint64_t(0);
    uint64_t lookedAtAttached_ = ~uint64_t(0);
    std::vector<Template> templates_;
    bool destroyedPending_ = false;
    bool tearingDown_ = false;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<Routines> routines_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<Cameras> cameras_;
    std::unique_ptr<Ui> ui_;
    uint64_t structureVersion_ = 0;
    uint64_t reparentVersion_ = 0;
    uint64_t nextCreationSeq_ = 0;
    mutable std::vector<TypeList> typeLists_;
    // Per dynamic type of component, per type list: where its T* lies from the component, or that it is
    // none. The same for every component of that type, so a customer's parts are matched against each
    // list once per type, not once per part made.
    static constexpr std::ptrdiff_t kMatchUnknown = std::numeric_limits<std::ptrdiff_t>::min();
    static constexpr std::ptrdiff_t kNoMatch = kMatchUnknown + 1;
    std::unordered_map<std::type_index, std::vector<std::ptrdiff_t>> typeMatches_;
};

}  // namespace resort
