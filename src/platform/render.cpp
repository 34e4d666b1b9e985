/*
 * Holds the drawable state of scene objects: materials as name-value lists, mesh geometry,
 * blend-shape weights, lights and particle effects. A renderer's mesh name picks either a
 * primitive built once and shared, or an entry in the table of registered meshes. The generators
 * add vertices and triangles and orient the triangles last, since that step reads positions and
 * normals. Field visitors work both ways: material values are copied into parallel lists, handed
 * over, and changes are written back. Whether an effect plays is worked out from the engine clock
 * when asked.
 */
#include "platform/render.h"

#include <cmath>
#include <map>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/scene.h"

namespace resort {

RESORT_REGISTER_COMPONENT(MeshRenderer);
RESORT_REGISTER_COMPONENT(SkinnedMeshRenderer);
RESORT_REGISTER_COMPONENT(ParticleEffect);
RESORT_REGISTER_COMPONENT(Light);

// ---- Material ----

Color Material::color(std::string_view property) const {
    for (const auto& [n, c] : colors_)
        if (n == property) return c;
    return Color(1.0f);
}

void Material::setColor(std::string_view property, Color c) {
    for (auto& [n, value] : colors_)
        if (n == property) {
            value = c;
            return;
        }
    // Reached only when the name is new, so each name has one entry, which operator== relies on.
    colors_.emplace_back(std::string(property), c);
}

bool Material::hasColor(std::string_view property) const {
    for (const auto& entry : colors_)
        if (entry.first == property) return true;
    return false;
}

const TextureMap& Material::textureMap(std::string_view property) const {
    static const TextureMap kNone;
    for (const auto& [n, m] : maps_)
        if (n == property) return m;
    return kNone;
}

TextureMap& Material::mutableTextureMap(std::string_view property) {
    for (auto& [n, m] : maps_)
        if (n == property) return m;
    // Appending can reallocate maps_, so a reference from an earlier call must not be kept across
    // a call with a new name.
    maps_.emplace_back(std::string(property), TextureMap{});
    return maps_.back().second;
}

bool Material::operator==(const Material& other) const {
    if (name != other.name || colors_.size() != other.colors_.size() || maps_.size() != other.maps_.size())
        return false;
    // Names are unique and the counts match, so checking one side is enough, whatever order the
    // colours were set in. hasColor() comes first because color() reads white for a missing name,
    // which would equal a stored white.
    for (const auto& [n, c] : colors_)
        if (!other.hasColor(n) || other.color(n) != c) return false;
    for (const auto& [n, m] : maps_) {
        const TextureMap& o = other.textureMap(n);
        if (o.texture != m.texture || o.offset != m.offset || o.scale != m.scale) return false;
    }
    return true;
}

// ---- meshes ----

std::vector<Vec3> MeshData::blended(const std::vector<float>& weights) const {
    std::vector<Vec3> out = positions;
    for (size_t s = 0; s < blendShapes.size() && s < weights.size(); ++s) {
        // Weight 100 is the full delta: a delta of 0.2 at weight 50 moves the vertex 0.1. Weights
        // are not clamped, so 150 moves it 0.3, and shapes past the end of the weights list add
        // nothing.
        const float w = weights[s] / 100.0f;
        if (w == 0.0f) continue;
        const auto& d = blendShapes[s].deltas;
        for (size_t i = 0; i < out.size() && i < d.size(); ++i) out[i] += d[i] * w;
    }
    return out;
}

namespace {

constexpr float kPi = 3.14159265358979f;

uint32_t addVertex(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return static_cast<uint32_t>(m.positions.size() - 1);
}

// Front faces wind clockwise as seen from outside (the camera frame is left-handed); rather than get
// every generator's order right by hand, each triangle is turned to agree with its vertex normals.
void orientToNormals(MeshData& m) {
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        // The cross product must point the same way as the summed normals; swapping the last two
        // corners reverses it without moving vertices. Every indexed vertex therefore needs its
        // normal in place before this runs.
        const Vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        if (glm::dot(face, m.normals[a] + m.normals[b] + m.normals[c]) < 0.0f)
            std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
}

void addQuad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// Rings of a lat-long surface joined into quads; each ring has segments + 1 vertices (a seam for uvs).
void joinRings(MeshData& m, uint32_t first, int rings, int segments) {
    const uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // With 24 segments the stride is 25, so ring 1, segment 2 of a surface starting at 0
            // joins vertices 27, 28, 53 and 52.
            const uint32_t a = first + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
            addQuad(m, a, a + 1, a + 1 + stride, a + stride);
        }
}

// Drops the triangles that a pole collapses to a point (zero area).
void dropDegenerate(MeshData& m) {
    std::vector<uint32_t> kept;
    kept.reserve(m.indices.size());
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vec3& a = m.positions[m.indices[t]];
        const Vec3& b = m.positions[m.indices[t + 1]];
        const Vec3& c = m.positions[m.indices[t + 2]];
        // The length is twice the triangle's area. Only indices are dropped; the vertices stay, so
        // the remaining indices need no renumbering.
        if (glm::length(glm::cross(b - a, c - a)) > 1e-9f)
            kept.insert(kept.end(), {m.indices[t], m.indices[t + 1], m.indices[t + 2]});
    }
    m.indices.swap(kept);
}

