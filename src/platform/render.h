// What the renderer draws: materials (named colours and texture maps), mesh renderers with their own
// material copies, procedural meshes as data (with blend shapes for skinned meshes), and particle effects.
// The headless build keeps all of it as readable state.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

// A texture map slot: which texture, and its offset and tiling (scale).
struct TextureMap {
    std::string texture;
    Vec2 offset{0.0f};
    Vec2 scale{1.0f};
};

// Surface values by property name ("_BaseColor", "_BaseMap", "_BumpMap"). A plain value: copying a
// material copies every value, so two objects never share one.
class Material {
  public:
    static constexpr const char* kBaseColor = "_BaseColor";
    static constexpr const char* kBaseMap = "_BaseMap";
    static constexpr const char* kBumpMap = "_BumpMap";

    Material() = default;
    explicit Material(Color baseColor) { setColor(kBaseColor, baseColor); }

    std::string name;

    // Unset colours read white.
    Color color(std::string_view property = kBaseColor) const;
    void setColor(std::string_view property, Color c);
    void setColor(Color c) { setColor(kBaseColor, c); }
    bool hasColor(std::string_view property) const;

    // Unset maps read as no texture, offset (0, 0), scale (1, 1).
    const TextureMap& textureMap(std::string_view property = kBaseMap) const;
    TextureMap& mutableTextureMap(std::string_view property);
    void setTexture(std::string_view property, std::string texture) {
        mutableTextureMap(property).texture = std::move(texture);
    }
    std::string_view texture(std::string_view property = kBaseMap) const {
        return textureMap(property).texture;
    }
    void setTextureOffset(std::string_view property, Vec2 offset) {
        mutableTextureMap(property).offset = offset;
    }
    Vec2 textureOffset(std::string_view property = kBaseMap) const { return textureMap(property).offset; }
    void setTextureScale(std::string_view property, Vec2 scale) { mutableTextureMap(property).scale = scale; }
    Vec2 textureScale(std::string_view property = kBaseMap) const { return textureMap(property).scale; }

    const std::vector<std::pair<std::string, Color>>& colors() const { return colors_; }
    const std::vector<std::pair<std::string, TextureMap>>& textureMaps() const { return maps_; }

    bool operator==(const Material& other) const;

  private:
    std::vector<std::pair<std::string, Color>> colors_;
    std::vector<std::pair<std::string, TextureMap>> maps_;
};

// Triangles with per-vertex normals and texture coordinates; blend shapes move vertices by weight/100.
struct MeshData {
    struct BlendShape {
        std::string name;
        std::vector<Vec3> deltas;  // one per vertex, at weight 100
    };
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;
    std::vector<BlendShape> blendShapes;

    // Positions with these blend-shape weights (0..100 each) applied.
    std::vector<Vec3> blended(const std::vector<float>& weights) const;
};

enum class MeshKind { Box, Cylinder, Sphere, Capsule, Plane, Shaped };

// Unit primitives centred on the origin: box 1x1x1, cylinder and capsule 1 across and 2 tall (y), sphere 1
// across, plane 10x10 facing +y.
MeshData makeBox();
MeshData makeCylinder(int segments = 24);
MeshData makeSphere(int segments = 24, int rings = 12);
MeshData makeCapsule(int segments = 24, int rings = 12);
MeshData makePlane();

// Named shaped meshes (the parasol canopy...), defined by the game at start-up.
void registerShapedMesh(std::string name, MeshData mesh);
// Null when no mesh of that name is registered.
std::shared_ptr<const MeshData> findShapedMesh(std::string_view name);

// Draws a mesh with one material per slot (per submesh).
class MeshRenderer : public Component {
  public:
    RESORT_COMPONENT(MeshRenderer)

    // "box", "cylinder", "sphere", "capsule", "plane", or the name of a shaped mesh.
    std::string mesh = "box";
    MeshKind meshKind() const;
    // The geometry to draw: a primitive, a registered shaped mesh, or null for an unknown name.
    std::shared_ptr<const MeshData> meshData() const;

    // The object's own materials, one per slot.
    std::vector<Material>& materials() { return materials_; }
    const std::vector<Material>& materials() const { return materials_; }
    size_t materialCount() const { return materials_.size(); }
    // Slot i; the slots grow to reach i.
    Material& material(size_t slot = 0);
    // Null past the last slot.
    const Material* findMaterial(size_t slot = 0) const {
        return slot < materials_.size() ? &materials_[slot] : nullptr;
    }
    // Puts a copy of `m` into slot i (the slots grow to reach it).
    void setMaterial(size_t slot, const Material& m) { material(slot) = m; }

    // Scene fields per slot: "colors" (_BaseColor), "textures" (_BaseMap texture), "baseMapST" (_BaseMap
    // tiling in x, y and offset in z, w). The longest list sets the slot count.
    void visitFields(FieldVisitor& v) override;

  private:
    std::vector<Material> materials_{Material()};
};

// A mesh renderer whose mesh has blend shapes.
class SkinnedMeshRenderer : public MeshRenderer {
  public:
    RESORT_COMPONENT(SkinnedMeshRenderer)

    // The mesh's blend shapes; without registered mesh data, as many as the scene gave weights for.
    int blendShapeCount() const;
    // -1 when the mesh has no shape of that name.
    int blendShapeIndex(std::string_view name) const;
    // 0 for an index out of range.
    float blendShapeWeight(int index) const;
    // Ignored (false) for an index out of range.
    bool setBlendShapeWeight(int index, float weight);

    const std::vector<float>& blendShapeWeights() const { return weights_; }

    void visitFields(FieldVisitor& v) override;

  private:
    std::vector<float> weights_;
};

// A directional light: it shines along its object's forward (+z). The window build lights the scene
// with the first one it finds (a fixed sun when there is none); the headless build only keeps it.
class Light : public Component {
  public:
    RESORT_COMPONENT(Light)

    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;

    // Unit vector from the lit scene towards the light.
    Vec3 towardsLight() const;

    void visitFields(FieldVisitor& v) override;
};

// A particle effect; the headless build keeps only whether it plays. Without `loop` it stops by itself
// `duration` seconds of game time after it started.
class ParticleEffect : public Behaviour {
  public:
    RESORT_COMPONENT(ParticleEffect)

    float duration = 1.0f;
    bool loop = false;
    // Plays when the object starts and each time it becomes active again (the usual way to show an
    // effect: activate its object).
    bool playOnAwake = true;

    void play();
    void stop();
    bool isPlaying() const;
    int playCount() const { return plays_; }
    // Game time of the last play.
    double startedAt() const { return startedAt_; }

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void onActiveChanged(bool activeAndEnabled) override;

  private:
    bool playing_ = false;
    bool awoken_ = false;
    double startedAt_ = 0.0;
    int plays_ = 0;
};

}  // namespace resort
