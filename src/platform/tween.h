// Tweening facility: tweens and delayed calls bound to scene objects, advanced in game time.
//
// Timing model. Tweens read the engine's game clock (whole nanoseconds, see platform/time.h), and an end
// counts as reached within its slack (1 us + 1 ppm), so a 1 s tween made of 50 frames of 0.02f s (each a
// little short of 0.02) or of 30 frames of 1/30 s ends in the 50th or 30th frame, never a frame late. A tween
// or a delayed call counts from the time of the frame it is made in: one made during frame N (before or
// during the tween step) gets no time in frame N and ends in the first frame whose time has reached
// T(N) + delay + duration. Made before the first frame, it counts from time 0.
//
// A tween reads its start value when it starts, after its delay (so a later tween on the same property
// continues from wherever the earlier one left it). Tweens advance in creation order, so when two tweens
// write the same property in one frame the newer one wins. The object a tween is bound to is checked each
// frame: a destroyed object stops its tweens silently, without completions.
//
// Within one frame's update: first every tween advances (completions run as their tweens end, in creation
// order), then the delayed calls that have fallen due run in the order of their due time, ties in creation
// order. Completions and delayed calls may make, kill and destroy anything; what they make starts counting
// in this frame but first runs in the next one (a delayed call of 0 s made during the update runs in the
// next frame; one made before the update, earlier in the frame, runs in this frame's update).
//
// Handles (Tween) are small values; they go stale safely when their tween ends (active() turns false) but
// must not outlive the scene.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/time.h"

namespace resort {

class Scene;
class Tweens;

// Easing curves; every curve maps 0 to 0 and 1 to 1 exactly.
enum class Ease : uint8_t {
    Linear,
    InQuad,
    OutQuad,  // the default
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The eased value of t (clamped to 0..1).
float easeValue(Ease ease, float t);

// Restart plays every leg from the start value; PingPong alternates forward and backward legs.
enum class Loop : uint8_t { Restart, PingPong };

enum class Axis : uint8_t { X = 0, Y = 1, Z = 2 };

// A cubic Bezier path: start, the two control points, end.
struct BezierPath {
    Vec3 start;
    Vec3 control1;
    Vec3 control2;
    Vec3 end;
};

// Handle to one tween or delayed call, and the fluent way to set it up right after making it:
//   tweens.moveTo(obj, target, 0.5f).ease(Ease::InBounce).delay(0.1f).loops(2, Loop::PingPong)
//       .onComplete([] { ... });
// Setters on an ended tween do nothing. On a delayed call only kill() and active() mean anything.
class Tween {
  public:
    Tween() = default;

    Tween& ease(Ease e);
    // Seconds before the tween starts; only before it has started.
    Tween& delay(float seconds);
    // Number of legs (plays); -1 (or any negative) loops forever. Ping-pong with 2 goes there and back.
    Tween& loops(int count, Loop mode = Loop::Restart);
    // Runs once after the last leg, never when the tween is killed or its object destroyed.
    Tween& onComplete(std::function<void()> fn);

    bool active() const;
    // Stops it where it is, without the completion.
    void kill();

  private:
    friend class Tweens;
    Tween(Tweens* owner, uint32_t slot, uint32_t generation)
        : tweens_(owner), slot_(slot), generation_(generation) {}
    Tweens* tweens_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

class Tweens {
  public:
    explicit Tweens(Scene& scene);
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;
    ~Tweens();

    // Brings every tween and delayed call to the game clock's time (frame step 5).
    void update();
    // Cancels every tween and delayed call bound to this object, without completions.
    void killObject(GameObject& object);
    // Runs fn after delay seconds of game time unless the object is destroyed or killed first.
    Tween delayedCall(GameObject& owner, float delay, std::function<void()> fn);

    // World position.
    Tween moveTo(GameObject& object, const Vec3& to, float duration);
    // Local position.
    Tween moveLocalTo(GameObject& object, const Vec3& to, float duration);
    // One axis of the local position; the other two are left alone.
    Tween moveLocalAxis(GameObject& object, Axis axis, float to, float duration);
    Tween moveLocalX(GameObject& object, float to, float duration) {
        return moveLocalAxis(object, Axis::X, to, duration);
    }
    Tween moveLocalY(GameObject& object, float to, float duration) {
        return moveLocalAxis(object, Axis::Y, to, duration);
    }
    Tween moveLocalZ(GameObject& object, float to, float duration) {
        return moveLocalAxis(object, Axis::Z, to, duration);
    }
    // Along a Bezier path in world space, or in the parent's space; the object faces along the path
    // (backward legs of a ping-pong face the way they travel).
    Tween movePath(GameObject& object, const BezierPath& path, float duration);
    Tween movePathLocal(GameObject& object, const BezierPath& path, float duration);
    // World rotation, by the shortest way.
    Tween rotateTo(GameObject& object, const Quat& to, float duration);
    Tween rotateToEuler(GameObject& object, const Vec3& degrees, float duration) {
        return rotateTo(object, eulerDegrees(degrees), duration);
    }
    Tween rotateLocalTo(GameObject& object, const Quat& to, float duration);
    // Turns by `degrees` about an axis of the object's own (local) frame.
    Tween rotateAroundLocal(GameObject& object, const Vec3& axis, float degrees, float duration);
    // Local scale.
    Tween scaleTo(GameObject& object, const Vec3& to, float duration);

