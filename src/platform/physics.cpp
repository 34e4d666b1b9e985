// The Bullet world behind Physics: one Bullet object per collider, synced from transforms before each
// step, dynamic bodies written back after it, then exact trigger overlaps turned into zone events.
#include "platform/physics.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace resort {

namespace {

// Collision groups. Static and kinematic solids never need pairs among themselves; triggers pair with
// everything (a zone reports any collider inside it). The scene's still colliders (see physics.h) make no
// events with each other, so they have groups of their own that never pair with each other: the few
// hundred pairs of walls, floors and zones that touch would otherwise be walked by the broadphase, the
// dispatcher and the overlap test on every step only to be passed over. A collider leaves its still
// group when it first changes.
constexpr int kSolid = 1;
constexpr int kDynamic = 2;
constexpr int kSensor = 4;
constexpr int kStillSolid = 8;
constexpr int kStillSensor = 16;
constexpr int kAll = kSolid | kDynamic | kSensor | kStillSolid | kStillSensor;
constexpr int kAnySolid = kSolid | kDynamic | kStillSolid;

struct Filter {
    int group;
    int mask;
};
// A static or kinematic collider's groups (dynamic bodies pair with everything).
Filter filterOf(bool trigger, bool still) {
    if (still)
        return trigger ? Filter{kStillSensor, kSolid | kDynamic | kSensor}
                       : Filter{kStillSolid, kDynamic | kSensor};
    return trigger ? Filter{kSensor, kAll} : Filter{kSolid, kDynamic | kSensor | kStillSensor};
}
constexpr float kMinExtent = 1e-4f;
constexpr btScalar kBroadphaseMargin = 0.5f;

btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
btQuaternion toBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat toQuat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

// Trigger pairs get no narrowphase inside the step: their overlap is tested exactly after it.
class Dispatcher : public btCollisionDispatcher {
  public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
        return btCollisionDispatcher::needsCollision(a, b);
    }
    // Only a pair with a dynamic body can make contacts: solids of the other groups never pair with
    // each other, and the near callback turns every pair with a trigger away. The rest, most of the
    // pairs, are passed over here without a call each; those left go through in the same order.
    void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                   btDispatcher*) override {
        btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            btBroadphasePair& pair = pairs[i];
            if ((pair.m_pProxy0->m_collisionFilterGroup | pair.m_pProxy1->m_collisionFilterGroup) & kDynamic)
                getNearCallback()(pair, *this, info);
        }
    }
};

// No body here sweeps for continuous collision (none has a motion threshold), so the world's pass that
// makes predictive contacts has only its hit fractions to reset; it worked out each moving body's next
// pose for nothing, and that is most of what it cost a step. A body with a threshold gets the full pass.
class World : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  protected:
    void createPredictiveContacts(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
                btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
                return;
            }
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
    }
};

// Most pairs in the world have a trigger; they are turned away before Bullet readies a narrowphase.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Closest points of the segment a-b and the box of half extents h about the origin. Returns the squared
// distance (0 when they meet) with the segment's parameter and the box's point. Along the segment the
// squared distance is a quadratic between the parameters where the segment crosses a face's plane, so
// the least of each piece's minima is the answer.
btScalar segmentBoxClosest(const btVector3& a, const btVector3& b, const btVector3& h, btScalar& tOut,
                           btVector3& onBox) {
    const btVector3 d = b - a;
    btScalar cuts[8];
    int n = 0;
    cuts[n++] = 0;
    cuts[n++] = 1;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) continue;
        for (const btScalar face : {-h[i], h[i]}) {
            const btScalar t = (face - a[i]) / d[i];
            if (t > 0 && t < 1) cuts[n++] = t;
        }
    }
    for (int i = 1; i < n; ++i)  // a handful: insertion order
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
    btScalar best = BT_LARGE_FLOAT;
    tOut = 0;
    for (int k = 0; k + 1 < n; ++k) {
        const btScalar t0 = cuts[k];
        const btScalar t1 = cuts[k + 1];
        // Within the piece each axis lies below, inside or above the box's slab throughout.
        const btVector3 mid = a + d * (btScalar(0.5) * (t0 + t1));
        btScalar num = 0, den = 0;
        btVector3 face(0, 0, 0);
        bool outside[3];
        for (int i = 0; i < 3; ++i) {
            outside[i] = mid[i] < -h[i] || mid[i] > h[i];
            if (!outside[i]) continue;
            face[i] = mid[i] < -h[i] ? -h[i] : h[i];
            num += d[i] * (face[i] - a[i]);
            den += d[i] * d[i];
        }
        const btScalar t = den > 0 ? btMin(btMax(num / den, t0), t1) : t0;
        const btVector3 p = a + d * t;
        btScalar dist = 0;
        for (int i = 0; i < 3; ++i)
            if (outside[i]) dist += (p[i] - face[i]) * (p[i] - face[i]);
        if (dist < best) {
            best = dist;
            tOut = t;
        }
    }
    const btVector3 p = a + d * tOut;
    for (int i = 0; i < 3; ++i) onBox[i] = btMin(btMax(p[i], -h[i]), h[i]);
    return best;
}

// Contacts of a capsule body on a box (the hero on the ground) without GJK: the closest points of the
// capsule's segment and the box's core, both rounded by their margins, are found exactly in closed form,
// where GJK's support steps cost several times more on every step of a walk. One point a step goes to
// the pair's persistent manifold, which gathers and ages them as Bullet's own convex pair does.
class CapsuleBoxAlgorithm : public btActivatingCollisionAlgorithm {
  public:
    CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                        const btCollisionObjectWrapper* w1)
        : btActivatingCollisionAlgorithm(ci, w0, w1) {}
    ~CapsuleBoxAlgorithm() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo&, btManifoldResult* out) override {
        const bool capsuleFirst = w0->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
        const btCollisionObjectWrapper* capW = capsuleFirst ? w0 : w1;
        const btCollisionObjectWrapper* boxW = capsuleFirst ? w1 : w0;
        if (!manifold_)
            manifold_ = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
        out->setPersistentManifold(manifold_);

        const auto* cap = static_cast<const btCapsuleShape*>(capW->getCollisionShape());
        const auto* box = static_cast<const btBoxShape*>(boxW->getCollisionShape());
        const btTransform& bx = boxW->getWorldTransform();
        const btTransform& cx = capW->getWorldTransform();
        btVector3 half(0, 0, 0);
        half[cap->getUpAxis()] = cap->getHalfHeight();
        const btVector3 axis = cx.getBasis() * half;
        const btVector3 a = bx.invXform(cx.getOrigin() - axis);
        const btVector3 b = bx.invXform(cx.getOrigin() + axis);
        const btVector3 h = box->getHalfExtentsWithoutMargin().absolute();
        const btScalar radius = cap->getRadius();
        const btScalar margin = box->getMargin();

        btScalar t = 0;
        btVector3 onBox;
        const btScalar dist2 = segmentBoxClosest(a, b, h, t, onBox);
        btVector3 normal;     // from the box to the capsule, in the box's space
        btVector3 onSegment;  // the capsule's point nearest the box, on its segment
        btScalar depth;
        if (dist2 > 0) {
            const btScalar dist = btSqrt(dist2);
            onSegment = a + (b - a) * t;
            normal = (onSegment - onBox) / dist;
            depth = dist - radius - margin;
        } else {
            // The segment runs into the core: out along the face axis that frees it soonest.
            btScalar least = BT_LARGE_FLOAT;
            for (int i = 0; i < 3; ++i)
                for (const btScalar side : {btScalar(-1), btScalar(1)}) {
                    const btVector3& deepest = (a[i] * side < b[i] * side) ? a : b;
                    const btScalar push = h[i] - side * deepest[i];
                    if (push < least) {
                        least = push;
                        normal = btVector3(0, 0, 0);
                        normal[i] = side;
                        onSegment = deepest;
                        onBox = deepest;
                        onBox[i] = side * h[i];
                    }
                }
            depth = -(least + radius + margin);
        }
        if (depth < manifold_->getContactBreakingThreshold()) {
            const btVector3 n = bx.getBasis() * normal;
            // The normal points at the first body of the pair from the second, the point lies on the second.
            if (capsuleFirst)
                out->addContactPoint(n, bx(onBox) + n * margin, depth);
            else
                out->addContactPoint(-n, bx(onSegment) - n * radius, depth);
        }
        out->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_) manifolds.push_back(manifold_);
    }

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* w0,
                                                       const btCollisionObjectWrapper* w1) override {
            void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
            return new (mem) CapsuleBoxAlgorithm(ci, w0, w1);
        }
    };

  private:
    btPersistentManifold* manifold_ = nullptr;
};

