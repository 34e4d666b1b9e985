// Internal to the navigation backend: turns walkable and obstacle boxes into Detour navigation mesh data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/navigation.h"

class dtNavMesh;

namespace resort::navbuild {

// Surfaces stay within this distance of the origin on every axis, so that cell and tile numbers fit
// their integers whatever a scene file's sizes.
constexpr float kMaxCoordinate = 10000.0f;

// Walkable polygons carry this flag; the crowd's and the queries' filters include only it.
constexpr unsigned short kWalkFlag = 1;

// A box in world space: its eight corners.
using Box = std::array<Vec3, 8>;

struct Input {
    std::vector<Box> walkable;
    std::vector<Box> obstacles;
};

struct Output {
    dtNavMesh* mesh = nullptr;  // owned by the caller (dtFreeNavMesh)
    int polygons = 0;
    int tiles = 0;
    Vec3 boundsMin{0.0f};
    Vec3 boundsMax{0.0f};
};

// Corners of the box `size` around `center` under `world`, in a fixed order (x fastest, then y, then z).
Box boxCorners(const Mat4& world, const Vec3& center, const Vec3& size);

// The true ground under walkable boxes: a mesh point's height is only known to a cell height, the
// boxes' top faces give it exactly.
class GroundHeights {
  public:
    void reset(const std::vector<Box>& walkable);
    // Height of the top face nearest in height to `y` over (x, z), or `y` when no top face is there
    // within `tolerance`.
    float refine(float x, float y, float z, float tolerance) const;

  private:
    struct Top {
        std::array<Vec3, 4> quad;  // convex, in order around the face
        Vec3 normal;
        Vec2 lo, hi;
    };
    static constexpr float kCell = 8.0f;
    static int64_t key(int cx, int cz) {
        return (static_cast<int64_t>(cx) << 32) ^ static_cast<uint32_t>(cz);
    }
    std::vector<Top> tops_;
    std::unordered_map<int64_t, std::vector<int>> grid_;
};

// A tiled mesh, so that build time grows with the area and no polygon outline gathers every obstacle
// of a wide open floor. No mesh when nothing is walkable; throws std::runtime_error when the library
// fails or the area is too large.
Output build(const Input& in, const NavSettings& s);

// The mesh lies this far above the ground it stands for, to within half a cell height: Recast keeps the
// top of the voxel a surface falls in, and the grid puts surfaces on multiples of the cell height in the
// middle of their voxel.
float meshHeightOffset(const NavSettings& s);

}  // namespace resort::navbuild
