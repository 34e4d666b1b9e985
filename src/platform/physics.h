// Physics on Bullet: rigid bodies, box/sphere/capsule colliders, trigger volumes with zone events, ray
// casts and overlap queries.
//
// Zone events, as game code sees them:
// - Every overlapping pair of colliders where at least one is a trigger produces events, per collider
//   pair (an object with two colliders inside one zone gets two sets). Pairs on the same object, or
//   sharing the same Rigidbody object, produce none.
// - Both objects of a pair get them: every started, enabled Behaviour of an active object, with the
//   other collider as argument.
// - Per fixed step: exits first, then enters, then stays. Stay is delivered on EVERY step of overlap,
//   including the step of the enter (right after it), so N steps inside a zone are N stays. Within each
//   kind the order is the order in which the pairs began overlapping (ties by collider creation).
// - Overlap is exact (shapes touch or intersect), tested after the step on the moved poses.
// - A collider that leaves the world while overlapping (its object deactivated or destroyed, or the
//   collider disabled) ends its pairs with an exit to whoever got the enter and is still active. Game
//   code keeps "I am in this zone" state and resets it on exit; an exit that never came would leave that
//   state stuck (a menu that never reopens, a camera that never switches back). The exit comes at the
//   end of the current physics step if the change happened inside a zone event, else at the end of the
//   frame; a destroyed `other` is still readable there (name, tag), but is already destroyed().
// - A new collider joins the world at the first fixed step after every behaviour on its object has
//   started, so no zone event reaches a behaviour before its start.
// - The scene file's colliders that join the world as the scene starts (up to the first step after the
//   scene's first start hooks) and have not changed since (not moved, their centre or shape not
//   changed, never left the world) make no events with each other: they cannot start or stop touching,
//   and the scenery's zones would otherwise hear of every wall and floor they touch on every step. Once
//   either changes, their pair counts like any other from that step on. A collider that joins later
//   (made at run time, or its object activated or collider enabled only later), or is carried by a
//   Rigidbody, always counts as changing, so one that appears over a still one gets its enter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Scene;
class Collider;

// Makes its object's colliders a simulated body. Dynamic bodies move under gravity and contacts and
// write their pose to the transform after each step; setting the transform teleports them (velocity
// kept). Kinematic bodies follow their transform and push dynamic bodies. The body's shape is the first
// enabled, non-trigger collider on the same object; other colliders of the object follow the transform.
class Rigidbody : public Component {
  public:
    RESORT_COMPONENT(Rigidbody)

    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    float drag = 0.0f;            // linear damping, 0..1
    bool freezeRotation = false;  // all three axes
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;

    // World velocity after the last step (or the one just set).
    Vec3 velocity() const { return velocity_; }
    void setVelocity(const Vec3& v);
    // Applied over the next fixed step, then cleared.
    void addForce(const Vec3& force);

    void visitFields(FieldVisitor& v) override;
    void onAttach() override;
    void onActiveChanged(bool activeAndEnabled) override;
    void onDestroy() override;

  private:
    friend class Physics;
    Vec3 velocity_{0.0f};
    Vec3 force_{0.0f};
    bool velocitySet_ = false;
};

// Base of the shaped colliders. Fields may change at any time; the body follows at the next step.
class Collider : public Component {
  public:
    enum class Shape : uint8_t { Box, Sphere, Capsule };

    bool isTrigger = false;
    Vec3 center{0.0f};  // in the object's local space

    Shape shape() const { return shape_; }
    Rigidbody* attachedRigidbody() const { return gameObject().getComponent<Rigidbody>(); }

    void visitFields(FieldVisitor& v) override;
    void onAttach() override;
    void onActiveChanged(bool activeAndEnabled) override;
    void onDestroy() override;
    ~Collider() override;

  protected:
    explicit Collider(Shape shape) : shape_(shape) {}

  private:
    friend class Physics;
    Shape shape_;
    int32_t slot_ = -1;
};

class BoxCollider : public Collider {
  public:
    RESORT_COMPONENT(BoxCollider)
    BoxCollider() : Collider(Shape::Box) {}
    Vec3 size{1.0f};
    void visitFields(FieldVisitor& v) override;
};

class SphereCollider : public Collider {
  public:
    RESORT_COMPONENT(SphereCollider)
    SphereCollider() : Collider(Shape::Sphere) {}
    float radius = 0.5f;
    void visitFields(FieldVisitor& v) override;
};

// Height is the full length including both caps; shorter than 2 × radius makes a sphere.
class CapsuleCollider : public Collider {
  public:
    RESORT_COMPONENT(CapsuleCollider)
    CapsuleCollider() : Collider(Shape::Capsule) {}
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // axis of the height: 0 x, 1 y, 2 z
    void visitFields(FieldVisitor& v) override;
};

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    GameObject* gameObject() const { return collider ? &collider->gameObject() : nullptr; }
};

class Physics {
  public:
    explicit Physics(Scene& scene);
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;
    ~Physics();

    // One fixed step: moves the world, then delivers zone enter, stay and exit events.
    void fixedStep(float dt);
    // The two halves of a fixed step, called in pairs: the world moves and the overlaps are found, then
    // the zone events go out.
    void simulate(float dt);
    void deliverZoneEvents();

    // Queries see every active, enabled collider where and as it is now, including those that have not
    // joined the simulation yet; they never change the simulated world (joining stays with the step).
    // Nearest hit along the ray within maxDistance; triggers are skipped unless asked for.
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                 bool includeTriggers = false);
    // Colliders touching the sphere, in creation order.
    void overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                       bool includeTriggers = false);

    Vec3 gravity() const;
    void setGravity(const Vec3& g);
    // Colliders currently in the simulated world.
    size_t colliderCount() const;
    // Called once the scene file has been built: the colliders made so far are the scene's own.
    void sceneLoaded();
    // Called when the scene's first start hooks have run: the scene's colliders that join at the next
    // step are the last that start still.
    void sceneStarted();

    // Exits of pairs whose collider left. The engine calls this at the end of the frame, with the clock
    // showing a fixed step as for every zone event; the scene calls it again before destroyed objects are
    // released, so none is ever owed to freed memory.
    void deliverLostContacts();

  private:
    friend class Collider;
    friend class Rigidbody;
    struct Impl;
    void addCollider(Collider& c);
    void colliderActiveChanged(Collider& c, bool on);
    void removeCollider(Collider& c);
    void bodyChanged(GameObject& object);

    Scene* scene_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace resort
