/*
 * Turns camera poses into screen projections and decides, once per frame, which pose the screen
 * shows. Virtual cameras and cameras add raw pointers to themselves to the scene's Cameras when
 * attached and take them out when destroyed. Cameras::update() first places the following virtual
 * cameras, then chooses the live one by priority and stamp, blends towards it and copies the
 * result into the cameras that follow it. CameraView holds a copy of one pose and lens, and its
 * conversions all share one aspect ratio and one half-angle tangent, so picking and drawing agree.
 */
#include "platform/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/input.h"
#include "platform/scene.h"

namespace resort {

RESORT_REGISTER_COMPONENT(VirtualCamera);
RESORT_REGISTER_COMPONENT(Camera);

namespace {

void visitLens(FieldVisitor& v, Lens& lens) {
    v("fieldOfView", lens.fieldOfView);
    v("orthographic", lens.orthographic);
    v("orthographicSize", lens.orthographicSize);
    v("nearClip", lens.nearClip);
    v("farClip", lens.farClip);
}

// Keeps the order of the remaining items, which mainCamera() relies on when it returns the first
// match. An item that is not in the list changes nothing.
template <class T>
void eraseOne(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

// ---- CameraView ----

CameraView::CameraView(const CameraPose& pose, Vec2 screenSize)
    : pose_(pose),
      screen_(screenSize),
      aspect_(screenSize.y > 0.0f ? screenSize.x / screenSize.y : 1.0f),
      tanHalfFov_(std::tan(glm::radians(std::clamp(pose.lens.fieldOfView, 0.01f, 179.0f)) * 0.5f)) {}

// Maps pixels to -1..1 with y turned upwards: on an 800 by 600 screen (0, 0) gives (-1, 1) and
// (400, 300) gives (0, 0). Both screen dimensions must be non-zero.
Vec2 CameraView::toNdc(Vec2 p) const {
    return Vec2(2.0f * p.x / screen_.x - 1.0f, 1.0f - 2.0f * p.y / screen_.y);
}

Ray CameraView::screenPointToRay(Vec2 screenPoint) const {
    const Vec2 n = toNdc(screenPoint);
    const float nearZ = pose_.lens.nearClip;
    Ray r;
    if (pose_.lens.orthographic) {
        const float h = pose_.lens.orthographicSize;
        r.origin = pose_.position + pose_.rotation * Vec3(n.x * h * aspect_, n.y * h, nearZ);
        r.direction = glm::normalize(pose_.rotation * Vec3(0, 0, 1));
    } else {
        // Left unnormalised with z = 1, so that scaling by nearZ lands exactly on the near plane.
        // With a 90 degree lens and aspect 2, the middle of the right edge gives (2, 0, 1).
        const Vec3 local(n.x * tanHalfFov_ * aspect_, n.y * tanHalfFov_, 1.0f);
        r.origin = pose_.position + pose_.rotation * (local * nearZ);
        r.direction = glm::normalize(pose_.rotation * local);
    }
    return r;
}

std::optional<Vec3> CameraView::screenToPlaneY(Vec2 screenPoint, float height) const {
    const Ray r = screenPointToRay(screenPoint);
    if (std::abs(r.direction.y) < 1e-6f) return std::nullopt;
    const float t = (height - r.origin.y) / r.direction.y;
    // Distance counts from the near plane, not from the camera. An origin at y = 10 with direction
    // y = -0.5 reaches height 0 at t = 20; a negative t lies behind the origin.
    if (t < 0.0f) return std::nullopt;
    return r.at(t);
}

Vec3 CameraView::screenToWorldPoint(Vec2 screenPoint, float depth) const {
    const Vec2 n = toNdc(screenPoint);
    Vec3 local;
    if (pose_.lens.orthographic) {
        const float h = pose_.lens.orthographicSize;
        local = Vec3(n.x * h * aspect_, n.y * h, depth);
    } else {
        // The spread grows with depth, so depth 0 yields the camera's own position for every
        // screen point.
        local = Vec3(n.x * tanHalfFov_ * aspect_ * depth, n.y * tanHalfFov_ * depth, depth);
    }
    return pose_.position + pose_.rotation * local;
}

Vec3 CameraView::worldToScreen(const Vec3& world) const {
    const Vec3 local = glm::inverse(pose_.rotation) * (world - pose_.position);
    Vec2 n;
    if (pose_.lens.orthographic) {
        const float h = pose_.lens.orthographicSize;
        n = Vec2(local.x / (h * aspect_), local.y / h);
    } else {
        // A point on the camera's plane has no screen position; keep it finite and far off screen.
        const float z = std::abs(local.z) < 1e-6f ? (local.z < 0.0f ? -1e-6f : 1e-6f) : local.z;
        // A negative z keeps its sign, so points behind the camera come out mirrored; check the
        // returned z before using x and y.
        n = Vec2(local.x / (z * tanHalfFov_ * aspect_), local.y / (z * tanHalfFov_));
    }
    return Vec3((n.x + 1.0f) * 0.5f * screen_.x, (1.0f - n.y) * 0.5f * screen_.y, local.z);
}

Mat4 CameraView::viewMatrix() const {
    const glm::mat3 r = glm::mat3_cast(glm::inverse(pose_.rotation));
    Mat4 v(1.0f);
    for (int c = 0; c < 3; ++c) {
        v[c][0] = r[c][0];
        v[c][1] = r[c][1];
        // Negating the third row turns +z forward into OpenGL's -z: a point 5 units ahead gets
        // view z = -5. The translation below has its z sign flipped for the same reason.
        v[c][2] = -r[c][2];
    }
    const Vec3 t = r * pose_.position;
    v[3] = Vec4(-t.x, -t.y, t.z, 1.0f);
    return v;
}

Mat4 CameraView::projectionMatrix() const {
    const Lens& l = pose_.lens;
    if (l.orthographic) {
        const float h = l.orthographicSize;
        return glm::ortho(-h * aspect_, h * aspect_, -h, h, l.nearClip, l.farClip);
    }
    // Rebuilt from the stored tangent so that the constructor's clamp on the field of view applies
    // here as well.
    return glm::perspective(2.0f * std::atan(tanHalfFov_), aspect_, l.nearClip, l.farClip);
}

float easeInOut(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

CameraPose mixPoses(const CameraPose& a, const CameraPose& b, float t) {
    CameraPose p;
    p.position = glm::mix(a.position, b.position, t);
    p.rotation = glm::normalize(glm::slerp(a.rotation, b.rotation, t));
    p.lens.fieldOfView = glm::mix(a.lens.fieldOfView, b.lens.fieldOfView, t);
    p.lens.orthographicSize = glm::mix(a.lens.orthographicSize, b.lens.orthographicSize, t);
    p.lens.nearClip = glm::mix(a.lens.nearClip, b.lens.nearClip, t);
    p.lens.farClip = glm::mix(a.lens.farClip, b.lens.farClip, t);
    // A flag has no halfway value, so the projection kind switches on the first mixed frame while
    // the sizes still move gradually.
    p.lens.orthographic = b.lens.orthographic;
    return p;
}

// ---- VirtualCamera ----

void VirtualCamera::visitFields(FieldVisitor& v) {
    // Visited directly and not through setPriority(), so a value written by the visitor takes no
    // new stamp.
    v("priority", priority_);
    visitLens(v, lens);
    v("follow", follow);
    v("followOffset", followOffset);
}

void VirtualCamera::applyFollow() {
    if (!follow) return;
    // A target at or under the camera itself would move with it and run away frame after frame.
    for (const Transform* t = &follow->transform(); t; t = t->parent())
        if (t == &transform()) return;
    transform().setPosition(follow->transform().position() + followOffset);
}

void VirtualCamera::setPriority(int priority) {
    // Compared before the assignment, since the old value decides whether this is a raise. Going
    // from 10 to 20 takes a new stamp; setting 20 again or going down to 5 keeps the old one.
    if (priority > priority_) stamp_ = scene().cameras().nextStamp();
    priority_ = priority;
}

CameraPose VirtualCamera::pose() const {
    return CameraPose{transform().position(), transform().rotation(), lens};
}

void VirtualCamera::onAttach() {
    Cameras& c = scene().cameras();
    c.virtual_.push_back(this);
    stamp_ = c.nextStamp();
}

void VirtualCamera::onActiveChanged(bool activeAndEnabled) {
    // Deactivation leaves the stamp alone, because choose() skips inactive cameras anyway.
    if (activeAndEnabled) stamp_ = scene().cameras().nextStamp();
}

void VirtualCamera::onDestroy() {
    eraseOne(scene().cameras().virtual_, this);
}

// ---- Camera ----

void Camera::visitFields(FieldVisitor& v) {
    visitLens(v, lens);
    v("followsVirtualCameras", followsVirtualCameras);
}

// The view is a snapshot: ask for a new one after the camera moves or the screen changes size.
CameraView Camera::view() const {
    return CameraView(CameraPose{transform().position(), transform().rotation(), lens},
                      engine().input().screenSize());
}

void Camera::onAttach() {
    scene().cameras().cameras_.push_back(this);
}
void Camera::onDestroy() {
    eraseOne(scene().cameras().cameras_, this);
}

// ---- Cameras ----

VirtualCamera* Cameras::choose() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : virtual_) {
        if (!v->isActiveAndEnabled()) continue;
        // Stamps come from one rising counter, so ties have a single winner. Among priority 10
        // stamp 3, priority 20 stamp 1 and priority 20 stamp 2, the last is chosen.
        if (!best || v->priority_ > best->priority_ ||
            (v->priority_ == best->priority_ && v->stamp_ > best->stamp_))
            best = v;
    }
    return best;
}

void Cameras::update(float dt) {
    // Placed first, so that the blend's source and target are both this frame's poses.
    for (VirtualCamera* v : virtual_)
        if (v->isActiveAndEnabled()) v->applyFollow();
    VirtualCamera* best = choose();
    if (best != live_.get()) {
        if (best && hasOutput_ && blendTime > 0.0f) {
            // From a settled output the blend keeps tracking the old camera. Mid-blend the output
            // matches no single camera, so it is frozen as the source to avoid a visible jump.
            if (!blending_ && live_) {
                blendFromCamera_ = live_;
                blendFrom_ = live_->pose();
            } else {
                blendFromCamera_.reset();
                blendFrom_ = output_;
            }
            blending_ = true;
            blendElapsed_ = 0.0f;
        } else {
            blending_ = false;
        }
        live_ = best;
    }
    // Returning here leaves output_ and the following cameras at their last pose.
    if (!live_) {
        blending_ = false;
        return;
    }
    const CameraPose target = live_->pose();
    if (blending_) {
        blendElapsed_ += dt;
        // Once the source camera is gone, blendFrom_ keeps the last pose read from it.
        if (blendFromCamera_) blendFrom_ = blendFromCamera_->pose();
        // Tested before the division, so setting blendTime to 0 during a blend finishes it instead
        // of dividing by zero. With blendTime 1 and a first dt of 0.25, the eased weight is
        // 0.15625.
        if (blendElapsed_ >= blendTime) {
            blending_ = false;
            output_ = target;
        } else {
            output_ = mixPoses(blendFrom_, target, easeInOut(blendElapsed_ / blendTime));
        }
    } else {
        output_ = target;
    }
    hasOutput_ = true;
    for (Camera* c : cameras_) {
        if (!c->followsVirtualCameras || !c->isActiveAndEnabled()) continue;
        c->transform().setPositionAndRotation(output_.position, output_.rotation);
        c->lens = output_.lens;
    }
}

float Cameras::blendProgress() const {
    // Reports elapsed time, not the eased weight used for the pose.
    if (!blending_ || blendTime <= 0.0f) return 1.0f;
    return std::clamp(blendElapsed_ / blendTime, 0.0f, 1.0f);
}

CameraView Cameras::view() const {
    return CameraView(output_, scene_->engine().input().screenSize());
}

Camera* Cameras::mainCamera() const {
    for (Camera* c : cameras_)
        if (c->followsVirtualCameras && c->isActiveAndEnabled()) return c;
    return nullptr;
}

}  // namespace resort
