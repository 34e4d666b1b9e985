/*
 * Carries game objects from creation to release and runs their behaviours' start and update hooks
 * in between. A registered behaviour waits in pendingStart_ until startPending finds it active,
 * and updateBehaviours then calls only started ones. Destruction has two stages: markDestroyed
 * runs the onDestroy hooks and cuts the handles at once, while flushDestroyed later purges the
 * lists and frees the memory. Those lists hold raw pointers into what objects_ owns, so the purge
 * must come before the release.
 */
#include "platform/scene.h"

#include <atomic>

#include <algorithm>

#include "platform/assert.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace resort {

namespace {
// Shared by all scenes and raised before use, so the first version handed out is 1 and no two
// scenes hold the same one: if scene A takes 1 and B takes 2, A's next change makes 3.
std::atomic<uint64_t> gStructureVersions{0};
}  // namespace

void Scene::structureChanged() {
    structureVersion_ = ++gStructureVersions;
}

Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {
    structureChanged();
    // The services receive a scene that is still being built: while one is constructed, those
    // further down are still null, which limits what its constructor may ask the scene for.
    tweens_ = std::make_unique<Tweens>(*this);
    routines_ = std::make_unique<Routines>(*this);
    physics_ = std::make_unique<Physics>(*this);
    navigation_ = std::make_unique<Navigation>(*this);
    cameras_ = std::make_unique<Cameras>(*this);
    ui_ = std::make_unique<Ui>(*this);
}

Scene::~Scene() {
    // Makes markDestroyed skip the per-object clean-up of tweens and routines, whose services are
    // about to go as a whole.
    tearingDown_ = true;
    // Objects go first, while the services they unregister from still exist.
    for (auto& o : objects_)
        if (o && !o->destroyed()) markDestroyed(*o);
    objects_.clear();
    roots_.clear();
}

GameObject& Scene::createObject(std::string name, Transform* parent) {
    RESORT_ASSERT(!parent || &parent->gameObject().scene() == this, "parent belongs to another scene");
    RESORT_ASSERT(!parent || !parent->gameObject().destroyed(), "parent is destroyed");
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& o = *objects_.back();
    // Rises in step with the order of objects_, which the sorted insert in addToTypeLists relies
    // on.
    o.creationSeq_ = nextCreationSeq_++;
    structureChanged();
    if (parent) {
        o.transform().parent_ = parent;
        o.activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
        parent->children_.push_back(&o.transform());
        o.transform().markDirty();
    } else {
        roots_.push_back(&o);
    }
    return o;
}

GameObject* Scene::find(std::string_view nameOrPath) const {
    const size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view first = nameOrPath.substr(0, slash);
        // Roots may share a name, so a root lacking the rest of the path does not end the search.
        // For "Hero/StackParent" the slash is at 4: "Hero" picks the root and "StackParent" goes
        // to findChild.
        for (GameObject* r : roots_)
            if (!r->destroyed() && r->name() == first)
                if (GameObject* g = r->findChild(nameOrPath.substr(slash + 1))) return g;
        return nullptr;
    }
    for (const auto& o : objects_)
        if (o && !o->destroyed() && o->name() == nameOrPath) return o.get();
    return nullptr;
}

Template Scene::findTemplate(std::string_view name) const {
    for (const Template& t : templates_)
        if (t.name() == name) return t;
    return {};
}

void Scene::finishLoading() {
    physics_->sceneLoaded();
    navigation_->build();
}

void Scene::addToTypeLists(Component& c) {
    GameObject* owner = &c.gameObject();
    std::vector<std::ptrdiff_t>& matches = typeMatches_[std::type_index(typeid(c))];
    // A type looked up for the first time adds a slot, so an older row can be shorter than
    // typeLists_; its new places start as unknown.
    if (matches.size() < typeLists_.size()) matches.resize(typeLists_.size(), kMatchUnknown);
    char* const base = reinterpret_cast<char*>(&c);
    for (size_t slot = 0; slot < typeLists_.size(); ++slot) {
        TypeList& list = typeLists_[slot];
        // An unbuilt list is left alone, since its first look-up walks the objects itself.
        if (!list.built) continue;
        std::ptrdiff_t& offset = matches[slot];
        if (offset == kMatchUnknown) {
            void* found = list.match(&c);
            // The distance from a component to its T part is fixed for one dynamic type, so later
            // components of that type add the offset without a cast.
            offset = found ? static_cast<char*>(found) - base : kNoMatch;
        }
        if (offset == kNoMatch) continue;
        void* t = base + offset;
        // After every component of its own object and of older ones: the order a full walk gives.
        const uint64_t seq = owner->creationSeq_;
        // With entries of sequence 1, 3, 3, 7 and a new one of 3, this gives the place before the
        // 7, so components of one object stay in attach order.
        auto at = std::upper_bound(list.entries.begin(), list.entries.end(), seq,
                                   [](uint64_t s, const TypeEntry& e) { return s < e.object->creationSeq_; });
        list.entries.insert(at, TypeEntry{owner, t});
    }
}

