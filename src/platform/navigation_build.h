// Internal to the navigation backend: turns walkable and obstacle boxes into Detour navigation mesh data.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/navigation.h"

namespace resort::navbuild {

// A box in world space: its eight corners.
using Box = std::array<Vec3, 8>;

struct Input {
    std::vector<Box> walkable;
    std::vector<Box> obstacles;
};

struct Output {
    unsigned char* data = nullptr;  // Detour tile data, allocated with dtAlloc; the mesh takes ownership
    int size = 0;
    int polygons = 0;
};

// Corners of the box `size` around `center` under `world`, in a fixed order (x fastest, then y, then z).
Box boxCorners(const Mat4& world, const Vec3& center, const Vec3& size);

// Empty output when nothing is walkable; throws std::runtime_error when the library fails.
Output build(const Input& in, const NavSettings& s);

// Walkable surfaces are rasterised so that a surface on a multiple of the cell height lands exactly on a
// voxel top; the mesh then lies this far above the true ground (Recast keeps the top of the voxel).
float meshHeightOffset(const NavSettings& s);

}  // namespace resort::navbuild