// Every collider shape here is a convex core (a point, a segment or a shrunken box) grown by its margin.
// Most pairs a zone tests are a walker and a box well inside or well clear of each other, which the
// cores answer for a few products where GJK needs a dozen support steps. Only what is plainly so is
// answered that way, kept clear of GJK's own tolerance (about 1e-4) by `band`; what is near the
// boundary is left to GJK, so the answer is always GJK's.
enum class Verdict : uint8_t { Touching, Apart, Unsure };

// Whether the segment p0-p1 meets the box of half extents h about the origin (h may be negative: none).
bool segmentMeetsBox(const btVector3& p0, const btVector3& p1, const btVector3& h) {
    btScalar t0 = 0, t1 = 1;
    const btVector3 d = p1 - p0;
    for (int i = 0; i < 3; ++i) {
        if (!(h[i] >= 0)) return false;
        if (std::abs(d[i]) < btScalar(1e-12)) {
            if (std::abs(p0[i]) > h[i]) return false;
            continue;
        }
        btScalar lo = (-h[i] - p0[i]) / d[i];
        btScalar hi = (h[i] - p0[i]) / d[i];
        if (lo > hi) std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
        if (t0 > t1) return false;
    }
    return true;
}

// Whether two sharp boxes meet: `a` (half extents, none when negative) about the origin on the axes, and
// `b` about `t`, turned by `r` (its axes in a's frame as columns). No axis among the faces' normals and
// the edges' cross products parts them. The test is exact up to the small slack that keeps nearly
// parallel edges from making a separating axis of a near-zero one.
bool boxesMeet(const btVector3& a, const btVector3& b, const btMatrix3x3& r, const btVector3& t) {
    if (!(a.x() >= 0 && a.y() >= 0 && a.z() >= 0)) return false;
    btScalar ar[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ar[i][j] = std::abs(r[i][j]) + btScalar(1e-6);
    for (int i = 0; i < 3; ++i)
        if (std::abs(t[i]) > a[i] + b[0] * ar[i][0] + b[1] * ar[i][1] + b[2] * ar[i][2]) return false;
    for (int j = 0; j < 3; ++j) {
        const btScalar d = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::abs(d) > a[0] * ar[0][j] + a[1] * ar[1][j] + a[2] * ar[2][j] + b[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar ra = a[i1] * ar[i2][j] + a[i2] * ar[i1][j];
            const btScalar rb = b[j1] * ar[i][j2] + b[j2] * ar[i][j1];
            if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

// `box` (a box shape) against `other`: the other's core is a point or a segment, and every point within
// `inner` of it is in the shape, every point of the shape within `outer`. The box is every point within
// its margin of its core, so the shapes touch when the other's core comes within inner + margin of the
// box's core and cannot when it stays beyond outer + margin. A box grown by g on each side holds every
// point within g of it and only points within g·√3; grown on one axis only, points within g.
Verdict boxAgainst(const btCollisionObject& box, const btCollisionObject& other) {
    const auto* boxShape = static_cast<const btBoxShape*>(box.getCollisionShape());
    const btVector3 core = boxShape->getHalfExtentsWithoutMargin().absolute();
    const btScalar margin = boxShape->getMargin();
    const btTransform& bx = box.getWorldTransform();
    const btTransform& ox = other.getWorldTransform();
    btVector3 p0 = bx.invXform(ox.getOrigin());
    btVector3 p1 = p0;
    btScalar inner = 0, outer = 0;
    bool boxes = false;
    const btCollisionShape* shape = other.getCollisionShape();
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            inner = outer = static_cast<const btSphereShape*>(shape)->getMargin();
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* cap = static_cast<const btCapsuleShape*>(shape);
            btVector3 half(0, 0, 0);
            half[cap->getUpAxis()] = cap->getHalfHeight();
            const btVector3 axis = bx.getBasis().transpose() * (ox.getBasis() * half);
            p1 = p0 + axis;
            p0 -= axis;
            inner = outer = cap->getMargin();
            break;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto* b = static_cast<const btBoxShape*>(shape);
            const btVector3 h = b->getHalfExtentsWithoutMargin().absolute();
            inner = h[h.minAxis()] + b->getMargin();
            outer = h.length() + b->getMargin();
            boxes = true;
            break;
        }
        default:
            return Verdict::Unsure;
    }
    const btScalar band = btScalar(1e-3) * (1 + core[core.maxAxis()] + outer);
    const btScalar far = outer + margin + band;
    if (!segmentMeetsBox(p0, p1, core + btVector3(far, far, far))) return Verdict::Apart;
    // GJK may miss a shallow overlap of the cores (faces nearly level with each other) and report them
    // apart by centimetres, so cores that may overlap are answered here only when they plainly do: the
    // other's core well inside this one's. Past that, only cores plainly apart are judged by the margins.
    const btScalar deep = btScalar(0.02) + band;
    if (segmentMeetsBox(p0, p1, core - btVector3(deep, deep, deep))) return Verdict::Touching;
    if (boxes) {
        // A zone and a walker's body straddling its side: the boxes' axes settle most such pairs. Cores
        // that meet beyond the band touch; cores apart by more than both margins along an axis do not;
        // cores apart but within both margins grown square-wise (a box within the rounded one) touch.
        const auto* b = static_cast<const btBoxShape*>(shape);
        const btVector3 other = b->getHalfExtentsWithoutMargin().absolute();
        const btMatrix3x3 r = bx.getBasis().transposeTimes(ox.getBasis());
        const btScalar both = margin + b->getMargin();
        const auto grown = [&](btScalar g) { return core + btVector3(g, g, g); };
        if (!boxesMeet(grown(both + band), other, r, p0)) return Verdict::Apart;
        if (boxesMeet(grown(-band), other, r, p0)) return Verdict::Touching;
        const btScalar square = both / btSqrt(btScalar(3)) - band;
        if (!boxesMeet(grown(band), other, r, p0) && boxesMeet(grown(square), other, r, p0))
            return Verdict::Touching;
        return Verdict::Unsure;
    }
    if (segmentMeetsBox(p0, p1, core + btVector3(band, band, band))) return Verdict::Unsure;
    // The cores are apart: the shapes touch when the cores' distance, found exactly, is within both
    // rounding radii.
    btScalar t = 0;
    btVector3 onBox;
    const btScalar distance = btSqrt(segmentBoxClosest(p0, p1, core, t, onBox));
    const btScalar reach = inner + margin;
    if (distance < reach - band) return Verdict::Touching;
    if (distance > reach + band) return Verdict::Apart;
    return Verdict::Unsure;
}

// True as soon as two convex shapes touch or intersect. GJK on the cores answers exactly; the full
// contact generation (with its penetration-depth solver) would cost several times more, for a yes/no the
// zones never need more than.
bool touchingShapes(const btCollisionObject& a, const btCollisionObject& b) {
    for (int side = 0; side < 2; ++side) {
        const btCollisionObject& box = side == 0 ? a : b;
        if (box.getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) continue;
        const Verdict v = boxAgainst(box, side == 0 ? b : a);
        if (v != Verdict::Unsure) return v == Verdict::Touching;
    }
    const auto* sa = static_cast<const btConvexShape*>(a.getCollisionShape());
    const auto* sb = static_cast<const btConvexShape*>(b.getCollisionShape());
    btGjkEpaSolver2::sResults result;
    if (!btGjkEpaSolver2::Distance(sa, a.getWorldTransform(), sb, b.getWorldTransform(), btVector3(1, 0, 0),
                                   result))
        return result.status == btGjkEpaSolver2::sResults::Penetrating;
    return result.distance <= sa->getMargin() + sb->getMargin();
}

// The broadphase pairs boxes grown for motion; the boxes as they are now (margins included, so never
// smaller than the shapes) rule most of a walker's pairs out before the exact test.
bool boxesTouch(const btCollisionObject& a, const btCollisionObject& b) {
    const btBroadphaseProxy* pa = a.getBroadphaseHandle();
    const btBroadphaseProxy* pb = b.getBroadphaseHandle();
    return TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax);
}

struct ShapeKey {
    Collider::Shape shape = Collider::Shape::Box;
    bool trigger = false;
    Vec3 dims{0.0f};  // box: size; sphere: radius; capsule: radius, height
    int direction = 1;
    bool operator==(const ShapeKey&) const = default;
};

struct BodyKey {
    bool present = false;
    bool kinematic = false;
    bool gravity = true;
    bool freeze[3] = {false, false, false};
    float mass = 0.0f;
    float drag = 0.0f;
    bool operator==(const BodyKey&) const = default;
};

ShapeKey shapeKeyOf(const Collider& c) {
    ShapeKey k;
    k.shape = c.shape();
    k.trigger = c.isTrigger;
    switch (c.shape()) {
        case Collider::Shape::Box:
            k.dims = static_cast<const BoxCollider&>(c).size;
            break;
        case Collider::Shape::Sphere:
            k.dims = Vec3(static_cast<const SphereCollider&>(c).radius, 0, 0);
            break;
        case Collider::Shape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            k.dims = Vec3(cap.radius, cap.height, 0);
            k.direction = std::clamp(cap.direction, 0, 2);
            break;
        }
    }
    return k;
}

