#include "platform/navigation.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourLocalBoundary.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/assert.h"
#include "platform/fields.h"
#include "platform/navigation_build.h"
#include "platform/scene.h"

namespace resort {

RESORT_REGISTER_COMPONENT(NavSurface);
RESORT_REGISTER_COMPONENT(NavAgent);

namespace {

using navbuild::kWalkFlag;

// "Parent/Child", as scene files name objects.
std::string objectPath(const GameObject& g) {
    std::string path = g.name();
    for (const Transform* t = g.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}
constexpr int kQueryNodes = 8192;
constexpr int kMaxRoute = 4096;
constexpr int kFirstCapacity = 64;
// The crowd plans at most 256 polygons ahead: longer trips are fed to it a stretch at a time, the next
// stretch once fewer than kStretchAdvance polygons of the current one are left.
constexpr size_t kDirectRoute = 192;
constexpr size_t kStretch = 128;
constexpr int kStretchAdvance = 64;
constexpr float kArriveTolerance = 0.05f;
constexpr float kMovingSpeed = 0.1f;    // slower than this, an agent keeps its heading
constexpr float kOutsideMove = 1e-3f;   // a transform moved farther than this by others warps the agent
constexpr float kMaxStep = 0.05f;       // long frames are split so agents never jump through corners
constexpr float kFinalApproach = 2.0f;  // in agent radii: the crowd's own slow-down distance
constexpr float kWallReach = 1e-3f;
constexpr float kGlideAhead = 1.5f;  // metres to the next corner and to the end for a walker to glide
// How far, in agent radii, a walking agent looks for others to steer round. At walking pace that is
// more than a second of warning, and a busy beach puts a few dozen agents inside a wider circle, each of
// them weighed by every other on every step.
constexpr float kQueryRangeRadii = 6.0f;
// Every agent steers cheaply, in ways this game's crowds (a few dozen people on a wide beach) hide: few
// velocity samples in the avoidance, the shortcut to the corner after next looked for on every
// kCheapEvery-th step instead of every step, and its wall list gathered as often. Which steps those are
// follows from the agent's slot and the step count, so the same play still walks the same way.
constexpr int kCheapEvery = 4;
const float kNearExtents[2][3] = {{2.0f, 4.0f, 2.0f}, {20.0f, 20.0f, 20.0f}};

float dist3(const float* a, const float* b) {
    return std::sqrt(dtVdistSqr(a, b));
}

}  // namespace

// ---- NavSurface ----

void NavSurface::visitFields(FieldVisitor& v) {
    v("size", size);
    v("center", center);
    v("kind", kind);
}

// ---- Navigation internals ----

struct Navigation::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    std::vector<NavAgent*> slots;  // crowd index -> agent
    // The crowd indices that hold an agent, in ascending order: the loops over a step's agents walk
    // these rather than the whole capacity, most of which stands empty. Made again when agents come or go.
    std::vector<uint32_t> occupied;
    bool occupiedStale = true;
    std::vector<uint32_t> gliders;  // the crowd indices kept out of this step (see glide)
    std::vector<char> avoiding;     // crowd index -> steers round others in this step
    std::vector<char> gliding;      // crowd index -> walks on without the crowd in this step (see glide)
    std::vector<const dtCrowdAgent*> inStep;  // the agents in the crowd, gathered for leaveAlone
    std::vector<dtPolyRef> route;             // room for planning a whole trip, kept between trips
    uint64_t steps = 0;                       // crowd updates so far
    float owed = 0.0f;  // time of frames the crowd has coasted through, not yet updated for
    int active = 0;
    float crowdRadius = 0.0f;
    float offset = 0.0f;  // mesh height above the ground it stands for, to within half a cell
    float cellHeight = 0.0f;
    navbuild::GroundHeights heights;
    int polygons = 0;
    float meshCenter[3] = {0, 0, 0};
    float meshHalf[3] = {0, 0, 0};

    Impl() {
        filter.setIncludeFlags(kWalkFlag);
        filter.setExcludeFlags(0);
    }
    ~Impl() {
        freeCrowd();
        freeMesh();
    }

    void freeCrowd() {
        for (NavAgent* a : slots)
            if (a) a->slot_ = -1;
        dtFreeCrowd(crowd);
        crowd = nullptr;
        slots.clear();
        occupiedStale = true;
        active = 0;
    }
    void freeMesh() {
        dtFreeNavMeshQuery(query);
        query = nullptr;
        dtFreeNavMesh(mesh);
        mesh = nullptr;
        polygons = 0;
    }

