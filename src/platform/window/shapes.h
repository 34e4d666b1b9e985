// The procedural art kit: low-poly meshes made in code, each split into parts that take one material
// slot each. The primitives match the engine's sizes (box 1x1x1, cylinder and capsule 1 across and 2
// tall, sphere 1 across, plane 10x10 facing +y); the shaped meshes are the resort's furniture pieces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace resort::gfx {

// A mesh and where each of its parts ends in the index list (a part per material slot).
struct Shape {
    MeshData mesh;
    std::vector<uint32_t> partEnds;
    bool castsShadow = true;
    float radius = 1.0f;  // bounding sphere about the origin, for culling
    // The radius of its round outline (around its axis, and of its caps), for choosing how many sides
    // it needs on screen; 0 for a shape that is not round.
    float roundRadius = 0.0f;
};

// Every mesh name the renderer knows, primitives first.
const std::vector<std::string>& shapeNames();
// The shape of that name; empty mesh for an unknown name.
Shape makeShape(std::string_view name);
// A coarser outline of that shape for drawing its shadow, with the same parts; an empty mesh when the
// shape has none (its own mesh is drawn).
Shape makeShadowShape(std::string_view name);
// The shape with fewer sides, for where it is small on screen; the same parts, and an empty mesh for the
// same names as makeShadowShape.
Shape makeSmallShape(std::string_view name);

// Registers the shaped meshes (the ones with blend shapes especially) with the engine's mesh registry,
// so SkinnedMeshRenderer can find their blend shapes by name. Names already registered are kept.
void registerShapedMeshes();

}  // namespace resort::gfx