MeshData latLong(int segments, int rings, float stretch) {
    MeshData m;
    segments = std::max(segments, 3);
    // An odd count is rounded up, 5 to 6, so that one ring lies on the equator, where a capsule is
    // split.
    rings = std::max(rings + (rings % 2), 2);
    // With a stretch the two hemispheres move apart, the equator ring doubled to form the band between.
    std::vector<std::pair<float, float>> ringAt;  // polar angle, height offset
    for (int r = 0; r <= rings; ++r) {
        const float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
        // For a capsule with 12 rings, r = 6 adds one ring at about y 0.5 and one at -0.5, giving
        // 14 rings in all; a sphere keeps 13. The poles end up at 0.5 + 0.5 = 1 and at -1.
        if (stretch > 0.0f && r == rings / 2) {
            ringAt.emplace_back(theta, stretch);
            ringAt.emplace_back(theta, -stretch);
        } else {
            ringAt.emplace_back(theta, r < rings / 2 ? stretch : -stretch);
        }
    }
    for (size_t r = 0; r < ringAt.size(); ++r) {
        const auto [theta, offset] = ringAt[r];
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            addVertex(m, n * 0.5f + Vec3(0, offset, 0), n,
                      Vec2(static_cast<float>(s) / static_cast<float>(segments),
                           1.0f - static_cast<float>(r) / static_cast<float>(ringAt.size() - 1)));
        }
    }
    joinRings(m, 0, static_cast<int>(ringAt.size()), segments);
    dropDegenerate(m);
    orientToNormals(m);
    return m;
}

}  // namespace

MeshData makeBox() {
    MeshData m;
    const Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    for (int a = 0; a < 3; ++a)
        for (float sign : {1.0f, -1.0f}) {
            const Vec3 n = axes[a] * sign;
            const Vec3 u = axes[(a + 1) % 3];
            const Vec3 v = axes[(a + 2) % 3];
            const Vec3 c = n * 0.5f;
            const uint32_t i0 = addVertex(m, c - u * 0.5f - v * 0.5f, n, Vec2(0, 0));
            const uint32_t i1 = addVertex(m, c + u * 0.5f - v * 0.5f, n, Vec2(1, 0));
            const uint32_t i2 = addVertex(m, c + u * 0.5f + v * 0.5f, n, Vec2(1, 1));
            const uint32_t i3 = addVertex(m, c - u * 0.5f + v * 0.5f, n, Vec2(0, 1));
            // For the +x face, u is y and v is z, and their cross product points along +x. The -x
            // face uses the same u and v, so its triangles start out reversed until
            // orientToNormals() swaps them.
            addQuad(m, i0, i1, i2, i3);
        }
    orientToNormals(m);
    return m;
}

