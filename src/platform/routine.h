// Timed routines: C++20 coroutines that wait seconds of game time, owned by a component.
//
//   Routine Wander::walk() {
//       isWandering = true;
//       co_await wait(2.0f);      // seconds of game time
//       co_await nextFrame();
//       isWandering = false;
//   }
//   void Wander::update() { if (!isWandering) startRoutine(*this, walk()); }
//
// A started routine runs at once, inside start(), up to its first co_await; afterwards it resumes in the
// routine step of the frame (step 6). A wait counts from the time of the frame it begins in and resumes in
// the first frame whose game time has reached that time plus the wait. Routines read the engine's game
// clock (whole nanoseconds, see platform/time.h) and an end reached to within its slack counts as
// reached, so 50 frames of 0.02f s (each a little short of 0.02) make 1 s. Every wait, even of 0 s, lasts at
// least until the next frame. Routines resume in the order they were started.
//
// A routine stops (its frame is destroyed, the code after its current co_await never runs) when its
// owner's object is destroyed, when the object is found inactive at a routine step, or by stop() /
// stopAll(owner). Starting on an inactive or destroyed object does nothing. A routine that destroys its
// own object goes on to its next co_await and stops there. Routines must be functions or member functions
// (a capturing lambda's captures die before the routine resumes); members may be used freely, since the
// routine never outlives its owner.
//
// This is the only engine header that includes <coroutine>. The browser build's libc++ still has the
// coroutine library only as <experimental/coroutine>; its names are brought into std here, so the code
// below reads the same in both builds.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "platform/object.h"
#include "platform/time.h"

namespace resort {

class Scene;
class Routines;

// The return type of a routine. Made suspended; hand it to Routines::start (or startRoutine).
class Routine {
  public:
    struct promise_type {
        Routines* routines = nullptr;
        int64_t base = 0;        // tick at which the current wait began
        int64_t wake = 0;        // tick at which it may resume
        uint64_t baseFrame = 0;  // engine frame in which it began
        bool running = false;
        bool stopRequested = false;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }

  private:
    friend class Routines;
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// co_await wait(seconds): resumes after that many seconds of game time (at least one frame).
struct WaitSeconds {
    int64_t ticks;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
WaitSeconds wait(float seconds);
// co_await nextFrame(): resumes in the next frame's routine step.
inline WaitSeconds nextFrame() {
    return WaitSeconds{0};
}

// Handle to one started routine; must not outlive the scene.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    bool active() const;
    void stop();

  private:
    friend class Routines;
    RoutineHandle(Routines* owner, uint64_t id) : routines_(owner), id_(id) {}
    Routines* routines_ = nullptr;
    uint64_t id_ = 0;
};

class Routines {
  public:
    explicit Routines(Scene& scene);
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;
    ~Routines();

    // Starts a routine owned by `owner` and runs it up to its first co_await.
    RoutineHandle start(Component& owner, Routine routine);
    // Stops every routine started with this owner.
    void stopAll(const Component& owner);
    // Resumes every routine whose wait has ended by the game clock's time (frame step 6).
    void update();
    // Stops every routine owned by a component of this object.
    void killObject(GameObject& object);
    // Routines started and not yet ended or stopped.
    size_t activeCount() const;

  private:
    friend struct WaitSeconds;
    friend class RoutineHandle;
    struct Entry {
        Routine::Handle handle;  // null once ended or stopped
        ObjectRef object;
        const Component* owner = nullptr;
        uint64_t id = 0;
        Entry() = default;
        Entry(Routine::Handle h, ObjectRef o, const Component* c, uint64_t i)
            : handle(h), object(std::move(o)), owner(c), id(i) {}
        Entry(Entry&& other) noexcept
            : handle(std::exchange(other.handle, {})),
              object(std::move(other.object)),
              owner(other.owner),
              id(other.id) {}
        Entry& operator=(Entry&& other) noexcept {
            handle = std::exchange(other.handle, {});
            object = std::move(other.object);
            owner = other.owner;
            id = other.id;
            return *this;
        }
    };

    Ticks frameNow() const;
    void beginWait(Routine::promise_type& p, int64_t ticks) const;
    void resume(size_t index);
    void stopEntry(Entry& e);
    void rethrowPending();

    Scene* scene_;
    std::vector<Entry> entries_;
    uint64_t nextId_ = 0;
    bool updating_ = false;
    std::exception_ptr pendingError_;
};

// Starts a routine owned by a component (usually `*this` inside a Behaviour).
RoutineHandle startRoutine(Component& owner, Routine routine);
// Stops every routine started with this owner.
void stopRoutines(Component& owner);

}  // namespace resort
