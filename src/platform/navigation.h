// Navigation on Recast/Detour: the scene's navigation mesh, built from NavSurface boxes, and the crowd
// that walks NavAgent characters over it. Positions in and out are ground positions (a character's feet).
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Scene;
class NavAgent;

// Mesh build settings; agentRadius and agentHeight shape the mesh (clearance from walls and obstacles),
// every NavAgent's own radius only spaces agents from each other.
struct NavSettings {
    float cellSize = 0.25f;
    float cellHeight = 0.2f;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float maxClimb = 0.4f;
    float maxSlopeDegrees = 45.0f;
};

// A box that is walkable ground or an obstacle cut out of the walkable area (grown by the agent radius).
// The box is `size` around `center`, in the object's own space: its position, rotation and scale apply.
class NavSurface : public Component {
  public:
    RESORT_COMPONENT(NavSurface)
    void visitFields(FieldVisitor& v) override;

    Vec3 size{1.0f, 1.0f, 1.0f};
    Vec3 center{0.0f};
    std::string kind = "walkable";  // "walkable" or "obstacle"

    bool isObstacle() const { return kind == "obstacle"; }
};

class Navigation {
  public:
    explicit Navigation(Scene& scene);
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;
    ~Navigation();

    // Builds the mesh from the active NavSurfaces; again later to rebuild (agents keep their trips).
    // Without any walkable surface the mesh stays unbuilt. Throws on a NavSurface with an unknown kind.
    void build();
    // Moves every enabled agent and writes its pose to its object.
    void update(float dt);

    bool isBuilt() const;
    // Nearest mesh point within a generous box around `p` (tens of metres); false when there is none.
    bool nearestPoint(const Vec3& p, Vec3& out) const;
    // Nearest mesh point no farther than `maxDistance` along each axis from `p`.
    bool samplePosition(const Vec3& p, float maxDistance, Vec3& out) const;
    // Length of the shortest walk between the mesh points nearest `from` and `to`; negative without one.
    float pathLength(const Vec3& from, const Vec3& to) const;

    const NavSettings& settings() const { return settings_; }
    // Takes effect at the next build.
    void setSettings(const NavSettings& s) { settings_ = s; }

    int polygonCount() const;
    // Agents in the crowd now, and how many it holds before it grows.
    int crowdAgentCount() const;
    int crowdCapacity() const;

    struct Impl;

  private:
    friend class NavAgent;
    void addAgent(NavAgent& a);
    void removeAgent(NavAgent& a);
    void leaveCrowd(NavAgent& a);

    Scene* scene_;
    NavSettings settings_;
    std::unique_ptr<Impl> impl_;
    std::vector<NavAgent*> agents_;  // every attached agent, in attach order
};

// A character walking on the navigation mesh. Disabling it (setEnabled(false) or deactivating its object)
// takes it out of the crowd and drops its trip; enabling puts it back where its object stands, snapped to
// the mesh. The tunables may change at any time.
class NavAgent : public Component {
  public:
    RESORT_COMPONENT(NavAgent)
    void visitFields(FieldVisitor& v) override;

    float speed = 3.5f;           // metres per second
    float angularSpeed = 360.0f;  // degrees per second of turning to face the motion; 0 turns at once
    float acceleration = 8.0f;    // metres per second squared, also used for braking at the destination
    float radius = 0.5f;          // keeps agents apart
    float height = 2.0f;
    float stoppingDistance = 0.0f;

    // Walks to the mesh point nearest `target`; false (and the trip unchanged) when no mesh point is near.
    // Set while the agent is disabled, the trip begins once it is enabled.
    bool setDestination(const Vec3& target);
    // The snapped destination of the current trip.
    const Vec3& destination() const { return destination_; }
    // Abandons the trip; the agent brakes and stands.
    void stop();
    // Pauses (true) or resumes (false) the current trip.
    void setStopped(bool stopped) { paused_ = stopped; }
    bool isStopped() const { return paused_; }

    bool hasPath() const;
    // A trip is asked for and its path is not computed yet.
    bool pathPending() const;
    // The last trip ended within stoppingDistance of its destination (or of the closest reachable point).
    bool hasArrived() const { return arrived_; }
    // Walking distance left on the current trip; 0 without one.
    float remainingDistance() const;
    Vec3 velocity() const;
    // Whether the agent is in the crowd, standing on the mesh.
    bool isOnNavMesh() const;
    // Moves the agent (snapped to the mesh) and its object at once; a trip under way goes on from there.
    bool warp(const Vec3& position);

    void onAttach() override;
    void onActiveChanged(bool activeAndEnabled) override;
    void onDestroy() override;
    ~NavAgent() override;

  private:
    friend class Navigation;
    friend struct Navigation::Impl;

    Navigation* nav_ = nullptr;
    int slot_ = -1;  // index in the crowd, -1 while outside it
    bool wantsTrip_ = false;
    bool tripStarted_ = false;  // the crowd has been given this trip
    bool arrived_ = false;
    bool paused_ = false;
    Vec3 destination_{0.0f};
    Vec3 written_{0.0f};  // the position last written to the object, to notice outside moves
    // The crowd's position after its last step and the ground position worked out from it.
    float navPos_[3] = {NAN, NAN, NAN};
    Vec3 ground_{0.0f};
    // Long trips: the whole polygon corridor, fed to the crowd a stretch at a time.
    std::vector<uint32_t> route_;
    size_t routeGoal_ = 0;  // the polygon of route_ the crowd walks to now
};

}  // namespace resort