    // Value tweens: onUpdate receives the eased value every frame, bound to owner's lifetime.
    Tween value(GameObject& owner, float from, float to, float duration, std::function<void(float)> onUpdate);
    Tween value(GameObject& owner, const Vec2& from, const Vec2& to, float duration,
                std::function<void(Vec2)> onUpdate);
    Tween value(GameObject& owner, const Vec3& from, const Vec3& to, float duration,
                std::function<void(Vec3)> onUpdate);
    Tween value(GameObject& owner, const Vec4& from, const Vec4& to, float duration,
                std::function<void(Vec4)> onUpdate);
    // Value tweens whose start is read through `get` when they start (after the delay).
    Tween valueTo(GameObject& owner, std::function<float()> get, float to, float duration,
                  std::function<void(float)> set);
    Tween valueTo(GameObject& owner, std::function<Vec2()> get, const Vec2& to, float duration,
                  std::function<void(Vec2)> set);
    // UI element alpha and anchored position, through the UI component's getter and setter.
    Tween alpha(GameObject& owner, std::function<float()> get, std::function<void(float)> set, float to,
                float duration) {
        return valueTo(owner, std::move(get), to, duration, std::move(set));
    }
    Tween anchoredPosition(GameObject& owner, std::function<Vec2()> get, std::function<void(Vec2)> set,
                           const Vec2& to, float duration) {
        return valueTo(owner, std::move(get), to, duration, std::move(set));
    }

    // Whether any tween or delayed call is bound to this object.
    bool hasTweens(const GameObject& object) const { return owned_.count(&object) != 0; }
    // Tweens and delayed calls that have neither ended nor been killed.
    size_t activeCount() const { return alive_; }

  private:
    friend class Tween;
    enum class Kind : uint8_t {
        Move,
        MoveLocal,
        MoveLocalAxis,
        Path,
        PathLocal,
        Rotate,
        RotateLocal,
        RotateAround,
        Scale,
        Value1,
        Value2,
        Value3,
        Value4,
        Call,
    };
    static constexpr uint32_t kNone = 0xffffffffu;
    static constexpr uint8_t kAlive = 1, kStarted = 2, kBackward = 4, kPingPong = 8;

    // Hot per-tween state: one cache line each, walked in creation order through order_. The object is a
    // plain pointer: Scene::markDestroyed kills an object's tweens before its memory can be released (at
    // the end of the frame), and the walk also checks destroyed() each frame.
    struct alignas(64) Slot {
        GameObject* object = nullptr;
        int64_t legStart = 0;  // tick at which the current leg began (a delayed call's due tick)
        int64_t duration = 1;  // ticks per leg, at least 1
        float invDuration = 1.0f;
        Kind kind = Kind::Move;
        Ease ease = Ease::OutQuad;
        uint8_t flags = 0;
        uint8_t axis = 0;
        float v[8] = {};  // from and to values; a path's first points
    };
    using Setter = std::variant<std::monostate, std::function<void(float)>, std::function<void(Vec2)>,
                                std::function<void(Vec3)>, std::function<void(Vec4)>>;
    using Getter = std::variant<std::monostate, std::function<float()>, std::function<Vec2()>>;
    // Cold per-tween state, parallel to slots_: read at creation, leg ends and kills only.
    struct Cold {
        uint32_t generation = 0;
        uint32_t legsLeft = 1;  // 0: endless
        uint32_t prevOwned = kNone;
        uint32_t nextOwned = kNone;
        int64_t delay = 0;
        float extra[4] = {};  // the rest of a path's points
        Setter set;
        Getter get;
        std::function<void()> done;  // completion, or a delayed call's function
    };
    struct DueCall {
        int64_t due;
        uint64_t seq;
        uint32_t slot;
    };

    Tween make(GameObject& object, Kind kind, float duration);
    Tween makeValue(GameObject& owner, Kind kind, const Vec4& from, const Vec4& to, float duration,
                    Setter set, Getter get);
    bool leg(uint32_t idx, GameObject& g, int64_t& elapsed);
    Ticks frameNow() const;
    uint32_t allocSlot();
    void freeSlot(uint32_t idx);
    void link(uint32_t idx);
    void unlink(uint32_t idx);
    void markDead(uint32_t idx);
    bool step(uint32_t idx);
    bool slowStep(uint32_t idx);
    void capture(uint32_t idx, GameObject& g);
    void write(uint32_t idx, GameObject& g, float e);
    bool finish(uint32_t idx, GameObject& g);
    void walkTweens();
    void runCalls();
    bool alive(uint32_t slot, uint32_t generation) const {
        return slot < slots_.size() && cold_[slot].generation == generation && (slots_[slot].flags & kAlive);
    }

    Scene* scene_;
    std::vector<Slot> slots_;
    std::vector<Cold> cold_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> order_;                            // tween slots in creation order
    std::vector<DueCall> calls_;                             // min-heap on (due, seq)
    std::unordered_map<const GameObject*, uint32_t> owned_;  // object -> first slot of its list
    Ticks now_ = 0;                                          // the clock at this (or the last) update
    uint64_t nextSeq_ = 0;
    uint64_t passSeq_ = 0;
    size_t alive_ = 0;
    bool updating_ = false;
};

}  // namespace resort