MeshData makeCylinder(int segments) {
    MeshData m;
    segments = std::max(segments, 3);
    for (float y : {1.0f, -1.0f})
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const Vec3 n(std::cos(phi), 0.0f, std::sin(phi));
            addVertex(m, n * 0.5f + Vec3(0, y, 0), n,
                      Vec2(static_cast<float>(s) / static_cast<float>(segments), y > 0 ? 1.0f : 0.0f));
        }
    joinRings(m, 0, 2, segments);
    for (float y : {1.0f, -1.0f}) {
        const Vec3 n(0, y, 0);
        // The caps repeat the rim because their normals point up or down while the wall's point
        // outwards. With 24 segments that is 50 wall vertices and 26 for each cap, 102 in all.
        const uint32_t centre = addVertex(m, Vec3(0, y, 0), n, Vec2(0.5f));
        const uint32_t first = static_cast<uint32_t>(m.positions.size());
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            addVertex(m, Vec3(0.5f * std::cos(phi), y, 0.5f * std::sin(phi)), n,
                      Vec2(0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)));
        }
        for (int s = 0; s < segments; ++s)
            m.indices.insert(m.indices.end(), {centre, first + static_cast<uint32_t>(s),
                                               first + static_cast<uint32_t>(s) + 1});
    }
    orientToNormals(m);
    return m;
}

MeshData makeSphere(int segments, int rings) {
    return latLong(segments, rings, 0.0f);
}
MeshData makeCapsule(int segments, int rings) {
    return latLong(segments, rings, 0.5f);
}

MeshData makePlane() {
    MeshData m;
    const Vec3 n(0, 1, 0);
    const uint32_t a = addVertex(m, Vec3(-5, 0, -5), n, Vec2(0, 0));
    const uint32_t b = addVertex(m, Vec3(5, 0, -5), n, Vec2(1, 0));
    const uint32_t c = addVertex(m, Vec3(5, 0, 5), n, Vec2(1, 1));
    const uint32_t d = addVertex(m, Vec3(-5, 0, 5), n, Vec2(0, 1));
    // Taken in this order the triangles face -y, so orientToNormals() flips both to match the +y
    // normal.
    addQuad(m, a, b, c, d);
    orientToNormals(m);
    return m;
}

namespace {
std::map<std::string, std::shared_ptr<const MeshData>, std::less<>>& shapedMeshes() {
    static std::map<std::string, std::shared_ptr<const MeshData>, std::less<>> table;
    return table;
}
}  // namespace

void registerShapedMesh(std::string name, MeshData mesh) {
    // Assigning replaces a mesh of the same name, while callers still holding the old shared
    // pointer keep the old data.
    shapedMeshes()[std::move(name)] = std::make_shared<const MeshData>(std::move(mesh));
}

std::shared_ptr<const MeshData> findShapedMesh(std::string_view name) {
    const auto it = shapedMeshes().find(name);
    return it == shapedMeshes().end() ? nullptr : it->second;
}

// ---- MeshRenderer ----

MeshKind MeshRenderer::meshKind() const {
    // Primitive names are matched first, so a mesh registered under one of them, such as box, is
    // never the one meshData() returns.
    if (mesh == "box") return MeshKind::Box;
    if (mesh == "cylinder") return MeshKind::Cylinder;
    if (mesh == "sphere") return MeshKind::Sphere;
    if (mesh == "capsule") return MeshKind::Capsule;
    if (mesh == "plane") return MeshKind::Plane;
    return MeshKind::Shaped;
}

std::shared_ptr<const MeshData> MeshRenderer::meshData() const {
    // The first call builds all five primitives, whichever is asked for; later calls share them
    // across renderers, which is why the data is const.
    static const auto box = std::make_shared<const MeshData>(makeBox());
    static const auto cylinder = std::make_shared<const MeshData>(makeCylinder());
    static const auto sphere = std::make_shared<const MeshData>(makeSphere());
    static const auto capsule = std::make_shared<const MeshData>(makeCapsule());
    static const auto plane = std::make_shared<const MeshData>(makePlane());
    switch (meshKind()) {
        case MeshKind::Box:
            return box;
        case MeshKind::Cylinder:
            return cylinder;
        case MeshKind::Sphere:
            return sphere;
        case MeshKind::Capsule:
            return capsule;
        case MeshKind::Plane:
            return plane;
        case MeshKind::Shaped:
            break;
    }
    return findShapedMesh(mesh);
}

Material& MeshRenderer::material(size_t slot) {
    // Growing can reallocate the slots, so a reference returned earlier may dangle afterwards.
    if (slot >= materials_.size()) materials_.resize(slot + 1);
    return materials_[slot];
}