void Scene::registerComponent(Component& c) {
    addToTypeLists(c);
    if (Behaviour* b = c.asBehaviour()) {
        if (b->overrides(Behaviour::kUpdateHook)) behaviours_.push_back(b);
        pendingStart_.push_back(b);
        ++attachedCount_;
    }
}

void Scene::startPending() {
    // Components added by a start hook wait for the next frame, so none starts twice or out of order.
    // The batch is a member kept between frames, so the waiting list changes hands without allocating.
    if (activityVersion_ == lookedAtActivity_ && attachedCount_ == lookedAtAttached_) {
        physics_->sceneStarted();
        return;
    }
    // Noted before the hooks run: a hook that attaches a behaviour or changes an activity moves
    // the counters past these values, so the next frame looks again.
    lookedAtActivity_ = activityVersion_;
    lookedAtAttached_ = attachedCount_;
    std::vector<Behaviour*>& batch = startBatch_;
    batch.swap(pendingStart_);
    for (size_t i = 0; i < batch.size(); ++i) {
        Behaviour* b = batch[i];
        if (!b || b->started_ || b->gameObject().destroyed()) continue;
        if (!b->isActiveAndEnabled()) {
            pendingStart_.push_back(b);  // starts when it first becomes active
            continue;
        }
        b->started_ = true;
        b->start();
    }
    batch.clear();
    physics_->sceneStarted();
}

void Scene::updateBehaviours() {
    // Index loop: behaviours added during the loop join next frame; destroyed ones are nulled.
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours_[i];
        // The started_ test holds back a behaviour attached since startPending ran, so start()
        // comes before its first update().
        if (b && b->started_ && b->isActiveAndEnabled()) b->update();
    }
}

void Scene::destroy(GameObject& object, float delay) {
    RESORT_ASSERT(&object.scene() == this, "object belongs to another scene");
    if (object.destroyed()) return;
    // A delay of zero or less destroys at once. The delayed call keeps an ObjectRef, not a
    // pointer, because the object may be gone by then.
    if (delay > 0.0f) {
        tweens_->delayedCall(object, delay, [this, ref = ObjectRef(object)] {
            if (ref) markDestroyed(*ref);
        });
        return;
    }
    markDestroyed(object);
}

void Scene::markDestroyed(GameObject& object) {
    if (object.destroyed()) return;
    structureChanged();
    // Children first, so no child outlives its parent's bookkeeping.
    const std::vector<Transform*> children = object.transform().children();
    // Runs over a copy of the child list, since the onDestroy hooks reached from here may change
    // the tree.
    for (Transform* c : children) markDestroyed(c->gameObject());

    if (!tearingDown_) {
        tweens_->killObject(object);
        routines_->killObject(object);
    }
    for (auto& c : object.components_) c->onDestroy();

    // The object's memory stays until flushDestroyed; until then its behaviours are skipped because the
    // object reads as destroyed.
    detail::Life* life = object.life_;
    // Cleared only after the hooks, so the object can still be reached through it during
    // onDestroy. The object then gives up its own share of the count; if others remain, the block
    // lives on with a null object.
    life->object = nullptr;
    if (--life->refs == 0) delete life;
    object.life_ = nullptr;
    destroyedPending_ = true;
}

void Scene::flushDestroyed() {
    // Zone exits owed to colliders that left must run while the destroyed ones are still readable.
    physics_->deliverLostContacts();
    if (!destroyedPending_) return;
    destroyedPending_ = false;
    // Reads the behaviour's object, so both purges must finish before the graveyard is cleared.
    auto dead = [](const Behaviour* b) { return b == nullptr || b->gameObject().destroyed(); };
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(), dead), behaviours_.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), dead),
                        pendingStart_.end());
    for (TypeList& list : typeLists_)
        list.entries.erase(std::remove_if(list.entries.begin(), list.entries.end(),
                                          [](const TypeEntry& e) { return e.object->destroyed(); }),
                           list.entries.end());

    // Stable, so the survivors keep creation order, on which find() and newly built type lists
    // depend.
    const auto firstDead =
        std::stable_partition(objects_.begin(), objects_.end(),
                              [](const std::unique_ptr<GameObject>& o) { return !o->destroyed(); });
    // Holding the dead here keeps their parents readable through the unlinking below, whatever
    // order they come in.
    std::vector<std::unique_ptr<GameObject>> graveyard(std::make_move_iterator(firstDead),
                                                       std::make_move_iterator(objects_.end()));
    objects_.erase(firstDead, objects_.end());
    // Unlink from live parents and roots before freeing; dead children of dead parents go together.
    for (auto& o : graveyard) {
        Transform& t = o->transform();
        if (t.parent_ && !t.parent_->gameObject().destroyed()) {
            auto& siblings = t.parent_->children_;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), &t), siblings.end());
        } else if (!t.parent_) {
            roots_.erase(std::remove(roots_.begin(), roots_.end(), o.get()), roots_.end());
        }
    }
    graveyard.clear();
}

}  // namespace resort