    void toNav(const Vec3& g, float* out) const {
        out[0] = g.x;
        out[1] = g.y + offset;
        out[2] = g.z;
    }
    Vec3 toGround(const float* p) const {
        return Vec3(p[0], heights.refine(p[0], p[1] - offset, p[2], cellHeight), p[2]);
    }

    // Nearest polygon to a ground point: a small box first, then the generous one, then (for agents,
    // which must stand somewhere) the whole mesh.
    bool snap(const Vec3& ground, bool anywhere, dtPolyRef& ref, float* out) const {
        if (!query) return false;
        float c[3];
        toNav(ground, c);
        for (const auto& ext : kNearExtents) {
            ref = 0;
            if (dtStatusSucceed(query->findNearestPoly(c, ext, &filter, &ref, out)) && ref) return true;
        }
        if (!anywhere) return false;
        float ext[3];
        for (int i = 0; i < 3; ++i) ext[i] = meshHalf[i] + std::abs(c[i] - meshCenter[i]) + 1.0f;
        ref = 0;
        return dtStatusSucceed(query->findNearestPoly(c, ext, &filter, &ref, out)) && ref;
    }

    bool within(const Vec3& ground, float maxDistance, Vec3& out) const {
        if (!query || !(maxDistance >= 0.0f)) return false;
        float c[3];
        toNav(ground, c);
        const float ext[3] = {maxDistance, maxDistance, maxDistance};
        dtPolyRef ref = 0;
        float p[3];
        if (dtStatusFailed(query->findNearestPoly(c, ext, &filter, &ref, p)) || !ref) return false;
        out = toGround(p);
        return true;
    }

    dtCrowdAgentParams paramsFor(const NavAgent& a, float maxSpeed) const {
        dtCrowdAgentParams p{};
        p.radius = std::max(0.01f, a.radius);
        p.height = std::max(0.1f, a.height);
        p.maxAcceleration = std::max(0.0f, a.acceleration);
        p.maxSpeed = std::max(0.0f, maxSpeed);
        p.collisionQueryRange = p.radius * kQueryRangeRadii;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        p.obstacleAvoidanceType = 0;
        p.queryFilterType = 0;
        p.userData = nullptr;
        return p;
    }

    const dtCrowdAgent* agentOf(const NavAgent& a) const {
        return crowd && a.slot_ >= 0 ? crowd->getAgent(a.slot_) : nullptr;
    }

    struct Saved {
        NavAgent* agent = nullptr;
        Vec3 ground{0.0f};
        float vel[3] = {0, 0, 0};
        // A planned trip over the same mesh, as the crowd walked it: its corridor and target.
        std::vector<dtPolyRef> path;
        float target[3] = {0, 0, 0};
        dtPolyRef targetRef = 0;
        float targetPos[3] = {0, 0, 0};
        bool targetReplan = false;
        float targetReplanTime = 0.0f;
        bool partial = false;
        float topologyOptTime = 0.0f;
    };

    // `keepPaths` for a crowd remade over the same mesh: the planned trips go over as they are.
    std::vector<Saved> save(bool keepPaths) const {
        std::vector<Saved> out;
        for (NavAgent* a : slots) {
            if (!a) continue;
            const dtCrowdAgent* ag = crowd->getAgent(a->slot_);
            Saved& s = out.emplace_back();
            s.agent = a;
            s.ground = toGround(ag->npos);
            dtVcopy(s.vel, ag->vel);
            if (!keepPaths || !a->wantsTrip_ || ag->targetState != DT_CROWDAGENT_TARGET_VALID) continue;
            const dtPathCorridor& c = ag->corridor;
            s.path.assign(c.getPath(), c.getPath() + c.getPathCount());
            dtVcopy(s.target, c.getTarget());
            s.targetRef = ag->targetRef;
            dtVcopy(s.targetPos, ag->targetPos);
            s.targetReplan = ag->targetReplan;
            s.targetReplanTime = ag->targetReplanTime;
            s.partial = ag->partial;
            s.topologyOptTime = ag->topologyOptTime;
        }
        return out;
    }

