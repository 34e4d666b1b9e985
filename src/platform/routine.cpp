/*
 * Runs coroutines on behalf of components. start() resumes a body at once up to its first
 * suspension, a wait stores a wake time in the promise, and update() resumes those that are due
 * and closes the gaps left by finished entries. Handles look their entry up by id, so one whose
 * routine has ended finds no live entry. An exception is held until the bookkeeping is done, then
 * rethrown.
 */
#include "platform/routine.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/scene.h"

namespace resort {

WaitSeconds wait(float seconds) {
    return WaitSeconds{toTicks(seconds)};
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    Routine::promise_type& p = h.promise();
    if (p.routines) p.routines->beginWait(p, ticks);
}

bool RoutineHandle::active() const {
    if (!routines_) return false;
    // A routine that has stopped itself reads as inactive at once, though its body is still
    // running.
    for (const auto& e : routines_->entries_)
        if (e.id == id_) return e.handle && !e.handle.promise().stopRequested;
    return false;
}

void RoutineHandle::stop() {
    if (!routines_) return;
    for (auto& e : routines_->entries_)
        if (e.id == id_) {
            routines_->stopEntry(e);
            return;
        }
}

Routines::Routines(Scene& scene) : scene_(&scene) {}

Routines::~Routines() {
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
}

// The engine's game clock, advanced at the start of each frame: a wait begun anywhere in a frame counts
// from that frame's time.
Ticks Routines::frameNow() const {
    return scene_->engine().time().ticks;
}

void Routines::beginWait(Routine::promise_type& p, int64_t ticks) const {
    p.base = frameNow();
    p.wake = p.base + ticks - tickSlack(ticks);
    p.baseFrame = scene_->engine().time().frameCount;
}

void Routines::stopEntry(Entry& e) {
    if (!e.handle) return;
    Routine::promise_type& p = e.handle.promise();
    // Destroying a coroutine that is not suspended is undefined behaviour, so a running one is
    // only flagged.
    if (p.running) {
        p.stopRequested = true;  // destroyed by resume() once it suspends
        return;
    }
    e.handle.destroy();
    // The emptied entry stays in place so that indices hold; update() removes it.
    e.handle = {};
}

// Entries only move in update()'s compaction, never while a routine runs, so `index` stays valid.
void Routines::resume(size_t index) {
    Routine::Handle h = entries_[index].handle;  // not const: resume() is not a const member everywhere
    Routine::promise_type& p = h.promise();
    p.running = true;
    h.resume();
    p.running = false;
    if (h.done() || p.stopRequested) {
        if (p.error && !pendingError_) pendingError_ = p.error;
        h.destroy();
        entries_[index].handle = {};
    }
}

void Routines::rethrowPending() {
    if (pendingError_) std::rethrow_exception(std::exchange(pendingError_, nullptr));
}

RoutineHandle Routines::start(Component& owner, Routine routine) {
    Routine::Handle h = std::exchange(routine.handle_, {});
    if (!h) return {};
    GameObject& object = owner.gameObject();
    if (object.destroyed() || !object.activeInHierarchy()) {
        h.destroy();
        return {};
    }
    // Must come before resume(), because a wait reached in that first run finds its scheduler
    // here.
    h.promise().routines = this;
    const uint64_t id = ++nextId_;
    entries_.emplace_back(h, ObjectRef(object), &owner, id);
    resume(entries_.size() - 1);
    // Inside update() the error waits for the end of the walk, so compaction is not cut short.
    if (!updating_) rethrowPending();
    return RoutineHandle(this, id);
}

void Routines::stopAll(const Component& owner) {
    for (auto& e : entries_)
        if (e.owner == &owner) stopEntry(e);
}

void Routines::killObject(GameObject& object) {
    for (auto& e : entries_)
        if (e.handle && e.object == &object) stopEntry(e);
}

size_t Routines::activeCount() const {
    size_t n = 0;
    for (const auto& e : entries_)
        if (e.handle && !e.handle.promise().stopRequested) ++n;
    return n;
}

void Routines::update() {
    if (updating_) return;
    const Ticks now = frameNow();
    updating_ = true;
    const uint64_t frame = scene_->engine().time().frameCount;
    // Routines started during this walk are appended past `n`: they already ran up to their first wait.
    const size_t n = entries_.size();
    size_t w = 0;
    for (size_t r = 0; r < n; ++r) {
        Entry& e = entries_[r];
        if (e.handle) {
            if (!e.object || !e.object->activeInHierarchy()) {
                stopEntry(e);
            } else {
                const Routine::promise_type& p = e.handle.promise();
                // A zero wait begun in frame 7 can end in frame 8 even if the clock has not moved,
                // but not at the same tick within frame 7.
                if (now >= p.wake && (now > p.base || frame > p.baseFrame)) resume(r);
            }
        }
        // Looked up again, since a routine started inside resume() may have reallocated entries_
        // and left e dangling.
        if (entries_[r].handle) {
            if (w != r) entries_[w] = std::move(entries_[r]);
            ++w;
        }
    }
    // With three old entries, the second finished, and one started during the walk, w is 2 here;
    // the new one moves from 3 to 2 and the list shrinks to three.
    for (size_t i = n; i < entries_.size(); ++i) {
        if (!entries_[i].handle) continue;
        if (w != i) entries_[w] = std::move(entries_[i]);
        ++w;
    }
    entries_.resize(w);
    updating_ = false;
    rethrowPending();
}

RoutineHandle startRoutine(Component& owner, Routine routine) {
    return owner.scene().routines().start(owner, std::move(routine));
}

void stopRoutines(Component& owner) {
    owner.scene().routines().stopAll(owner);
}

}  // namespace resort