void MeshRenderer::visitFields(FieldVisitor& v) {
    v("mesh", mesh);
    std::vector<Vec4> colors;
    std::vector<std::string> textures;
    std::vector<Vec4> st;
    // Unset values are read as their defaults here. Writing those back would add entries to the
    // material, and operator== counts entries, hence the comparisons below.
    for (const Material& m : materials_) {
        colors.push_back(m.color());
        textures.emplace_back(m.texture());
        st.emplace_back(m.textureScale(), m.textureOffset());
    }
    v("colors", colors);
    v("textures", textures);
    v("baseMapST", st);
    // Only values that differ are written back, so a reading visitor leaves the materials as they were.
    for (size_t i = 0; i < colors.size(); ++i)
        if (i >= materials_.size() || material(i).color() != colors[i]) material(i).setColor(colors[i]);
    // If a visitor leaves three colours but one texture, the colour loop has already made three
    // slots and only slot 0 is compared here.
    for (size_t i = 0; i < textures.size(); ++i)
        if (i >= materials_.size() || material(i).texture() != textures[i])
            material(i).setTexture(Material::kBaseMap, textures[i]);
    for (size_t i = 0; i < st.size(); ++i) {
        const Vec2 scale(st[i].x, st[i].y);
        const Vec2 offset(st[i].z, st[i].w);
        if (i >= materials_.size() || material(i).textureScale() != scale ||
            material(i).textureOffset() != offset) {
            material(i).setTextureScale(Material::kBaseMap, scale);
            material(i).setTextureOffset(Material::kBaseMap, offset);
        }
    }
}

// ---- SkinnedMeshRenderer ----

int SkinnedMeshRenderer::blendShapeCount() const {
    if (const auto data = meshData()) return static_cast<int>(data->blendShapes.size());
    return static_cast<int>(weights_.size());
}

int SkinnedMeshRenderer::blendShapeIndex(std::string_view name) const {
    const auto data = meshData();
    if (!data) return -1;
    for (size_t i = 0; i < data->blendShapes.size(); ++i)
        if (data->blendShapes[i].name == name) return static_cast<int>(i);
    return -1;
}

float SkinnedMeshRenderer::blendShapeWeight(int index) const {
    // Both limits matter: weights_ may be shorter than the mesh's list of shapes, or longer if the
    // visitor supplied more.
    if (index < 0 || index >= blendShapeCount() || static_cast<size_t>(index) >= weights_.size()) return 0.0f;
    return weights_[static_cast<size_t>(index)];
}

bool SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
    if (index < 0 || index >= blendShapeCount()) return false;
    // With four shapes and no weights yet, setting index 2 to 80 stores 0, 0, 80; index 3 still
    // reads 0 through the getter.
    if (static_cast<size_t>(index) >= weights_.size()) weights_.resize(static_cast<size_t>(index) + 1, 0.0f);
    weights_[static_cast<size_t>(index)] = weight;
    return true;
}

void SkinnedMeshRenderer::visitFields(FieldVisitor& v) {
    MeshRenderer::visitFields(v);
    v("blendShapeWeights", weights_);
}

// ---- Light ----

Vec3 Light::towardsLight() const {
    // Forward is the direction the light travels, so a light aimed along (0, -1, 0) gives (0, 1,
    // 0).
    return -transform().forward();
}

void Light::visitFields(FieldVisitor& v) {
    v("color", color);
    v("intensity", intensity);
}

// ---- ParticleEffect ----

void ParticleEffect::visitFields(FieldVisitor& v) {
    v("duration", duration);
    v("loop", loop);
    v("playOnAwake", playOnAwake);
}

void ParticleEffect::play() {
    playing_ = true;
    startedAt_ = engine().time().time;
    ++plays_;
}

void ParticleEffect::stop() {
    playing_ = false;
}

bool ParticleEffect::isPlaying() const {
    // playing_ stays true when the duration runs out; the clock decides. With duration 1 started
    // at 10, this is true at 10.9 and false at 11. Turning loop on afterwards makes it true again
    // unless stop() was called.
    return playing_ && (loop || engine().time().time - startedAt_ < static_cast<double>(duration));
}

void ParticleEffect::start() {
    if (playOnAwake && !awoken_) play();
    awoken_ = true;
}

void ParticleEffect::onActiveChanged(bool activeAndEnabled) {
    if (!activeAndEnabled) {
        stop();
        return;
    }
    // Before start() has run, activation plays nothing and leaves the first play to start(), so
    // the effect is not counted twice.
    if (playOnAwake && awoken_) play();
}

}  // namespace resort