    // Gives a rejoined agent its saved trip back; false when it has none, or no longer stands where the
    // trip's corridor starts.
    bool resume(const Saved& s) {
        dtCrowdAgent* ag = crowd->getEditableAgent(s.agent->slot_);
        if (s.path.empty() || ag->corridor.getFirstPoly() != s.path.front()) return false;
        ag->corridor.setCorridor(s.target, s.path.data(), static_cast<int>(s.path.size()));
        ag->targetState = DT_CROWDAGENT_TARGET_VALID;
        ag->targetRef = s.targetRef;
        dtVcopy(ag->targetPos, s.targetPos);
        ag->targetReplan = s.targetReplan;
        ag->targetReplanTime = s.targetReplanTime;
        ag->partial = s.partial;
        ag->topologyOptTime = s.topologyOptTime;
        s.agent->tripStarted_ = true;
        return true;
    }

    // A fresh crowd over the current mesh, with the saved agents put back in their old order.
    void recreate(int capacity, float radius, const std::vector<Saved>& saved) {
        freeCrowd();
        if (!mesh) return;
        crowd = dtAllocCrowd();
        if (!crowd || !crowd->init(capacity, radius, mesh)) {
            dtFreeCrowd(crowd);
            crowd = nullptr;
            throw std::runtime_error("navigation: cannot create the crowd");
        }
        crowdRadius = radius;
        slots.assign(static_cast<size_t>(capacity), nullptr);
        occupiedStale = true;
        *crowd->getEditableFilter(0) = filter;
        dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
        oa.velBias = 0.5f;
        oa.adaptiveDivs = 5;
        oa.adaptiveRings = 1;
        oa.adaptiveDepth = 1;
        crowd->setObstacleAvoidanceParams(0, &oa);
        for (const Saved& s : saved) {
            if (!join(*s.agent, s.ground)) continue;
            dtCrowdAgent* ag = crowd->getEditableAgent(s.agent->slot_);
            dtVcopy(ag->vel, s.vel);
            if (s.agent->wantsTrip_ && !resume(s)) startTrip(*s.agent);
        }
    }

    bool join(NavAgent& a, const Vec3& ground) {
        if (!mesh) return false;
        const float r = std::max(0.01f, a.radius);
        if (!crowd || active >= static_cast<int>(slots.size()) || r > crowdRadius) {
            const int capacity =
                crowd ? static_cast<int>(slots.size()) * (active >= static_cast<int>(slots.size()) ? 2 : 1)
                      : kFirstCapacity;
            // The mesh stays, so trips go on as planned: planning them all again in one frame would stall
            // it, and leave agents waiting for paths a few at a time for many frames after.
            recreate(capacity, std::max({1.0f, r, crowdRadius}), save(true));
        }
        dtPolyRef ref = 0;
        float p[3];
        if (!snap(ground, true, ref, p)) return false;
        const dtCrowdAgentParams params = paramsFor(a, a.speed);
        const int idx = crowd->addAgent(p, &params);
        if (idx < 0) return false;
        slots[static_cast<size_t>(idx)] = &a;
        occupiedStale = true;
        ++active;
        a.slot_ = idx;
        a.tripStarted_ = false;
        a.written_ = toGround(p);
        a.navPos_[0] = NAN;  // the mesh, and the ground under its points, may be new
        a.transform().setPosition(a.written_);
        return true;
    }

    void leave(NavAgent& a) {
        if (!crowd || a.slot_ < 0) return;
        RESORT_ASSERT(
            static_cast<size_t>(a.slot_) < slots.size() && slots[static_cast<size_t>(a.slot_)] == &a,
            "agent's crowd slot is not its own");
        crowd->removeAgent(a.slot_);
        slots[static_cast<size_t>(a.slot_)] = nullptr;
        occupiedStale = true;
        --active;
        a.slot_ = -1;
    }

    void endTrip(NavAgent& a, bool arrived) {
        a.wantsTrip_ = false;
        a.tripStarted_ = false;
        a.arrived_ = arrived;
        a.route_.clear();
        if (crowd && a.slot_ >= 0) crowd->resetMoveTarget(a.slot_);
    }

