// Cameras: prioritised virtual cameras blended into one output pose, the Camera component that shows
// it, and the projection between screen points and the world.
//
// Camera frame: a camera looks along its transform's forward (+z), with its right (+x) to the screen's
// right and its up (+y) to the screen's top. Screen points are pixels from the top-left corner, y down.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Scene;

struct Lens {
    float fieldOfView = 60.0f;  // vertical, degrees (perspective)
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view's height in world units (orthographic)
    float nearClip = 0.3f;
    float farClip = 1000.0f;
};

struct CameraPose {
    Vec3 position{0.0f};
    Quat rotation{kIdentityRotation};
    Lens lens;
};

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    Vec3 at(float distance) const { return origin + direction * distance; }
};

// Projection of one pose and lens onto a screen of a given size; a plain value, cheap to make.
class CameraView {
  public:
    CameraView(const CameraPose& pose, Vec2 screenSize);

    const CameraPose& pose() const { return pose_; }
    Vec2 screenSize() const { return screen_; }

    // The ray through a screen point, starting on the near plane.
    Ray screenPointToRay(Vec2 screenPoint) const;
    // Where that ray meets the horizontal plane y = height; empty when the ray runs parallel to the plane
    // or the plane lies behind the camera.
    std::optional<Vec3> screenToPlaneY(Vec2 screenPoint, float height) const;
    // The world point under a screen point at `depth` along the camera's forward from its position (depth
    // 0 with an orthographic lens is the point on the camera's own plane).
    Vec3 screenToWorldPoint(Vec2 screenPoint, float depth = 0.0f) const;
    // Screen x and y in pixels; z is the depth along the camera's forward (negative: behind the camera).
    Vec3 worldToScreen(const Vec3& world) const;

    // For an OpenGL renderer: view space looks down -z. The camera frame above is mirrored relative to
    // OpenGL's, so these matrices flip the winding of front faces (render with glFrontFace(GL_CW)).
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;

  private:
    Vec2 toNdc(Vec2 screenPoint) const;
    CameraPose pose_;
    Vec2 screen_;
    float aspect_;
    float tanHalfFov_;
};

// Eases in and out (smoothstep): 0 at 0, 0.5 at 0.5, 1 at 1.
float easeInOut(float t);
// Pose part way from a to b; position and lens linearly, rotation by the shorter arc; the orthographic
// flag is b's.
CameraPose mixPoses(const CameraPose& a, const CameraPose& b, float t);

// A candidate view. The live one is the enabled virtual camera, active in the hierarchy, with the highest
// priority; between equal priorities the one most recently activated or raised wins.
//
// With a follow target, an enabled and active virtual camera is placed at the target's world position
// plus followOffset (world space) every frame, before the live one is chosen; its rotation stays as set.
class VirtualCamera : public Component {
  public:
    RESORT_COMPONENT(VirtualCamera)

    int priority() const { return priority_; }
    // A raise (a value above the current one) also makes this camera the newest among its equals.
    void setPriority(int priority);

    Lens lens;
    ObjectRef follow;
    Vec3 followOffset{0.0f};

    // Pose of this camera's object with its lens.
    CameraPose pose() const;
    // Moves to the follow target plus the offset; nothing without a living target, or with one at or
    // under this camera's own object.
    void applyFollow();

    void visitFields(FieldVisitor& v) override;
    void onAttach() override;
    void onActiveChanged(bool activeAndEnabled) override;
    void onDestroy() override;

  private:
    friend class Cameras;
    int priority_ = 10;
    uint64_t stamp_ = 0;
};

// A camera that renders and converts pointer positions. With followsVirtualCameras set (the default) the
// cameras service moves it to the blended output pose and lens every frame; otherwise it keeps its own
// transform and lens (a fixed orthographic camera for steering, say).
class Camera : public Component {
  public:
    RESORT_COMPONENT(Camera)

    Lens lens;
    bool followsVirtualCameras = true;

    // This camera's projection on the engine's screen.
    CameraView view() const;
    Ray screenPointToRay(Vec2 screenPoint) const { return view().screenPointToRay(screenPoint); }
    std::optional<Vec3> screenToPlaneY(Vec2 screenPoint, float height) const {
        return view().screenToPlaneY(screenPoint, height);
    }
    Vec3 screenToWorldPoint(Vec2 screenPoint, float depth = 0.0f) const {
        return view().screenToWorldPoint(screenPoint, depth);
    }
    Vec3 worldToScreen(const Vec3& world) const { return view().worldToScreen(world); }

    void visitFields(FieldVisitor& v) override;
    void onAttach() override;
    void onDestroy() override;
};

// Per-scene cameras service: picks the live virtual camera each frame and blends on a switch.
class Cameras {
  public:
    explicit Cameras(Scene& scene) : scene_(&scene) {}
    Cameras(const Cameras&) = delete;
    Cameras& operator=(const Cameras&) = delete;

    // Seconds a switch between live cameras takes; 0 cuts.
    float blendTime = 1.0f;

    // Frame step 7. The first live camera is cut to; a later switch blends from wherever the output is
    // (mid-blend included) to the new camera, easing in and out; the frame that notices the switch counts
    // as the blend's first dt, and the blend ends exactly on the new camera's pose. While the new camera
    // moves the blend follows it. With no candidate the output stays where it was.
    void update(float dt);

    VirtualCamera* liveCamera() const { return live_.get(); }
    bool isBlending() const { return blending_; }
    // 0..1 through the current blend (1 when not blending).
    float blendProgress() const;
    const CameraPose& output() const { return output_; }
    // The output on the engine's screen.
    CameraView view() const;
    // The first active Camera that follows the output (what the renderer draws through); null if none.
    Camera* mainCamera() const;

    const std::vector<VirtualCamera*>& virtualCameras() const { return virtual_; }

  private:
    friend class VirtualCamera;
    friend class Camera;
    VirtualCamera* choose() const;
    uint64_t nextStamp() { return ++stamp_; }

    Scene* scene_;
    std::vector<VirtualCamera*> virtual_;
    std::vector<Camera*> cameras_;
    uint64_t stamp_ = 0;
    Ref<VirtualCamera> live_;
    bool hasOutput_ = false;
    CameraPose output_;
    bool blending_ = false;
    float blendElapsed_ = 0.0f;
    Ref<VirtualCamera> blendFromCamera_;  // followed while it lives; otherwise the frozen pose below
    CameraPose blendFrom_;
};

}  // namespace resort
