// Vector, quaternion and colour types shared by the engine and the game.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace resort {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA, each channel 0..1.
using Color = glm::vec4;

inline constexpr Quat kIdentityRotation{1.0f, 0.0f, 0.0f, 0.0f};

// Euler angles in degrees, applied about z, then x, then y (the usual game-engine order).
Quat eulerDegrees(const Vec3& degrees);
Vec3 toEulerDegrees(const Quat& q);
// Rotation whose forward (+z) looks along `forward`, keeping `up` as close to +y as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Rotation of `degrees` about `axis`.
Quat angleAxis(float degrees, const Vec3& axis);
// The matrix that scales, then rotates, then moves: an object's pose relative to its parent. The scene
// graph and the renderer both build poses with it, so what is drawn is where the game thinks it is.
inline Mat4 poseMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vec4(position, 1.0f);
    return m;
}

}  // namespace resort