    // Hands the agent's trip to the crowd, planning the whole route first when it is long.
    void startTrip(NavAgent& a) {
        const dtCrowdAgent* ag = agentOf(a);
        if (!ag) return;
        dtPolyRef endRef = 0;
        float end[3];
        if (!snap(a.destination_, false, endRef, end)) {
            endTrip(a, false);
            return;
        }
        a.tripStarted_ = true;
        a.route_.clear();
        const dtPolyRef startRef = ag->corridor.getFirstPoly();
        if (startRef) {
            route.resize(kMaxRoute);
            int n = 0;
            query->findPath(startRef, endRef, ag->npos, end, &filter, route.data(), &n, kMaxRoute);
            if (static_cast<size_t>(n) > kDirectRoute) {
                a.route_.assign(route.begin(), route.begin() + n);
                a.routeGoal_ = 0;
                advanceStretch(a);
                return;
            }
        }
        crowd->requestMoveTarget(a.slot_, endRef, end);
    }

    // Moves the crowd's target one stretch further along the route (to the destination at the end).
    void advanceStretch(NavAgent& a) {
        a.routeGoal_ = std::min(a.routeGoal_ + kStretch, a.route_.size() - 1);
        if (a.routeGoal_ + 1 >= a.route_.size()) {
            a.route_.clear();
            dtPolyRef endRef = 0;
            float end[3];
            if (snap(a.destination_, false, endRef, end)) {
                crowd->requestMoveTarget(a.slot_, endRef, end);
            } else {
                endTrip(a, false);
            }
            return;
        }
        float dest[3];
        float goal[3];
        toNav(a.destination_, dest);
        const dtPolyRef ref = a.route_[a.routeGoal_];
        query->closestPointOnPoly(ref, dest, goal, nullptr);
        crowd->requestMoveTarget(a.slot_, ref, goal);
    }

    // The mesh is already shrunk by the clearance from walls, so agents avoid each other, not the walls:
    // the crowd would keep them another radius off every edge and short of destinations near one. Its
    // wall list is refreshed only after an agent has moved a quarter of its query range, so a wall list
    // of (nearly) zero reach, gathered here before an update, is the one the avoidance sees. A short list
    // is kept a few steps: it is gathered again on the agent's cheap steps, when the crowd has put a full
    // one in its place (after a new path or a pause in the avoidance), and before the agent has gone far
    // enough for the crowd to gather a full one itself.
    void forgetWalls() {
        for (const uint32_t i : occupiedSlots()) {
            NavAgent* a = slots[i];
            // Walls matter only to the avoidance; an agent without it this step needs none.
            if (!avoiding[i]) continue;
            dtCrowdAgent* ag = crowd->getEditableAgent(a->slot_);
            if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
            if (!cheapStep(i) && shortWalls(*ag)) continue;
            ag->boundary.update(ag->corridor.getFirstPoly(), ag->npos, kWallReach, query, &filter);
        }
    }

    // The agent's wall list is one gathered here, and the crowd will keep it through its next update.
    static bool shortWalls(const dtCrowdAgent& ag) {
        const dtLocalBoundary& b = ag.boundary;
        // The crowd gathers its own beyond a quarter of the query range from where the list was made.
        if (!(dtVdist2DSqr(ag.npos, b.getCenter()) < dtSqr(0.2f * ag.params.collisionQueryRange)))
            return false;
        for (int j = 0; j < b.getSegmentCount(); ++j) {
            const float* seg = b.getSegment(j);
            float t = 0.0f;
            if (dtDistancePtSegSqr2D(b.getCenter(), seg, seg + 3, t) > dtSqr(kWallReach)) return false;
        }
        return true;
    }

    // A frame without a crowd update: agents moved by others follow as ever, walking ones move on along
    // their velocity (their heading waits for the next update).
    void coast(float dt, const std::vector<NavAgent*>& agents) {
        // In attach order, not crowd order: following an outside move may remake the crowd.
        for (NavAgent* a : agents) {
            if (a->slot_ < 0) continue;
            Transform& t = a->transform();
            if (glm::length(t.position() - a->written_) > kOutsideMove) {
                a->warp(t.position());
                continue;
            }
            const dtCrowdAgent* ag = crowd->getAgent(a->slot_);
            if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
            if (ag->vel[0] == 0.0f && ag->vel[1] == 0.0f && ag->vel[2] == 0.0f) continue;
            float p[3];
            dtVmad(p, ag->npos, ag->vel, dt);
            t.setPosition(toGround(p));
            a->written_ = t.position();
        }
    }