BodyKey bodyKeyOf(const Rigidbody* rb) {
    BodyKey k;
    if (!rb) return k;
    k.present = true;
    k.kinematic = rb->isKinematic;
    k.gravity = rb->useGravity;
    k.freeze[0] = rb->freezeRotation || rb->freezeRotationX;
    k.freeze[1] = rb->freezeRotation || rb->freezeRotationY;
    k.freeze[2] = rb->freezeRotation || rb->freezeRotationZ;
    k.mass = rb->mass;
    k.drag = rb->drag;
    return k;
}

std::unique_ptr<btCollisionShape> makeShape(const ShapeKey& k, const Vec3& scale) {
    const Vec3 s = glm::abs(scale);
    switch (k.shape) {
        case Collider::Shape::Box: {
            const Vec3 half = glm::max(glm::abs(k.dims) * s * 0.5f, Vec3(kMinExtent));
            return std::make_unique<btBoxShape>(toBt(half));
        }
        case Collider::Shape::Sphere: {
            const float r = std::max(std::abs(k.dims.x) * std::max({s.x, s.y, s.z}), kMinExtent);
            return std::make_unique<btSphereShape>(r);
        }
        case Collider::Shape::Capsule: {
            const int a = k.direction;
            const float across = std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
            const float r = std::max(std::abs(k.dims.x) * across, kMinExtent);
            const float cylinder = std::max(std::abs(k.dims.y) * s[a] - 2.0f * r, 0.0f);
            if (a == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
            if (a == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
    }
    return nullptr;
}

enum class State : uint8_t { Free, Pending, InWorld, Out };
enum class Kind : uint8_t { Static, Kinematic, Dynamic };

struct Slot {
    Collider* collider = nullptr;
    Transform* transform = nullptr;
    Rigidbody* body = nullptr;     // when this collider is the shape of a Rigidbody
    Rigidbody* carrier = nullptr;  // the nearest Rigidbody up its hierarchy, as of carrierFound
    bool carrierFound = false;
    uint64_t carrierReparent = 0;  // the scene's reparent version it was found at
    uint64_t carrierBodies = 0;    // the world's body version it was found at
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    ShapeKey builtShape;
    BodyKey builtBody;
    Vec3 builtScale{1.0f};
    Vec3 builtCenter{0.0f};
    uint64_t poseVersion = 0;
    uint32_t serial = 0;
    uint64_t changedAt = 0;  // the step its Bullet pose or shape last changed; exact tests are cached on it
    State state = State::Free;
    Kind kind = Kind::Static;
    bool rebuild = false;
    bool fromScene = false;  // made while the scene file was built
    bool joined = false;     // has been in the world at least once
    bool still = false;      // joined with the scene's first colliders and unchanged since
};

// A pair of colliders in overlap; `lo` is the one created first.
struct Contact {
    uint64_t key = 0;
    uint64_t seq = 0;
    Collider* lo = nullptr;
    Collider* hi = nullptr;
    int32_t loSlot = -1;
    int32_t hiSlot = -1;
    uint32_t loSerial = 0;
    uint32_t hiSerial = 0;
    bool loEntered = false;
    bool hiEntered = false;
};

enum class EventKind : uint8_t { Enter, Stay, Exit };

Behaviour::Hook hookOf(EventKind kind) {
    switch (kind) {
        case EventKind::Enter:
            return Behaviour::kZoneEnterHook;
        case EventKind::Stay:
            return Behaviour::kZoneStayHook;
        case EventKind::Exit:
            break;
    }
    return Behaviour::kZoneExitHook;
}

struct Event {
    EventKind kind;
    Contact contact;
};

// A pair's last exact test lives in the broadphase pair itself (the word Bullet leaves to its user), so
// it goes with the pair when the broadphase drops it and costs no look-up: bit 0 says there is one,
// bit 1 holds the answer, the rest the step it was made at. It holds while neither collider has changed
// since that step.
using TestMemo = uintptr_t;
constexpr int kMemoStampShift = 2;
// Steps a memo can tell apart; at the last one every memo is dropped and the count starts again.
constexpr uint64_t kMemoStampLimit = (uint64_t(1) << (sizeof(TestMemo) * 8 - kMemoStampShift - 1)) - 1;

TestMemo readMemo(const btBroadphasePair& p) {
    return reinterpret_cast<TestMemo>(p.m_internalInfo1);
}
void writeMemo(btBroadphasePair& p, uint64_t step, bool overlap) {
    p.m_internalInfo1 =
        reinterpret_cast<void*>(static_cast<TestMemo>((step << kMemoStampShift) | (overlap ? 2u : 0u) | 1u));
}

struct Candidate {
    uint64_t key;
    int32_t loSlot;
    int32_t hiSlot;
    bool operator<(const Candidate& o) const { return key < o.key; }
};

Rigidbody* nearestBody(const Transform& t) {
    for (const Transform* at = &t; at; at = at->parent())
        if (Rigidbody* rb = at->gameObject().getComponent<Rigidbody>()) return rb;
    return nullptr;
}

}  // namespace

struct Physics::Impl {
    Scene* scene;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    CapsuleBoxAlgorithm::CreateFunc capsuleBox;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::vector<Slot> slots;
    std::vector<int32_t> freeSlots;
    std::vector<int32_t> dynamics;
    uint64_t bodiesVersion = 0;  // bumped when a Rigidbody comes, goes or changes activity
    // The slots whose transform is a dynamic body's or lies below one, in slot order: the only ones a
    // body's write-back can move. Made again after a slot is taken or freed, a body joins or leaves the
    // dynamic ones (layoutVersion) or an object moves to another parent.
    uint64_t layoutVersion = 1;
    std::vector<int32_t> carried;
    uint64_t carriedLayout = 0;
    uint64_t carriedReparent = 0;
    uint32_t nextSerial = 1;
    size_t inWorld = 0;

    std::vector<Contact> contacts;  // in the order the pairs began overlapping
    std::vector<Contact> lost;      // pairs ended by a collider leaving the world, exits not yet sent
    std::vector<Candidate> current;
    std::vector<char> matched;
    // This step's overlaps by pair key, for matching them with the pairs already in contact: an open
    // table of indices into `current` (-1 for none), a power of two at least twice its length.
    std::vector<int32_t> currentIndex;
    std::vector<Candidate> fresh;  // this step's overlaps not in contact before, by key
    std::vector<Event> events;
    uint64_t step = 1;  // counts simulated steps for the pairs' test memos, from 1
    // The scene's colliders that join while this is open start still; it closes after the first step
    // that follows the scene's first start hooks.
    enum class StillWindow : uint8_t { Open, LastStep, Closed } stillWindow = StillWindow::Open;
    uint64_t nextSeq = 1;
    bool delivering = false;

    explicit Impl(Scene& s) : scene(&s) {
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<Dispatcher>(config.get());
        dispatcher->setNearCallback(&nearCallback);
        dispatcher->registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleBox);
        dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &capsuleBox);
        broadphase = std::make_unique<btDbvtBroadphase>();
        // A moving box keeps its place in the broadphase's tree until it leaves its fattened box, and is
        // paired against the world only then. Fattened by Bullet's default of 5 cm, a walker left it every
        // other step, so one pass of the moved boxes' tree against the rest, once a step, was cheaper;
        // fattened by half a metre it stays well over a dozen steps at walking pace, and pairing the few
        // that leave as they leave costs less than that pass. Stale pairs cost the overlap test only the
        // look at the boxes as they are now.
        gDbvtMargin = kBroadphaseMargin;
        broadphase->m_deferedcollide = false;
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<World>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
        world->setGravity(btVector3(0, -9.81f, 0));
        // Still objects sleep and keep their bounds; the sync updates the bounds of what it moves.
        world->setForceUpdateAllAabbs(false);
    }

    ~Impl() {
        for (Slot& s : slots)
            if (s.state == State::InWorld) removeFromBullet(s);
        slots.clear();
        world.reset();
        solver.reset();
        broadphase.reset();
        dispatcher.reset();
        config.reset();
    }

    bool alive(int32_t slot, uint32_t serial) const {
        return slot >= 0 && static_cast<size_t>(slot) < slots.size() && slots[slot].serial == serial &&
               slots[slot].state == State::InWorld;
    }
    bool alive(const Contact& c) const { return alive(c.loSlot, c.loSerial) && alive(c.hiSlot, c.hiSerial); }

    btTransform colliderPose(const Slot& s) const {
        const Transform& t = *s.transform;
        btTransform xf;
        xf.setOrigin(toBt(t.transformPoint(s.collider->center)));
        xf.setRotation(toBt(t.rotation()));
        return xf;
    }

    void removeFromBullet(Slot& s) {
        // A resting body does not notice its support going away by itself.
        if (s.object->hasContactResponse())
            for (int32_t idx : dynamics) slots[idx].object->activate(true);
        if (auto* rb = btRigidBody::upcast(s.object.get())) {
            world->removeRigidBody(rb);
        } else {
            btBroadphaseProxy* proxy = s.object->getBroadphaseHandle();
            broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher.get());
            broadphase->destroyProxy(proxy, dispatcher.get());
            s.object->setBroadphaseHandle(nullptr);
        }
        if (s.kind == Kind::Dynamic) {
            const int32_t idx = static_cast<int32_t>(&s - slots.data());
            dynamics.erase(std::remove(dynamics.begin(), dynamics.end(), idx), dynamics.end());
            ++layoutVersion;
        }
        s.object.reset();
        s.shape.reset();
        s.body = nullptr;
        --inWorld;
    }

    // The body shape of a Rigidbody is the first enabled, non-trigger collider of its object.
    static bool isBodyShape(const Collider& c, const Rigidbody* rb) {
        if (!rb || !rb->isActiveAndEnabled() || c.isTrigger) return false;
        for (const auto& comp : c.gameObject().components()) {
            const auto* other = dynamic_cast<const Collider*>(comp.get());
            if (other && other->isActiveAndEnabled() && !other->isTrigger) return other == &c;
        }
        return false;
    }

    static bool behavioursStarted(const GameObject& g) {
        for (const auto& comp : g.components())
            if (const Behaviour* b = comp->asBehaviour())
                if (!b->started() && b->isActiveAndEnabled()) return false;
        return true;
    }

    void addToBullet(int32_t idx, const Vec3* keepVelocity) {
        Slot& s = slots[idx];
        Collider& c = *s.collider;
        Rigidbody* rb = c.gameObject().getComponent<Rigidbody>();
        s.builtShape = shapeKeyOf(c);
        s.builtScale = s.transform->lossyScale();
        s.builtCenter = c.center;
        s.shape = makeShape(s.builtShape, s.builtScale);
        const btTransform pose = colliderPose(s);
        const bool trigger = c.isTrigger;

        // Still from its first join only if that is the scene's first; anything that joins again (a new
        // shape or body, back from inactive) or later, or is carried by a body, is changing.
        const bool firstJoin = !s.joined;
        s.joined = true;
        s.still = firstJoin && s.fromScene && stillWindow != StillWindow::Closed && !isBodyShape(c, rb) &&
                  !nearestBody(*s.transform);
        if (isBodyShape(c, rb)) {
            s.body = rb;
            s.builtBody = bodyKeyOf(rb);
            s.kind = rb->isKinematic ? Kind::Kinematic : Kind::Dynamic;
        } else {
            s.body = nullptr;
            s.builtBody = BodyKey{};
            s.kind = Kind::Static;
        }

        if (s.kind == Kind::Static) {
            auto obj = std::make_unique<btCollisionObject>();
            obj->setCollisionShape(s.shape.get());
            obj->setWorldTransform(pose);
            obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                   (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
            obj->setUserIndex(idx);
            const Filter f = filterOf(trigger, s.still);
            // Only in the broadphase, not in the world's list of objects: Bullet walks that list several
            // times a step (bounds, islands, activation) for what moves under its own power, and a static
            // collider is found through its pairs, rays and queries all the same.
            btVector3 lo, hi;
            s.shape->getAabb(pose, lo, hi);
            obj->setBroadphaseHandle(broadphase->createProxy(lo, hi, s.shape->getShapeType(), obj.get(),
                                                             f.group, f.mask, dispatcher.get()));
            obj->setActivationState(ISLAND_SLEEPING);
            s.object = std::move(obj);
        } else {
            const bool dynamic = s.kind == Kind::Dynamic;
            const float mass = dynamic ? std::max(rb->mass, 1e-3f) : 0.0f;
            btVector3 inertia(0, 0, 0);
            if (dynamic) s.shape->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, s.shape.get(), inertia);
            info.m_startWorldTransform = pose;
            info.m_linearDamping = std::clamp(rb->drag, 0.0f, 1.0f);
            auto body = std::make_unique<btRigidBody>(info);
            body->setUserIndex(idx);
            if (dynamic) {
                const BodyKey& k = s.builtBody;
                body->setAngularFactor(
                    btVector3(k.freeze[0] ? 0 : 1, k.freeze[1] ? 0 : 1, k.freeze[2] ? 0 : 1));
                if (!k.gravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
                world->addRigidBody(body.get(), kDynamic, kAll);
                if (!k.gravity) body->setGravity(btVector3(0, 0, 0));
                if (keepVelocity) body->setLinearVelocity(toBt(*keepVelocity));
                dynamics.push_back(idx);
                ++layoutVersion;
            } else {
                body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                body->setActivationState(DISABLE_DEACTIVATION);
                const Filter f = filterOf(false, false);
                world->addRigidBody(body.get(), f.group, f.mask);
            }
            s.object = std::move(body);
        }
        s.poseVersion = s.transform->poseVersion();
        s.rebuild = false;
        s.changedAt = step;
        ++inWorld;
        s.state = State::InWorld;
    }

    void applyPose(Slot& s) {
        const btTransform pose = colliderPose(s);
        s.object->setWorldTransform(pose);
        if (s.kind == Kind::Dynamic) {
            auto* body = static_cast<btRigidBody*>(s.object.get());
            body->setInterpolationWorldTransform(pose);
            body->activate(true);
        }
        if (s.still) {
            // Out of the still group before the box moves, so the broadphase pairs it as it moves.
            const Filter f = filterOf(s.collider->isTrigger, false);
            btBroadphaseProxy* proxy = s.object->getBroadphaseHandle();
            proxy->m_collisionFilterGroup = f.group;
            proxy->m_collisionFilterMask = f.mask;
            s.still = false;
        }
        if (s.kind == Kind::Dynamic) {
            world->updateSingleAabb(s.object.get());
        } else {
            // What the world's update of one box does for an object that does not move under its own
            // power (no swept box), without the calls and tests around it.
            btVector3 lo, hi;
            s.shape->getAabb(pose, lo, hi);
            const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold,
                                   gContactBreakingThreshold);
            broadphase->setAabb(s.object->getBroadphaseHandle(), lo - margin, hi + margin, dispatcher.get());
        }
        s.poseVersion = s.transform->poseVersion();
        s.builtCenter = s.collider->center;
        s.changedAt = step;
    }

    // Brings one collider's Bullet object up to date with its component and transform.
    void sync(int32_t idx) {
        Slot& s = slots[idx];
        if (s.state == State::Pending) {
            if (s.collider->isActiveAndEnabled() && behavioursStarted(s.collider->gameObject()))
                addToBullet(idx, nullptr);
            return;
        }
        if (s.state != State::InWorld) return;
        const Collider& c = *s.collider;
        const bool moved = s.transform->poseVersion() != s.poseVersion;
        bool rebuild =
            s.rebuild || !(shapeKeyOf(c) == s.builtShape) || (s.body && !(bodyKeyOf(s.body) == s.builtBody));
        if (!rebuild && moved) {
            const Vec3 scale = s.transform->lossyScale();
            rebuild = glm::any(glm::greaterThan(glm::abs(scale - s.builtScale), Vec3(1e-6f)));
        }
        if (rebuild) {
            // Same collider, new shape or body: its pairs carry on, no exit and enter.
            Vec3 velocity(0.0f);
            const bool wasDynamic = s.kind == Kind::Dynamic;
            if (wasDynamic) velocity = toVec(static_cast<btRigidBody*>(s.object.get())->getLinearVelocity());
            removeFromBullet(s);
            addToBullet(idx, wasDynamic ? &velocity : nullptr);
            return;
        }
        if (moved || c.center != s.builtCenter) applyPose(s);
    }

    // A sync never adds or removes slots, so the walks below read the list's place and length once.
    void syncAll() {
        const Slot* const first = slots.data();
        const Slot* const end = first + slots.size();
        for (const Slot* s = first; s != end; ++s)
            if (!upToDate(*s)) sync(static_cast<int32_t>(s - first));
        if (stillWindow == StillWindow::LastStep) stillWindow = StillWindow::Closed;
    }

    // After the write-back: every other collider was brought up to date by the full sync, and nothing but
    // the write-back has moved a transform since, so only those under a dynamic body can have moved.
    void syncMoved() {
        const uint64_t reparent = scene->reparentVersion();
        if (carriedLayout != layoutVersion || carriedReparent != reparent) {
            carried.clear();
            for (size_t i = 0; i < slots.size(); ++i)
                if (underDynamicBody(slots[i].transform)) carried.push_back(static_cast<int32_t>(i));
            carriedLayout = layoutVersion;
            carriedReparent = reparent;
        }
        for (const int32_t idx : carried) {
            const Slot& s = slots[static_cast<size_t>(idx)];
            if (s.state == State::InWorld && s.transform->poseVersion() != s.poseVersion) sync(idx);
        }
    }
    bool underDynamicBody(const Transform* t) const {
        for (; t; t = t->parent())
            for (const int32_t idx : dynamics)
                if (slots[static_cast<size_t>(idx)].transform == t) return true;
        return false;
    }

    // Whether the collider's Bullet object shows it as it is now (the next sync would leave it alone).
    // Asked of every collider every step, so the still ones cost a few compares.
    bool upToDate(const Slot& s) const {
        if (s.state != State::InWorld || s.rebuild || s.transform->poseVersion() != s.poseVersion)
            return false;
        const Collider& c = *s.collider;
        if (c.center != s.builtCenter || !sameShape(c, s.builtShape)) return false;
        return !s.body || bodyKeyOf(s.body) == s.builtBody;
    }

    // shapeKeyOf(c) == built, without making the key.
    static bool sameShape(const Collider& c, const ShapeKey& built) {
        if (c.isTrigger != built.trigger) return false;
        switch (c.shape()) {
            case Collider::Shape::Box:
                return static_cast<const BoxCollider&>(c).size == built.dims;
            case Collider::Shape::Sphere:
                return static_cast<const SphereCollider&>(c).radius == built.dims.x && built.dims.y == 0 &&
                       built.dims.z == 0;
            case Collider::Shape::Capsule: {
                const auto& cap = static_cast<const CapsuleCollider&>(c);
                return cap.radius == built.dims.x && cap.height == built.dims.y && built.dims.z == 0 &&
                       std::clamp(cap.direction, 0, 2) == built.direction;
            }
        }
        return false;
    }

    // Stand-ins for the colliders a query must see but the world does not show as they are now: those
    // not yet joined, and those moved or reshaped since the last step. `skip` marks the world objects
    // they replace. Queries never change the world, so when colliders join and what zone events follow
    // does not depend on who asked what in between.
    struct Stand {
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btCollisionObject> object;
    };
    std::vector<Stand> standIns(bool includeTriggers, std::vector<char>& skip) const {
        std::vector<Stand> out;
        skip.assign(slots.size(), 0);
        for (size_t i = 0; i < slots.size(); ++i) {
            const Slot& s = slots[i];
            if (s.state != State::Pending && s.state != State::InWorld) continue;
            if (upToDate(s)) continue;
            skip[i] = 1;
            const Collider& c = *s.collider;
            if (!c.isActiveAndEnabled() || (c.isTrigger && !includeTriggers)) continue;
            Stand st;
            st.shape = makeShape(shapeKeyOf(c), s.transform->lossyScale());
            st.object = std::make_unique<btCollisionObject>();
            st.object->setCollisionShape(st.shape.get());
            st.object->setWorldTransform(colliderPose(s));
            st.object->setUserIndex(static_cast<int>(i));
            out.push_back(std::move(st));
        }
        return out;
    }

    void applyMotion() {
        for (int32_t idx : dynamics) {
            Slot& s = slots[idx];
            Rigidbody& rb = *s.body;
            auto* body = static_cast<btRigidBody*>(s.object.get());
            if (rb.velocitySet_) {
                body->setLinearVelocity(toBt(rb.velocity_));
                body->activate(true);
                rb.velocitySet_ = false;
            }
            if (rb.force_ != Vec3(0.0f)) {
                body->applyCentralForce(toBt(rb.force_));
                body->activate(true);
                rb.force_ = Vec3(0.0f);
            }
        }
    }

    // Dynamic bodies move their objects; returns whether any moved.
    bool writeBack() {
        bool any = false;
        for (int32_t idx : dynamics) {
            Slot& s = slots[idx];
            auto* body = static_cast<btRigidBody*>(s.object.get());
            s.body->velocity_ = toVec(body->getLinearVelocity());
            if (!body->isActive()) continue;
            const btTransform& xf = body->getWorldTransform();
            const Quat q = toQuat(xf.getRotation());
            const Vec3 offset = q * (s.collider->center * s.builtScale);
            s.transform->setPositionAndRotation(toVec(xf.getOrigin()) - offset, q);
            // Worked out now, so that a later move of a parent bumps the version again: a transform
            // still dirty takes its parent's moves without a bump of its own.
            s.transform->worldMatrix();
            s.poseVersion = s.transform->poseVersion();
            world->updateSingleAabb(body);
            s.changedAt = step;
            any = true;
        }
        return any;
    }

    // Only a Rigidbody that comes or goes, or an object moved to another parent, can change it: found
    // again then, not for every pair a walker is tested in, nor whenever objects come and go.
    const Rigidbody* carrierOf(Slot& s) const {
        const uint64_t reparent = scene->reparentVersion();
        if (!s.carrierFound || s.carrierReparent != reparent || s.carrierBodies != bodiesVersion) {
            s.carrier = nearestBody(*s.transform);
            s.carrierFound = true;
            s.carrierReparent = reparent;
            s.carrierBodies = bodiesVersion;
        }
        return s.carrier;
    }

    bool excluded(Slot& a, Slot& b) const {
        const GameObject& ga = a.collider->gameObject();
        const GameObject& gb = b.collider->gameObject();
        if (&ga == &gb) return true;
        const Rigidbody* ra = carrierOf(a);
        return ra && ra == carrierOf(b);
    }

    bool touching(int32_t loSlot, int32_t hiSlot, btBroadphasePair& pair) {
        Slot& lo = slots[loSlot];
        Slot& hi = slots[hiSlot];
        const TestMemo memo = readMemo(pair);
        if (memo & 1u) {
            const uint64_t testedAt = memo >> kMemoStampShift;
            if (testedAt >= lo.changedAt && testedAt >= hi.changedAt) return (memo & 2u) != 0;
        }
        bool overlap = false;
        if (!excluded(lo, hi) && boxesTouch(*lo.object, *hi.object))
            overlap = touchingShapes(*lo.object, *hi.object);
        writeMemo(pair, step, overlap);
        return overlap;
    }

    // Called first thing in a step: what changes from here on is of this step.
    void beginStep() {
        if (++step < kMemoStampLimit) return;
        btBroadphasePairArray& pairs = world->getPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) pairs[i].m_internalInfo1 = nullptr;
        for (Slot& s : slots) s.changedAt = 0;
        step = 1;
    }

    // The exact overlaps of this step, in the pair cache's order.
    void findOverlaps() {
        current.clear();
        btBroadphasePairArray& pairs = world->getPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            const auto* a = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
            const auto* b = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
            if (a->hasContactResponse() && b->hasContactResponse()) continue;
            int32_t ia = a->getUserIndex();
            int32_t ib = b->getUserIndex();
            if (slots[ia].state != State::InWorld || slots[ib].state != State::InWorld) continue;
            if (slots[ia].still && slots[ib].still) continue;
            if (slots[ia].serial > slots[ib].serial) std::swap(ia, ib);
            const uint64_t key = (uint64_t(slots[ia].serial) << 32) | slots[ib].serial;
            if (touching(ia, ib, pairs[i])) current.push_back({key, ia, ib});
        }
    }

    // Contacts stay in the order of their seq: new ones are appended, ended ones removed in place.
    Contact* findContact(uint64_t seq) {
        const auto it = std::lower_bound(contacts.begin(), contacts.end(), seq,
                                         [](const Contact& c, uint64_t s) { return c.seq < s; });
        return it != contacts.end() && it->seq == seq ? &*it : nullptr;
    }

    static size_t keySlot(uint64_t key, size_t mask) {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }
    void indexCurrent() {
        size_t size = 16;
        while (size < 2 * current.size()) size *= 2;
        currentIndex.assign(size, -1);
        const size_t mask = size - 1;
        for (size_t j = 0; j < current.size(); ++j) {
            size_t at = keySlot(current[j].key, mask);
            while (currentIndex[at] >= 0) at = (at + 1) & mask;
            currentIndex[at] = static_cast<int32_t>(j);
        }
    }
    // Where the pair of `key` is in `current`, or -1 when it is not (keys are unique there).
    int32_t findCurrent(uint64_t key) const {
        const size_t mask = currentIndex.size() - 1;
        for (size_t at = keySlot(key, mask);; at = (at + 1) & mask) {
            const int32_t j = currentIndex[at];
            if (j < 0 || current[static_cast<size_t>(j)].key == key) return j;
        }
    }

    void buildEvents() {
        events.clear();
        matched.assign(current.size(), 0);
        indexCurrent();
        size_t keep = 0;
        for (size_t i = 0; i < contacts.size(); ++i) {
            const Contact& c = contacts[i];
            const int32_t j = findCurrent(c.key);
            if (j >= 0) {
                matched[static_cast<size_t>(j)] = 1;
                if (keep != i) contacts[keep] = c;
                ++keep;
            } else {
                events.push_back({EventKind::Exit, c});
            }
        }
        contacts.resize(keep);
        // Pairs that begin now do so in the order of their keys.
        fresh.clear();
        for (size_t j = 0; j < current.size(); ++j)
            if (!matched[j]) fresh.push_back(current[j]);
        std::sort(fresh.begin(), fresh.end());
        for (const Candidate& n : fresh) {
            Contact c;
            c.key = n.key;
            c.seq = nextSeq++;
            c.loSlot = n.loSlot;
            c.hiSlot = n.hiSlot;
            c.lo = slots[n.loSlot].collider;
            c.hi = slots[n.hiSlot].collider;
            c.loSerial = slots[n.loSlot].serial;
            c.hiSerial = slots[n.hiSlot].serial;
            contacts.push_back(c);
            events.push_back({EventKind::Enter, c});
        }
        // A stay that no code of either side would hear is not sent. Behaviours attached from here on
        // have not started, so none of them could hear it this step either.
        for (const Contact& c : contacts)
            if (c.lo->gameObject().hearsZone(Behaviour::kZoneStayHook) ||
                c.hi->gameObject().hearsZone(Behaviour::kZoneStayHook))
                events.push_back({EventKind::Stay, c});
    }

    // Sends one event to the behaviours of `receiver`'s object. Enter and stay stop as soon as the pair
    // is no longer in the world; an exit is sent to whatever is still active. Only a handler can change
    // either, so they are looked at again only after one has run, not before every component.
    void send(EventKind kind, const Contact& pair, Collider& receiver, Collider& other) {
        GameObject& g = receiver.gameObject();
        const Behaviour::Hook hook = hookOf(kind);
        if (!g.hearsZone(hook)) return;
        bool check = true;
        for (size_t i = 0; i < g.components().size(); ++i) {
            if (check) {
                if (g.destroyed() || !g.activeInHierarchy()) return;
                if (kind != EventKind::Exit && !alive(pair)) return;
                check = false;
            }
            Behaviour* b = g.components()[i]->asBehaviour();
            if (!b || !b->started() || !b->enabled() || !b->overrides(hook)) continue;
            check = true;
            switch (kind) {
                case EventKind::Enter:
                    b->onZoneEnter(other);
                    break;
                case EventKind::Stay:
                    b->onZoneStay(other);
                    break;
                case EventKind::Exit:
                    b->onZoneExit(other);
                    break;
            }
        }
    }

    void deliver(const Event& e) {
        const Contact& c = e.contact;
        switch (e.kind) {
            case EventKind::Enter: {
                // Marked before sending, so a pair ended by the handler still owes this side its exit.
                Contact* live = alive(c) ? findContact(c.seq) : nullptr;
                if (!live) return;
                live->loEntered = true;
                send(EventKind::Enter, c, *c.lo, *c.hi);
                live = alive(c) ? findContact(c.seq) : nullptr;
                if (!live) return;
                live->hiEntered = true;
                send(EventKind::Enter, c, *c.hi, *c.lo);
                return;
            }
            case EventKind::Stay:
                if (!alive(c)) return;
                send(EventKind::Stay, c, *c.lo, *c.hi);
                if (!alive(c)) return;
                send(EventKind::Stay, c, *c.hi, *c.lo);
                return;
            case EventKind::Exit:
                if (c.loEntered) send(EventKind::Exit, c, *c.lo, *c.hi);
                if (c.hiEntered) send(EventKind::Exit, c, *c.hi, *c.lo);
                return;
        }
    }

    void deliverLost() {
        while (!lost.empty()) {
            std::vector<Contact> batch;
            batch.swap(lost);
            for (const Contact& c : batch) deliver(Event{EventKind::Exit, c});
        }
    }

    // The collider stops taking part; its pairs end with an exit delivered later.
    void leaveWorld(Slot& s) {
        const uint32_t serial = s.serial;
        size_t keep = 0;
        for (size_t i = 0; i < contacts.size(); ++i) {
            const Contact& c = contacts[i];
            if (c.loSerial == serial || c.hiSerial == serial)
                lost.push_back(c);
            else
                contacts[keep++] = c;
        }
        contacts.resize(keep);
        removeFromBullet(s);
        s.state = State::Out;
    }
};

