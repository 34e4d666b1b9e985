/*
 * Animates object transforms and plain values over game time, and runs delayed calls. Each factory
 * method goes through make(), which takes a slot in the parallel arrays slots_ and cold_ and links
 * it to its owner; tweens are then listed in order_, delayed calls in the heap calls_. Once per
 * frame update() fixes now_, walks order_ writing one eased value per tween, then runs the calls
 * that are due. User callbacks run in the middle of this and may make or kill tweens, so killing
 * only marks a slot dead, and the walk or the call queue frees it later.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine.h"
#include "platform/scene.h"

namespace resort {

namespace {

constexpr float kPi = 3.14159265358979f;

// Four parabolas that meet at 1. d1 squared equals n1 (2.75 * 2.75 = 7.5625), so the first arc
// reaches exactly 1 at t = 1/2.75; the later arcs dip to 0.75, 0.9375 and 0.984375 and return to 1
// at 2/2.75, 2.5/2.75 and 1.
float outBounce(float t) {
    constexpr float n1 = 7.5625f;
    constexpr float d1 = 2.75f;
    if (t < 1.0f / d1) return n1 * t * t;
    if (t < 2.0f / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

// p holds four points of three floats each: start, first control, second control, end. The weights
// are the cubic Bernstein terms and sum to 1, so t = 0 gives the start and t = 1 the end.
Vec3 bezierPoint(const float* p, float t) {
    const Vec3 p0(p[0], p[1], p[2]), p1(p[3], p[4], p[5]), p2(p[6], p[7], p[8]), p3(p[9], p[10], p[11]);
    const float u = 1.0f - t;
    return (u * u * u) * p0 + (3.0f * u * u * t) * p1 + (3.0f * u * t * t) * p2 + (t * t * t) * p3;
}

// The derivative of bezierPoint() by t, not scaled to unit length: at t = 0 it is 3 * (p1 - p0).
Vec3 bezierTangent(const float* p, float t) {
    const Vec3 p0(p[0], p[1], p[2]), p1(p[3], p[4], p[5]), p2(p[6], p[7], p[8]), p3(p[9], p[10], p[11]);
    const float u = 1.0f - t;
    Vec3 d = (3.0f * u * u) * (p1 - p0) + (6.0f * u * t) * (p2 - p1) + (3.0f * t * t) * (p3 - p2);
    // A control point on an end point leaves no tangent there; the chord still points the right way.
    if (glm::dot(d, d) < 1e-12f) d = p3 - p0;
    return d;
}

void put3(float* v, const Vec3& a) {
    v[0] = a.x;
    v[1] = a.y;
    v[2] = a.z;
}
void put4(float* v, const Vec4& a) {
    v[0] = a.x;
    v[1] = a.y;
    v[2] = a.z;
    v[3] = a.w;
}
// Stored w first, the order in which getQ() hands the floats to the Quat constructor; the two must
// change together.
void putQ(float* v, const Quat& q) {
    v[0] = q.w;
    v[1] = q.x;
    v[2] = q.y;
    v[3] = q.z;
}
Vec3 get3(const float* v) {
    return Vec3(v[0], v[1], v[2]);
}
Vec4 get4(const float* v) {
    return Vec4(v[0], v[1], v[2], v[3]);
}
Quat getQ(const float* v) {
    return Quat(v[0], v[1], v[2], v[3]);
}

// Exact at both ends: a * 0 + b * 1 is b.
template <class T>
T mixExact(const T& a, const T& b, float e) {
    return a * (1.0f - e) + b * e;
}

}  // namespace

namespace {

// Maps linear progress to eased progress. The Back and Elastic curves leave the range 0 to 1 on
// the way, so code that uses the result must cope with values outside it.
[[gnu::always_inline]] inline float ease(Ease ease, float t) {
    // Both ends are returned exactly, since several formulas only come near them: InExpo at t = 0
    // would give 2^-10, about 0.001. The negated test also sends NaN to 0, and progress slightly
    // outside the range is clamped here.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    constexpr float c1 = 1.70158f;
    constexpr float c2 = c1 * 1.525f;
    constexpr float c3 = c1 + 1.0f;
    constexpr float c4 = 2.0f * kPi / 3.0f;
    constexpr float c5 = 2.0f * kPi / 4.5f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 1.0f - t;
            return 1.0f - 4.0f * u * u * u;
        }
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return 0.5f * (1.0f - std::cos(kPi * t));
        case Ease::InExpo:
            return std::exp2(10.0f * t - 10.0f);
        case Ease::OutExpo:
            return 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? 0.5f * std::exp2(20.0f * t - 10.0f)
                            : 1.0f - 0.5f * std::exp2(10.0f - 20.0f * t);
        case Ease::InBack:
            return c3 * t * t * t - c1 * t * t;
        // Passes the target and comes back: at t = 0.5, u is -0.5 and the result is 1 - 0.338 +
        // 0.425, about 1.088.
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
        case Ease::InOutBack: {
            if (t < 0.5f) {
                const float a = 2.0f * t;
                return 0.5f * (a * a * ((c2 + 1.0f) * a - c2));
            }
            const float a = 2.0f * t - 2.0f;
            return 0.5f * (a * a * ((c2 + 1.0f) * a + c2) + 2.0f);
        }
        case Ease::InElastic:
            return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * c4);
        case Ease::OutElastic:
            return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * c4) + 1.0f;
        case Ease::InOutElastic:
            if (t < 0.5f) return -0.5f * std::exp2(20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c5);
            return 0.5f * std::exp2(-20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c5) + 1.0f;
        // The In form is the Out form turned around in both time and value; InOutBounce joins a
        // half-size copy of each at t = 0.5.
        case Ease::InBounce:
            return 1.0f - outBounce(1.0f - t);
        case Ease::OutBounce:
            return outBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? 0.5f * (1.0f - outBounce(1.0f - 2.0f * t))
                            : 0.5f * (1.0f + outBounce(2.0f * t - 1.0f));
    }
    return t;
}

}  // namespace

float easeValue(Ease e, float t) {
    return ease(e, t);
}

// ---- Tween handle ----

Tween& Tween::ease(Ease e) {
    // A handle that is empty or whose tween has ended ignores the call, so chained setters need no
    // check. step() reads the curve each frame, so a change in mid-flight applies from the next
    // step.
    if (tweens_ && tweens_->alive(slot_, generation_)) tweens_->slots_[slot_].ease = e;
    return *this;
}

Tween& Tween::delay(float seconds) {
    if (!tweens_ || !tweens_->alive(slot_, generation_)) return *this;
    Tweens::Slot& s = tweens_->slots_[slot_];
    // Once started, the start value has been captured and legStart marks a running leg, so moving
    // it would make the motion jump. A delayed call is refused because its due time has already
    // been copied into the heap.
    if (s.kind == Tweens::Kind::Call || (s.flags & Tweens::kStarted)) return *this;
    Tweens::Cold& c = tweens_->cold_[slot_];
    const Ticks d = toTicks(seconds);
    // The wait is shortened by the slack so that a frame landing just short of it still counts.
    // For 0.5 s, d is 500,000,000 and the slack 1,476, leaving 499,998,524 ticks. Only the
    // difference from the earlier delay is added to legStart, so a second call replaces the first
    // instead of adding to it.
    const Ticks early = d - tickSlack(d);
    s.legStart += early - c.delay;
    c.delay = early;
    return *this;
}

Tween& Tween::loops(int count, Loop mode) {
    if (!tweens_ || !tweens_->alive(slot_, generation_)) return *this;
    Tweens::Slot& s = tweens_->slots_[slot_];
    if (s.kind == Tweens::Kind::Call) return *this;
    // Zero in legsLeft means endless. A negative count gives that, while a count of 0 is raised to
    // 1, so it plays once.
    tweens_->cold_[slot_].legsLeft = count < 0 ? 0u : static_cast<uint32_t>(std::max(count, 1));
    if (mode == Loop::PingPong) {
        s.flags |= Tweens::kPingPong;
    } else {
        s.flags &= static_cast<uint8_t>(~Tweens::kPingPong);
    }
    return *this;
}

Tween& Tween::onComplete(std::function<void()> fn) {
    if (!tweens_ || !tweens_->alive(slot_, generation_)) return *this;
    // A delayed call keeps its own function in done, so setting a completion here would replace
    // the call itself.
    if (tweens_->slots_[slot_].kind == Tweens::Kind::Call) return *this;
    tweens_->cold_[slot_].done = std::move(fn);
    return *this;
}

bool Tween::active() const {
    return tweens_ && tweens_->alive(slot_, generation_);
}

// Stops the tween where it is: the property keeps its last written value and the completion does
// not run.
void Tween::kill() {
    if (active()) tweens_->markDead(slot_);
}

// ---- Tweens ----

Tweens::Tweens(Scene& scene) : scene_(&scene), now_(scene.engine().time().ticks) {}

Tweens::~Tweens() = default;

// The engine advances the clock at the start of the frame, so whatever is made before, during or after
// this frame's update counts from this frame's time.
Ticks Tweens::frameNow() const {
    return scene_->engine().time().ticks;
}

// Reuses the most recently freed index, otherwise grows slots_ and cold_ together so that one
// index is valid in both. A reused slot still holds old values, which make() and the factory
// methods overwrite.
uint32_t Tweens::allocSlot() {
    if (!free_.empty()) {
        const uint32_t idx = free_.back();
        free_.pop_back();
        return idx;
    }
    slots_.emplace_back();
    cold_.emplace_back();
    return static_cast<uint32_t>(slots_.size() - 1);
}

void Tweens::freeSlot(uint32_t idx) {
    Slot& s = slots_[idx];
    s.object = nullptr;
    s.flags = 0;
    Cold& c = cold_[idx];
    // Handles keep the generation they were made with, so raising it here makes those to the old
    // tween stale before the slot is reused.
    ++c.generation;
    c.prevOwned = c.nextOwned = kNone;
    // Replacing the callbacks releases whatever they captured now, not when the slot is next used.
    c.set = std::monostate{};
    c.get = std::monostate{};
    c.done = nullptr;
    free_.push_back(idx);
}

// Puts the slot at the head of its owner's doubly linked list, which is threaded through cold_ by
// index; owned_ maps the object to that head. This lets killObject() reach an object's tweens
// without searching all slots.
void Tweens::link(uint32_t idx) {
    auto [it, inserted] = owned_.try_emplace(slots_[idx].object, idx);
    if (!inserted) {
        cold_[idx].nextOwned = it->second;
        cold_[it->second].prevOwned = idx;
        it->second = idx;
    }
}

// Without a previous entry the slot is the head, so owned_ must move on to the next one or lose
// the object altogether. The object pointer serves only as a map key here and is not followed.
void Tweens::unlink(uint32_t idx) {
    Cold& c = cold_[idx];
    if (c.prevOwned != kNone) {
        cold_[c.prevOwned].nextOwned = c.nextOwned;
    } else if (c.nextOwned != kNone) {
        owned_[slots_[idx].object] = c.nextOwned;
    } else {
        owned_.erase(slots_[idx].object);
    }
    if (c.nextOwned != kNone) cold_[c.nextOwned].prevOwned = c.prevOwned;
    c.prevOwned = c.nextOwned = kNone;
}

// The slot itself is freed later, by the walk or the call queue, because its update callback may be the
// code running right now; the completion is dropped at once (it never runs in place: it is moved out).
void Tweens::markDead(uint32_t idx) {
    Slot& s = slots_[idx];
    // Makes a second kill harmless. A slot already unlinked has no neighbours, so unlinking it
    // again would erase the owner's map entry along with any tweens still hanging from it.
    if (!(s.flags & kAlive)) return;
    unlink(idx);
    s.flags &= static_cast<uint8_t>(~kAlive);
    --alive_;
    // Moved to a local so that the captured state is destroyed on return, when the slot and the
    // counters are already consistent.
    std::function<void()> done = std::move(cold_[idx].done);
    cold_[idx].done = nullptr;
}

Tween Tweens::make(GameObject& object, Kind kind, float duration) {
    // A destroyed owner gets an empty handle, which is why each factory method tests tweens_
    // before touching the slot.
    if (object.destroyed()) return {};
    const uint32_t idx = allocSlot();
    Slot& s = slots_[idx];
    s.object = &object;
    s.kind = kind;
    s.ease = Ease::OutQuad;
    s.flags = kAlive;
    s.axis = 0;
    s.legStart = frameNow();
    // At least one tick, because leg() divides by the duration and invDuration is its inverse. A
    // zero-length tween is within the slack at once and ends on its first step.
    s.duration = std::max<int64_t>(1, toTicks(duration));
    s.invDuration = static_cast<float>(1.0 / static_cast<double>(s.duration));
    Cold& c = cold_[idx];
    c.delay = 0;
    c.legsLeft = 1;
    link(idx);
    ++alive_;
    // Delayed calls stay out of order_; they are found, run and freed through calls_ alone.
    if (kind != Kind::Call) order_.push_back(idx);
    return Tween(this, idx, c.generation);
}

Tween Tweens::delayedCall(GameObject& owner, float delay, std::function<void()> fn) {
    if (!fn) return {};
    Tween t = make(owner, Kind::Call, 0.0f);
    if (!t.tweens_) return t;
    Slot& s = slots_[t.slot_];
    const Ticks d = toTicks(delay);
    // For a call, legStart is the due time, again shortened by the slack. A delay of 0 is
    // therefore due 1,000 ticks before the current time.
    s.legStart += d - tickSlack(d);
    cold_[t.slot_].done = std::move(fn);
    calls_.push_back(DueCall{s.legStart, nextSeq_++, t.slot_});
    // The comparison is reversed because the standard heap keeps its largest element in front:
    // here that is the earliest due call, and for equal times the one made first. runCalls() must
    // pop with the same ordering.
    std::push_heap(calls_.begin(), calls_.end(), [](const DueCall& a, const DueCall& b) {
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    });
    return t;
}

Tween Tweens::moveTo(GameObject& object, const Vec3& to, float duration) {
    Tween t = make(object, Kind::Move, duration);
    if (t.tweens_) put3(slots_[t.slot_].v + 4, to);
    return t;
}

Tween Tweens::moveLocalTo(GameObject& object, const Vec3& to, float duration) {
    Tween t = make(object, Kind::MoveLocal, duration);
    if (t.tweens_) put3(slots_[t.slot_].v + 4, to);
    return t;
}

Tween Tweens::moveLocalAxis(GameObject& object, Axis axis, float to, float duration) {
    Tween t = make(object, Kind::MoveLocalAxis, duration);
    if (t.tweens_) {
        // Only one component is animated: v[0] will hold its start and v[4] its target.
        slots_[t.slot_].axis = static_cast<uint8_t>(axis);
        slots_[t.slot_].v[4] = to;
    }
    return t;
}

Tween Tweens::movePath(GameObject& object, const BezierPath& path, float duration) {
    Tween t = make(object, Kind::Path, duration);
    if (t.tweens_) {
        float p[12];
        put3(p, path.start);
        put3(p + 3, path.control1);
        put3(p + 6, path.control2);
        put3(p + 9, path.end);
        // The twelve floats do not fit in v, so the last four (the z of control2 and the whole end
        // point) go to cold_. write() puts them back together in the same split.
        std::copy(p, p + 8, slots_[t.slot_].v);
        std::copy(p + 8, p + 12, cold_[t.slot_].extra);
    }
    return t;
}

Tween Tweens::movePathLocal(GameObject& object, const BezierPath& path, float duration) {
    Tween t = movePath(object, path, duration);
    // Changing the kind afterwards works because both kinds store their points alike and the tween
    // has not been stepped yet.
    if (t.tweens_) slots_[t.slot_].kind = Kind::PathLocal;
    return t;
}

Tween Tweens::rotateTo(GameObject& object, const Quat& to, float duration) {
    Tween t = make(object, Kind::Rotate, duration);
    if (t.tweens_) putQ(slots_[t.slot_].v + 4, glm::normalize(to));
    return t;
}

Tween Tweens::rotateLocalTo(GameObject& object, const Quat& to, float duration) {
    Tween t = make(object, Kind::RotateLocal, duration);
    if (t.tweens_) putQ(slots_[t.slot_].v + 4, glm::normalize(to));
    return t;
}

Tween Tweens::rotateAroundLocal(GameObject& object, const Vec3& axis, float degrees, float duration) {
    Tween t = make(object, Kind::RotateAround, duration);
    if (t.tweens_) {
        const float len = glm::length(axis);
        // The axis must be of unit length; one too short to normalise becomes the z axis instead
        // of causing a division by almost zero. The angle is kept as a number, so 720 degrees
        // makes two full turns, which a pair of end rotations could not express.
        put3(slots_[t.slot_].v + 4, len > 1e-12f ? axis / len : Vec3(0, 0, 1));
        slots_[t.slot_].v[7] = degrees;
    }
    return t;
}

Tween Tweens::scaleTo(GameObject& object, const Vec3& to, float duration) {
    Tween t = make(object, Kind::Scale, duration);
    if (t.tweens_) put3(slots_[t.slot_].v + 4, to);
    return t;
}

// Shared by all value tweens: shorter types are padded to four floats, and the kind and the type
// held in the setter tell how many count. With a getter, from is only a placeholder that capture()
// overwrites.
Tween Tweens::makeValue(GameObject& owner, Kind kind, const Vec4& from, const Vec4& to, float duration,
                        Setter set, Getter get) {
    Tween t = make(owner, kind, duration);
    if (!t.tweens_) return t;
    put4(slots_[t.slot_].v, from);
    put4(slots_[t.slot_].v + 4, to);
    cold_[t.slot_].set = std::move(set);
    cold_[t.slot_].get = std::move(get);
    return t;
}

Tween Tweens::value(GameObject& owner, float from, float to, float duration,
                    std::function<void(float)> onUpdate) {
    return makeValue(owner, Kind::Value1, Vec4(from, 0, 0, 0), Vec4(to, 0, 0, 0), duration,
                     std::move(onUpdate), {});
}

Tween Tweens::value(GameObject& owner, const Vec2& from, const Vec2& to, float duration,
                    std::function<void(Vec2)> onUpdate) {
    return makeValue(owner, Kind::Value2, Vec4(from, 0, 0), Vec4(to, 0, 0), duration, std::move(onUpdate),
                     {});
}

Tween Tweens::value(GameObject& owner, const Vec3& from, const Vec3& to, float duration,
                    std::function<void(Vec3)> onUpdate) {
    return makeValue(owner, Kind::Value3, Vec4(from, 0), Vec4(to, 0), duration, std::move(onUpdate), {});
}

Tween Tweens::value(GameObject& owner, const Vec4& from, const Vec4& to, float duration,
                    std::function<void(Vec4)> onUpdate) {
    return makeValue(owner, Kind::Value4, from, to, duration, std::move(onUpdate), {});
}

Tween Tweens::valueTo(GameObject& owner, std::function<float()> get, float to, float duration,
                      std::function<void(float)> set) {
    return makeValue(owner, Kind::Value1, Vec4(0.0f), Vec4(to, 0, 0, 0), duration, std::move(set),
                     std::move(get));
}

Tween Tweens::valueTo(GameObject& owner, std::function<Vec2()> get, const Vec2& to, float duration,
                      std::function<void(Vec2)> set) {
    return makeValue(owner, Kind::Value2, Vec4(0.0f), Vec4(to, 0, 0), duration, std::move(set),
                     std::move(get));
}

// Ends everything the object owns in one pass, without completions. The slots stay in order_ or
// calls_ with a pointer that may soon dangle, so later code must test kAlive before it follows
// object.
void Tweens::killObject(GameObject& object) {
    auto it = owned_.find(&object);
    if (it == owned_.end()) return;
    uint32_t idx = it->second;
    owned_.erase(it);
    while (idx != kNone) {
        Cold& c = cold_[idx];
        // Read before the links are cleared, or the rest of the list would be lost.
        const uint32_t next = c.nextOwned;
        c.prevOwned = c.nextOwned = kNone;
        Slot& s = slots_[idx];
        if (s.flags & kAlive) {
            s.flags &= static_cast<uint8_t>(~kAlive);
            --alive_;
            std::function<void()> done = std::move(c.done);
            cold_[idx].done = nullptr;
        }
        idx = next;
    }
}

// Reads the start value when the tween starts; only value tweens with a getter run outside code here.
void Tweens::capture(uint32_t idx, GameObject& g) {
    Slot& s = slots_[idx];
    // Set before the getter runs, so a delay() called from inside it is already refused.
    s.flags |= kStarted;
    Transform& tr = g.transform();
    switch (s.kind) {
        case Kind::Move:
            put3(s.v, tr.position());
            break;
        case Kind::MoveLocal:
            put3(s.v, tr.localPosition());
            break;
        case Kind::MoveLocalAxis:
            s.v[0] = tr.localPosition()[s.axis];
            break;
        case Kind::Rotate:
            putQ(s.v, tr.rotation());
            break;
        case Kind::RotateLocal:
        case Kind::RotateAround:
            putQ(s.v, tr.localRotation());
            break;
        case Kind::Scale:
            put3(s.v, tr.localScale());
            break;
        case Kind::Value1:
            if (auto* get = std::get_if<std::function<float()>>(&cold_[idx].get)) {
                const float from = (*get)();
                // The slot is looked up again because the getter may have made tweens and so grown
                // slots_.
                slots_[idx].v[0] = from;
            }
            break;
        case Kind::Value2:
            if (auto* get = std::get_if<std::function<Vec2()>>(&cold_[idx].get)) {
                const Vec2 from = (*get)();
                slots_[idx].v[0] = from.x;
                slots_[idx].v[1] = from.y;
            }
            break;
        default:
            break;
    }
}

// Writes the property at eased progress e (0 at the start value, 1 at the target).
void Tweens::write(uint32_t idx, GameObject& g, float e) {
    Slot& s = slots_[idx];
    Transform& tr = g.transform();
    switch (s.kind) {
        case Kind::Move: {
            const Vec3 p = mixExact(get3(s.v), get3(s.v + 4), e);
            // Without a parent, local and world position are the same, so the simpler local setter
            // is enough.
            if (tr.parent()) {
                tr.setPosition(p);
            } else {
                tr.setLocalPosition(p);
            }
            break;
        }
        case Kind::MoveLocal:
            tr.setLocalPosition(mixExact(get3(s.v), get3(s.v + 4), e));
            break;
        case Kind::MoveLocalAxis: {
            // The other two components are read fresh each frame, so separate tweens can move x
            // and y of one object at once.
            Vec3 p = tr.localPosition();
            p[s.axis] = mixExact(s.v[0], s.v[4], e);
            tr.setLocalPosition(p);
            break;
        }
        case Kind::Path:
        case Kind::PathLocal: {
            float pts[12];
            std::copy(s.v, s.v + 8, pts);
            std::copy(cold_[idx].extra, cold_[idx].extra + 4, pts + 8);
            const Vec3 p = bezierPoint(pts, e);
            Vec3 dir = bezierTangent(pts, e);
            // On a return leg the curve is followed from end to start, so the tangent is turned
            // round to keep the object facing the way it moves.
            if (s.flags & kBackward) dir = -dir;
            const Quat q = lookRotation(dir);
            if (s.kind == Kind::Path) {
                tr.setPositionAndRotation(p, q);
            } else {
                tr.setLocalPosition(p);
                tr.setLocalRotation(q);
            }
            break;
        }
        case Kind::Rotate:
        case Kind::RotateLocal: {
            const Quat a = getQ(s.v), b = getQ(s.v + 4);
            // Eased progress outside 0 to 1 is held at the nearer end, so Back and Elastic do not
            // overshoot here as they do for positions.
            const Quat q = e >= 1.0f ? b : (e <= 0.0f ? a : glm::slerp(a, b, e));
            if (s.kind == Kind::Rotate) {
                tr.setRotation(q);
            } else {
                tr.setLocalRotation(q);
            }
            break;
        }
        case Kind::RotateAround:
            // The turn is multiplied on the right of the start rotation, so the axis is taken in
            // the object's own frame. Each frame starts again from the captured rotation, so
            // rounding errors do not build up.
            tr.setLocalRotation(getQ(s.v) * angleAxis(s.v[7] * e, get3(s.v + 4)));
            break;
        case Kind::Scale:
            tr.setLocalScale(mixExact(get3(s.v), get3(s.v + 4), e));
            break;
        case Kind::Value1:
        case Kind::Value2:
        case Kind::Value3:
        case Kind::Value4: {
            const Vec4 v = mixExact(get4(s.v), get4(s.v + 4), e);
            // The setter may kill this tween or make others, so callers read the flags again
            // through the index after write().
            Setter& set = cold_[idx].set;
            if (auto* f1 = std::get_if<std::function<void(float)>>(&set)) {
                if (*f1) (*f1)(v.x);
            } else if (auto* f2 = std::get_if<std::function<void(Vec2)>>(&set)) {
                if (*f2) (*f2)(Vec2(v));
            } else if (auto* f3 = std::get_if<std::function<void(Vec3)>>(&set)) {
                if (*f3) (*f3)(Vec3(v));
            } else if (auto* f4 = std::get_if<std::function<void(Vec4)>>(&set)) {
                if (*f4) (*f4)(v);
            }
            break;
        }
        case Kind::Call:
            break;
    }
}

// Last leg done: the exact end value, then the completion. Returns false (the slot is to be freed).
bool Tweens::finish(uint32_t idx, GameObject& g) {
    // A tween that ends on a backward leg finishes at its start value, not at the target.
    write(idx, g, (slots_[idx].flags & kBackward) ? 0.0f : 1.0f);
    Slot& s = slots_[idx];
    if (!(s.flags & kAlive)) return false;  // the update callback killed it
    unlink(idx);
    s.flags &= static_cast<uint8_t>(~kAlive);
    --alive_;
    // The tween is already unlinked and dead when its completion runs, so that code may kill the
    // object or start new tweens. The slot is not yet freed, so a new tween cannot take it
    // meanwhile.
    std::function<void()> done = std::move(cold_[idx].done);
    cold_[idx].done = nullptr;
    if (done) done();
    return false;
}

// A leg has ended: either the tween is done (false, after finish) or the next leg begins (true, with
// `elapsed` made relative to it). Several legs may pass in one long frame.
bool Tweens::leg(uint32_t idx, GameObject& g, int64_t& elapsed) {
    Slot& s = slots_[idx];
    Cold& c = cold_[idx];
    // With a 1 s duration the slack is 1,953 ticks: 2.5 s elapsed gives 2 legs and leaves 0.5 s. A
    // frame 1,000 ticks short still gives 1 leg and leaves -1,000, which ease() clamps.
    const int64_t legs = (elapsed + tickSlack(s.duration)) / s.duration;
    const bool pingPong = s.flags & kPingPong;
    if (c.legsLeft != 0 && legs >= c.legsLeft) {
        // Turns round once for each change of direction between the current leg and the last. With
        // 2 ping-pong legs left, 2 - 1 is odd, so a forward leg becomes backward and the tween
        // ends at its start.
        if (pingPong && ((c.legsLeft - 1) & 1)) s.flags ^= kBackward;
        return finish(idx, g);
    }
    if (c.legsLeft != 0) c.legsLeft -= static_cast<uint32_t>(legs);
    if (pingPong && (legs & 1)) s.flags ^= kBackward;
    // Advances by whole legs instead of restarting at now_, so the time left over carries into the
    // next leg and loops do not drift.
    s.legStart += legs * s.duration;
    elapsed -= legs * s.duration;
    return true;
}

// One tween for this frame; false when it has ended (or was killed) and its slot can be freed. The
// common case (started, inside a leg, a plain property) stays inline; the rest goes to slowStep().
[[gnu::always_inline]] inline bool Tweens::step(uint32_t idx) {
    Slot& s = slots_[idx];
    const int64_t elapsed = now_ - s.legStart;
    // The flags are tested first: a dead slot's object may be gone, and the short circuit keeps
    // destroyed() from being called on it.
    if ((s.flags & (kAlive | kStarted)) != (kAlive | kStarted) || elapsed < 0 ||
        spanReached(elapsed, s.duration) || s.object->destroyed())
        return slowStep(idx);
    float p = static_cast<float>(elapsed) * s.invDuration;
    if (s.flags & kBackward) p = 1.0f - p;
    const float e = ease(s.ease, p);
    Transform& tr = s.object->transform();
    switch (s.kind) {
        case Kind::Move:
            // Under a parent a world position needs the general path, so this leaves the switch
            // and goes through write().
            if (tr.parent()) break;
            tr.setLocalPosition(mixExact(get3(s.v), get3(s.v + 4), e));
            return true;
        case Kind::MoveLocal:
            tr.setLocalPosition(mixExact(get3(s.v), get3(s.v + 4), e));
            return true;
        case Kind::Scale:
            tr.setLocalScale(mixExact(get3(s.v), get3(s.v + 4), e));
            return true;
        default:
            break;
    }
    write(idx, *s.object, e);
    // A setter run by write() may have killed this tween, so the flag is read again through the
    // index.
    return (slots_[idx].flags & kAlive) != 0;
}

bool Tweens::slowStep(uint32_t idx) {
    Slot& s = slots_[idx];
    if (!(s.flags & kAlive)) return false;
    GameObject* g = s.object;
    if (g->destroyed()) {
        // Unlinks the tween and drops its completion, so nothing is written to a destroyed object.
        markDead(idx);
        return false;
    }
    int64_t elapsed = now_ - s.legStart;
    if (elapsed < 0) return true;  // still in its delay
    // The start value is taken when the delay is over, not when the tween was made, so movement
    // during the wait is respected.
    if (!(s.flags & kStarted)) {
        capture(idx, *g);
        // The getter may have killed the tween; going on would write a value for it once more.
        if (!(slots_[idx].flags & kAlive)) return false;
    }
    if (spanReached(elapsed, slots_[idx].duration) && !leg(idx, *g, elapsed)) return false;
    Slot& t = slots_[idx];
    float p = static_cast<float>(elapsed) * t.invDuration;
    if (t.flags & kBackward) p = 1.0f - p;
    write(idx, *g, ease(t.ease, p));
    return (slots_[idx].flags & kAlive) != 0;
}

void Tweens::walkTweens() {
    // Slots are freed only here, once their entry leaves order_, so an index in order_ never names a
    // reused slot. Tweens made by callbacks are appended past `n` and first run next frame.
    const size_t n = order_.size();
    size_t w = 0;
    size_t r = 0;
    try {
        for (; r < n; ++r) {
            // The objects are spread over the heap: ask a few tweens ahead for the lines a step touches.
            // Only a live tween's object is sure to be in memory (a destroyed one kills its tweens first).
            constexpr size_t kAhead = 16;
            if (r + kAhead < n) {
                const Slot& ahead = slots_[order_[r + kAhead]];
                if (ahead.flags & kAlive) ahead.object->prefetchPose();
            }
            const uint32_t idx = order_[r];
            if (step(idx)) {
                // Surviving entries slide down over the ended ones: from 3, 7, 9 with 7 ending,
                // the list becomes 3, 9. The write index never passes the read index, so no unread
                // entry is overwritten.
                order_[w++] = idx;
            } else {
                freeSlot(idx);
            }
        }
    } catch (...) {
        // Keep the list whole for the next frame: the tween that threw stays, with everything after it.
        for (; r < order_.size(); ++r) order_[w++] = order_[r];
        order_.resize(w);
        throw;
    }
    // Tweens appended by callbacks move down behind the survivors, keeping the order in which they
    // were made.
    for (size_t i = n; i < order_.size(); ++i) order_[w++] = order_[i];
    order_.resize(w);
}

void Tweens::runCalls() {
    const auto later = [](const DueCall& a, const DueCall& b) {
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    };
    while (!calls_.empty()) {
        // Copied, because the pop below moves the heap's front entry.
        const DueCall top = calls_.front();
        // Calls made during this update wait for the next, even when already due.
        if (top.due > now_ || top.seq >= passSeq_) break;
        std::pop_heap(calls_.begin(), calls_.end(), later);
        calls_.pop_back();
        Slot& s = slots_[top.slot];
        // A killed call stays in the heap until it comes due, and its slot is given back only
        // here. For one already dead, markDead() does nothing.
        if (!(s.flags & kAlive) || s.object->destroyed()) {
            markDead(top.slot);
            freeSlot(top.slot);
            continue;
        }
        // The function is moved out and the slot freed before it runs, so it may schedule new
        // calls that reuse the slot, and an exception from it leaves the queue whole.
        std::function<void()> fn = std::move(cold_[top.slot].done);
        cold_[top.slot].done = nullptr;
        markDead(top.slot);
        freeSlot(top.slot);
        fn();
    }
}

void Tweens::update() {
    // The walk compacts order_ in place, so a second walk inside it would corrupt the list.
    if (updating_) return;  // a callback asked for a nested update
    updating_ = true;
    // Clears the flag even when a callback throws; otherwise every later update would return at
    // once.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{updating_};
    now_ = frameNow();
    // Taken before the walk, so calls made by tween callbacks are held back as well as those made
    // by other calls.
    passSeq_ = nextSeq_;
    walkTweens();
    runCalls();
}

}  // namespace resort