    // A walker at its full pace on a long straight leg, with no one near, steers the same way step after
    // step: on every other of its steps it walks on at its velocity along its corridor, and the crowd's
    // steering (finding corners, avoidance, neighbours), the costliest part of a step, leaves it out.
    bool straightLeg(size_t slot, const NavAgent& a, const dtCrowdAgent& ag, float step) const {
        if ((slot + steps) % 2 != 1 || a.paused_ || ag.state != DT_CROWDAGENT_STATE_WALKING ||
            ag.targetState != DT_CROWDAGENT_TARGET_VALID || ag.ncorners < 1 || !dtVequal(ag.vel, ag.nvel))
            return false;
        const float speed = dtVlen(ag.vel);
        if (!(speed > kMovingSpeed)) return false;
        // Far from the next corner and from the end of the trip, steering stays put over the step.
        const float ahead = std::max(kGlideAhead, 4.0f * speed * step);
        if (dtVdist2DSqr(ag.npos, ag.cornerVerts) < dtSqr(ahead)) return false;
        return a.route_.size() > 0 || remaining(a) > ahead + a.stoppingDistance;
    }
    // Those of the straight walkers whom no other agent would count as a neighbour in this step (each
    // counts those within its query range, which also covers touching) are kept out of it.
    void leaveAlone(float step) {
        gliders.clear();
        for (const uint32_t i : occupiedSlots())
            if (gliding[i]) gliders.push_back(i);
        if (gliders.empty()) return;
        inStep.clear();
        for (const uint32_t i : occupiedSlots()) inStep.push_back(crowd->getAgent(slots[i]->slot_));
        for (const uint32_t i : gliders) {
            dtCrowdAgent* ag = crowd->getEditableAgent(slots[i]->slot_);
            const float travel = dtVlen(ag->vel) * step + 0.1f;
            for (const dtCrowdAgent* other : inStep) {
                if (other == ag) continue;
                const float reach =
                    std::max(ag->params.collisionQueryRange, other->params.collisionQueryRange) +
                    other->params.maxSpeed * step + travel;
                if (dtVdist2DSqr(ag->npos, other->npos) <= dtSqr(reach)) {
                    gliding[i] = 0;
                    break;
                }
            }
            if (gliding[i]) ag->active = false;
        }
    }
    // Walks the agents kept out of the step on, as the crowd would move them at an unchanged velocity,
    // and counts the step's time on the timers the crowd keeps for them.
    void glide(float step) {
        for (const uint32_t i : gliders) {
            if (!gliding[i]) continue;
            dtCrowdAgent* ag = crowd->getEditableAgent(slots[i]->slot_);
            ag->active = true;
            ag->targetReplanTime += step;
            if (ag->params.updateFlags & DT_CROWD_OPTIMIZE_TOPO) ag->topologyOptTime += step;
            float p[3];
            dtVmad(p, ag->npos, ag->vel, step);
            ag->corridor.movePosition(p, query, &filter);
            dtVcopy(ag->npos, ag->corridor.getPos());
        }
    }

    const std::vector<uint32_t>& occupiedSlots() {
        if (occupiedStale) {
            occupied.clear();
            for (size_t i = 0; i < slots.size(); ++i)
                if (slots[i]) occupied.push_back(static_cast<uint32_t>(i));
            occupiedStale = false;
        }
        return occupied;
    }

    // Whether this step is one of the agent's steps for the work done now and then.
    bool cheapStep(size_t slot) const { return (slot + steps) % kCheapEvery == 0; }