Physics::Physics(Scene& scene) : scene_(&scene), impl_(std::make_unique<Impl>(scene)) {}

Physics::~Physics() = default;

void Physics::addCollider(Collider& c) {
    Impl& w = *impl_;
    int32_t idx;
    if (!w.freeSlots.empty()) {
        idx = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        idx = static_cast<int32_t>(w.slots.size());
        w.slots.emplace_back();
    }
    Slot& s = w.slots[idx];
    s = Slot{};
    ++w.layoutVersion;
    s.collider = &c;
    s.transform = &c.transform();
    s.serial = w.nextSerial++;
    s.state = State::Pending;
    c.slot_ = idx;
}

void Physics::colliderActiveChanged(Collider& c, bool on) {
    Impl& w = *impl_;
    Slot& s = w.slots[c.slot_];
    if (on) {
        if (s.state == State::Out) s.state = State::Pending;
    } else if (s.state == State::InWorld) {
        w.leaveWorld(s);
    } else if (s.state == State::Pending) {
        s.state = State::Out;
    }
    // Another collider of the object may now be (or stop being) the body's shape.
    bodyChanged(c.gameObject());
}

void Physics::removeCollider(Collider& c) {
    Impl& w = *impl_;
    Slot& s = w.slots[c.slot_];
    if (s.state == State::InWorld) w.leaveWorld(s);
    s = Slot{};
    ++w.layoutVersion;
    w.freeSlots.push_back(c.slot_);
    c.slot_ = -1;
}