    float remaining(const NavAgent& a) const {
        if (!a.wantsTrip_) return 0.0f;
        const dtCrowdAgent* ag = agentOf(a);
        float dest[3];
        toNav(a.destination_, dest);
        if (!ag || ag->targetState != DT_CROWDAGENT_TARGET_VALID) {
            if (!ag) return glm::length(a.destination_ - a.transform().position());
            return dist3(ag->npos, dest);
        }
        float d = 0.0f;
        const float* p = ag->npos;
        for (int i = 0; i < ag->ncorners; ++i) {
            d += dist3(p, &ag->cornerVerts[i * 3]);
            p = &ag->cornerVerts[i * 3];
        }
        const bool endSeen = ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
        if (!endSeen) d += dist3(p, ag->corridor.getTarget());
        if (!a.route_.empty()) d += dist3(ag->corridor.getTarget(), dest);
        return d;
    }
};

// ---- Navigation ----

Navigation::Navigation(Scene& scene) : scene_(&scene), impl_(std::make_unique<Impl>()) {}

Navigation::~Navigation() {
    for (NavAgent* a : agents_) a->nav_ = nullptr;
    impl_.reset();
}

void Navigation::build() {
    navbuild::Input in;
    std::vector<NavSurface*> surfaces;
    scene_->findObjectsOfType(surfaces);
    for (NavSurface* s : surfaces) {
        if (!s->enabled()) continue;
        if (s->kind != "walkable" && s->kind != "obstacle")
            throw std::invalid_argument(objectPath(s->gameObject()) + ": NavSurface.kind: \"" + s->kind +
                                        "\" is neither \"walkable\" nor \"obstacle\"");
        const navbuild::Box box = navbuild::boxCorners(s->transform().worldMatrix(), s->center, s->size);
        for (const Vec3& corner : box)
            for (int i = 0; i < 3; ++i)
                if (!(std::fabs(corner[i]) <= navbuild::kMaxCoordinate))
                    throw std::invalid_argument(objectPath(s->gameObject()) +
                                                ": NavSurface: the box reaches beyond " +
                                                std::to_string(static_cast<int>(navbuild::kMaxCoordinate)) +
                                                " m from the origin, more than the navigation mesh can hold");
        (s->isObstacle() ? in.obstacles : in.walkable).push_back(box);
    }
    navbuild::Output out = navbuild::build(in, settings_);

    Impl& m = *impl_;
    const std::vector<Impl::Saved> saved = m.crowd ? m.save(false) : std::vector<Impl::Saved>{};
    const int capacity = std::max(kFirstCapacity, static_cast<int>(m.slots.size()));
    m.freeCrowd();
    m.freeMesh();
    if (!out.mesh) return;

    m.mesh = out.mesh;
    m.query = dtAllocNavMeshQuery();
    if (!m.query || dtStatusFailed(m.query->init(m.mesh, kQueryNodes))) {
        m.freeMesh();
        throw std::runtime_error("navigation: cannot create the mesh query");
    }
    m.offset = navbuild::meshHeightOffset(settings_);
    m.cellHeight = settings_.cellHeight;
    m.heights.reset(in.walkable);
    m.polygons = out.polygons;
    for (int i = 0; i < 3; ++i) {
        m.meshCenter[i] = 0.5f * (out.boundsMin[i] + out.boundsMax[i]);
        m.meshHalf[i] = 0.5f * (out.boundsMax[i] - out.boundsMin[i]);
    }
    m.recreate(capacity, std::max(1.0f, m.crowdRadius), saved);
}

bool Navigation::isBuilt() const {
    return impl_->mesh != nullptr;
}
int Navigation::polygonCount() const {
    return impl_->polygons;
}
int Navigation::crowdAgentCount() const {
    return impl_->active;
}
int Navigation::crowdCapacity() const {
    return static_cast<int>(impl_->slots.size());
}

bool Navigation::nearestPoint(const Vec3& p, Vec3& out) const {
    dtPolyRef ref = 0;
    float q[3];
    if (!impl_->snap(p, false, ref, q)) return false;
    out = impl_->toGround(q);
    return true;
}

bool Navigation::samplePosition(const Vec3& p, float maxDistance, Vec3& out) const {
    return impl_->within(p, maxDistance, out);
}

float Navigation::pathLength(const Vec3& from, const Vec3& to) const {
    const Impl& m = *impl_;
    dtPolyRef a = 0;
    dtPolyRef b = 0;
    float pa[3];
    float pb[3];
    if (!m.snap(from, false, a, pa) || !m.snap(to, false, b, pb)) return -1.0f;
    std::vector<dtPolyRef> route(kMaxRoute);
    int n = 0;
    const dtStatus st = m.query->findPath(a, b, pa, pb, &m.filter, route.data(), &n, kMaxRoute);
    if (dtStatusFailed(st) || n == 0 || (st & DT_PARTIAL_RESULT)) return -1.0f;
    std::vector<float> pts(3 * static_cast<size_t>(n + 1));
    int np = 0;
    m.query->findStraightPath(pa, pb, route.data(), n, pts.data(), nullptr, nullptr, &np, n + 1);
    float len = 0.0f;
    for (int i = 1; i < np; ++i) len += dist3(&pts[3 * (i - 1)], &pts[3 * i]);
    return len;
}

void Navigation::addAgent(NavAgent& a) {
    agents_.push_back(&a);
}

void Navigation::removeAgent(NavAgent& a) {
    impl_->leave(a);
    agents_.erase(std::remove(agents_.begin(), agents_.end(), &a), agents_.end());
}

void Navigation::leaveCrowd(NavAgent& a) {
    impl_->endTrip(a, a.arrived_);
    impl_->leave(a);
}

void Navigation::update(float dt) {
    Impl& m = *impl_;
    if (!m.mesh || !(dt > 0.0f)) return;

    // Agents enabled or added since the last frame join where their objects stand.
    for (NavAgent* a : agents_)
        if (a->slot_ < 0 && a->isActiveAndEnabled() && m.join(*a, a->transform().position()) && a->wantsTrip_)
            m.startTrip(*a);

    // The crowd is updated every other frame only, for both frames' time; on the frame between,
    // walking agents coast on at the velocity the crowd gave them, so they still move every frame. A long
    // frame (a hitch) is never coasted through: the crowd steps it at once.
    if (m.owed == 0.0f && dt <= kMaxStep) {
        m.coast(dt, agents_);
        m.owed = dt;
        return;
    }
    dt += m.owed;
    m.owed = 0.0f;
    const int steps = static_cast<int>(std::ceil(dt / kMaxStep));
    const float step = dt / static_cast<float>(steps);
    for (int s = 0; s < steps; ++s) {
        ++m.steps;
        m.avoiding.assign(m.slots.size(), 0);
        m.gliding.assign(m.slots.size(), 0);
        for (size_t i = 0; i < m.slots.size(); ++i) {
            NavAgent* a = m.slots[i];
            if (!a) continue;
            if (s == 0 && glm::length(a->transform().position() - a->written_) > kOutsideMove) {
                // Someone else moved the object (a tween, a teleport): the agent follows.
                a->warp(a->transform().position());
                if (a->slot_ < 0) continue;
            }
            const dtCrowdAgent* ag = m.crowd->getAgent(a->slot_);
            if (a->wantsTrip_ && !a->route_.empty() && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                ag->corridor.getPathCount() < kStretchAdvance)
                m.advanceStretch(*a);
            float maxSpeed = a->paused_ ? 0.0f : a->speed;
            // Standing agents neither steer round others nor drift apart; overlaps still push them.
            bool avoid = a->wantsTrip_;
            if (a->wantsTrip_ && a->route_.empty() && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
                // Brake so that the agent comes to rest at its stopping distance.
                const float total = m.remaining(*a);
                const float left = std::max(0.0f, total - a->stoppingDistance);
                maxSpeed =
                    std::min(maxSpeed, std::sqrt(2.0f * std::max(0.0f, a->acceleration) * left) + 0.05f);
                // On the last steps neither the coarse velocity sampling of the avoidance (which cannot
                // pick such small speeds) nor the separation from agents standing near the goal may park
                // the agent just short of it.
                avoid = total > kFinalApproach * std::max(0.01f, a->radius);
            }
            dtCrowdAgentParams params = m.paramsFor(*a, maxSpeed);
            if (!avoid) {
                params.updateFlags &=
                    static_cast<unsigned char>(~(DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION));
                // Without avoidance and separation the neighbours serve only to push overlapping agents
                // apart, and those are the nearest ones, found as well within touching reach as within
                // the full range; the query over the smaller area is what most of a crowd step costs.
                params.collisionQueryRange =
                    std::min(params.collisionQueryRange, params.radius + m.crowdRadius);
            }
            if (!m.cheapStep(i)) params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OPTIMIZE_VIS);
            // On the target's own polygon (and staying there: the crowd plans again only for a corridor
            // that ends short of the target) no shortcut can be found, the corridor being one polygon long.
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() == 1 &&
                ag->corridor.getLastPoly() == ag->targetRef)
                params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OPTIMIZE_VIS);
            m.avoiding[i] = avoid;
            m.gliding[i] = avoid && m.straightLeg(i, *a, *ag, step);
            m.crowd->updateAgentParameters(a->slot_, &params);
        }
        m.forgetWalls();
        m.leaveAlone(step);
        m.crowd->update(step, nullptr);
        m.glide(step);

        for (const uint32_t i : m.occupiedSlots()) {
            NavAgent* a = m.slots[i];
            const dtCrowdAgent* ag = m.crowd->getAgent(a->slot_);
            if (ag->state == DT_CROWDAGENT_STATE_INVALID) continue;
            if (a->wantsTrip_) {
                if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
                    m.endTrip(*a, false);
                } else if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && a->route_.empty() &&
                           m.remaining(*a) <= a->stoppingDistance + kArriveTolerance) {
                    m.endTrip(*a, true);
                }
            }
            Transform& t = a->transform();
            // A standing agent's mesh position does not change, and neither does the ground under it.
            if (!(a->navPos_[0] == ag->npos[0] && a->navPos_[1] == ag->npos[1] &&
                  a->navPos_[2] == ag->npos[2]))
                a->ground_ = m.toGround(ag->npos);
            dtVcopy(a->navPos_, ag->npos);
            a->written_ = a->ground_;
            const float vx = ag->vel[0];
            const float vz = ag->vel[2];
            if (vx * vx + vz * vz > kMovingSpeed * kMovingSpeed) {
                float yaw = glm::degrees(std::atan2(vx, vz));
                if (a->angularSpeed > 0.0f) {
                    const Vec3 f = t.forward();
                    const float current = glm::degrees(std::atan2(f.x, f.z));
                    float delta = std::remainder(yaw - current, 360.0f);
                    const float limit = a->angularSpeed * step;
                    yaw = current + std::clamp(delta, -limit, limit);
                }
                t.setPositionAndRotation(a->written_, angleAxis(yaw, Vec3(0, 1, 0)));
            } else {
                t.setPosition(a->written_);
            }
            a->written_ = t.position();
        }
    }
}

// ---- NavAgent ----

void NavAgent::visitFields(FieldVisitor& v) {
    v("speed", speed);
    v("angularSpeed", angularSpeed);
    v("acceleration", acceleration);
    v("radius", radius);
    v("height", height);
    v("stoppingDistance", stoppingDistance);
}

void NavAgent::onAttach() {
    nav_ = &scene().navigation();
    nav_->addAgent(*this);
}

void NavAgent::onActiveChanged(bool activeAndEnabled) {
    if (!activeAndEnabled && nav_) nav_->leaveCrowd(*this);
}

void NavAgent::onDestroy() {
    if (nav_) nav_->removeAgent(*this);
    nav_ = nullptr;
}

NavAgent::~NavAgent() {
    if (nav_) nav_->removeAgent(*this);
}

bool NavAgent::setDestination(const Vec3& target) {
    if (!nav_) return false;
    Navigation::Impl& m = *nav_->impl_;
    Vec3 snapped;
    if (!nav_->nearestPoint(target, snapped)) return false;
    destination_ = snapped;
    wantsTrip_ = true;
    tripStarted_ = false;
    arrived_ = false;
    route_.clear();
    if (slot_ >= 0) m.startTrip(*this);
    return true;
}

void NavAgent::stop() {
    if (nav_) {
        nav_->impl_->endTrip(*this, false);
    } else {
        wantsTrip_ = false;
        arrived_ = false;
        route_.clear();
    }
}