void Physics::sceneLoaded() {
    for (Slot& s : impl_->slots)
        if (s.collider) s.fromScene = true;
}

void Physics::sceneStarted() {
    if (impl_->stillWindow == Impl::StillWindow::Open) impl_->stillWindow = Impl::StillWindow::LastStep;
}

void Physics::bodyChanged(GameObject& object) {
    Impl& w = *impl_;
    ++w.bodiesVersion;
    for (const auto& comp : object.components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()))
            if (c->slot_ >= 0) w.slots[c->slot_].rebuild = true;
}

void Physics::fixedStep(float dt) {
    simulate(dt);
    deliverZoneEvents();
}

void Physics::simulate(float dt) {
    Impl& w = *impl_;
    w.delivering = true;
    w.beginStep();
    w.deliverLost();
    w.syncAll();
    w.applyMotion();
    w.world->stepSimulation(dt, 0, dt);
    // Colliders carried by a moved body (children) follow it before overlaps are tested. No game code has
    // run since the full sync, so only poses can have changed.
    if (w.writeBack()) w.syncMoved();
    w.findOverlaps();
    w.buildEvents();
}

void Physics::deliverZoneEvents() {
    Impl& w = *impl_;
    w.delivering = true;
    // Handlers may add events' causes (destroy, deactivate); the list itself is a copy.
    std::vector<Event> events;
    events.swap(w.events);
    for (const Event& e : events) w.deliver(e);
    w.deliverLost();
    events.clear();
    w.events.swap(events);
    w.delivering = false;
}

void Physics::deliverLostContacts() {
    Impl& w = *impl_;
    if (w.lost.empty() || w.delivering) return;
    w.delivering = true;
    w.deliverLost();
    w.delivering = false;
}

namespace {

// World queries skip the objects that stand-ins replace.
struct RayQuery : btCollisionWorld::ClosestRayResultCallback {
    const std::vector<char>* skip = nullptr;
    RayQuery(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
        return !(*skip)[static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex()];
    }
};

struct OverlapQuery : btCollisionWorld::ContactResultCallback {
    const std::vector<char>* skip = nullptr;
    const btCollisionObject* probe = nullptr;
    std::vector<int32_t> hits;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ContactResultCallback::needsCollision(proxy)) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o == probe || !(*skip)[o->getUserIndex()];
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (cp.getDistance() > 0) return 0;
        const btCollisionObject* o =
            a->getCollisionObject() == probe ? b->getCollisionObject() : a->getCollisionObject();
        hits.push_back(o->getUserIndex());
        return 0;
    }
};

}  // namespace

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                      bool includeTriggers) {
    const Impl& w = *impl_;
    const float len = glm::length(direction);
    if (!(len > 1e-8f) || !(maxDistance > 0.0f)) return false;
    std::vector<char> skip;
    const std::vector<Impl::Stand> stands = w.standIns(includeTriggers, skip);
    const float reach = std::min(maxDistance, 1e6f);
    const Vec3 d = direction / len;
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + d * reach);
    RayQuery cb(from, to);
    cb.skip = &skip;
    cb.m_collisionFilterGroup = kAll;
    cb.m_collisionFilterMask = includeTriggers ? kAll : kAnySolid;
    w.world->rayTest(from, to, cb);
    btTransform rayFrom, rayTo;
    rayFrom.setIdentity();
    rayFrom.setOrigin(from);
    rayTo.setIdentity();
    rayTo.setOrigin(to);
    for (const Impl::Stand& st : stands)
        btCollisionWorld::rayTestSingle(rayFrom, rayTo, st.object.get(), st.shape.get(),
                                        st.object->getWorldTransform(), cb);
    if (!cb.hasHit() || !cb.m_collisionObject) return false;
    hit.collider = w.slots[cb.m_collisionObject->getUserIndex()].collider;
    hit.point = toVec(cb.m_hitPointWorld);
    const btVector3 n = cb.m_hitNormalWorld;
    hit.normal = n.length2() > 0 ? toVec(n.normalized()) : Vec3(0.0f);
    hit.distance = cb.m_closestHitFraction * reach;
    return true;
}