bool NavAgent::hasPath() const {
    const dtCrowdAgent* ag = nav_ ? nav_->impl_->agentOf(*this) : nullptr;
    return wantsTrip_ && ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavAgent::pathPending() const {
    if (!wantsTrip_) return false;
    const dtCrowdAgent* ag = nav_ ? nav_->impl_->agentOf(*this) : nullptr;
    if (!ag || !tripStarted_) return true;
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

float NavAgent::remainingDistance() const {
    return nav_ ? nav_->impl_->remaining(*this) : 0.0f;
}

Vec3 NavAgent::velocity() const {
    const dtCrowdAgent* ag = nav_ ? nav_->impl_->agentOf(*this) : nullptr;
    return ag ? Vec3(ag->vel[0], ag->vel[1], ag->vel[2]) : Vec3(0.0f);
}

bool NavAgent::isOnNavMesh() const {
    const dtCrowdAgent* ag = nav_ ? nav_->impl_->agentOf(*this) : nullptr;
    return ag && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

bool NavAgent::warp(const Vec3& position) {
    Navigation::Impl* m = nav_ ? nav_->impl_.get() : nullptr;
    if (!m || !m->mesh) {
        transform().setPosition(position);
        written_ = position;
        return false;
    }
    if (slot_ < 0) {
        Vec3 snapped = position;
        dtPolyRef ref = 0;
        float p[3];
        const bool ok = m->snap(position, true, ref, p);
        if (ok) snapped = m->toGround(p);
        transform().setPosition(snapped);
        written_ = snapped;
        return ok;
    }
    m->leave(*this);
    if (!m->join(*this, position)) return false;
    if (wantsTrip_) m->startTrip(*this);
    return true;
}

}  // namespace resort