void Physics::overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                            bool includeTriggers) {
    const Impl& w = *impl_;
    std::vector<char> skip;
    const std::vector<Impl::Stand> stands = w.standIns(includeTriggers, skip);
    btSphereShape sphere(std::max(radius, kMinExtent));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    btTransform pose;
    pose.setIdentity();
    pose.setOrigin(toBt(center));
    probe.setWorldTransform(pose);

    OverlapQuery cb;
    cb.skip = &skip;
    cb.probe = &probe;
    cb.m_collisionFilterGroup = kAll;
    cb.m_collisionFilterMask = includeTriggers ? kAll : kAnySolid;
    w.world->contactTest(&probe, cb);
    for (const Impl::Stand& st : stands) w.world->contactPairTest(&probe, st.object.get(), cb);
    std::sort(cb.hits.begin(), cb.hits.end(),
              [&](int32_t a, int32_t b) { return w.slots[a].serial < w.slots[b].serial; });
    cb.hits.erase(std::unique(cb.hits.begin(), cb.hits.end()), cb.hits.end());
    for (int32_t idx : cb.hits) out.push_back(w.slots[idx].collider);
}

Vec3 Physics::gravity() const {
    return toVec(impl_->world->getGravity());
}

void Physics::setGravity(const Vec3& g) {
    Impl& w = *impl_;
    for (int32_t idx : w.dynamics) static_cast<btRigidBody*>(w.slots[idx].object.get())->activate(true);
    w.world->setGravity(toBt(g));
}

size_t Physics::colliderCount() const {
    return impl_->inWorld;
}

}  // namespace resort
