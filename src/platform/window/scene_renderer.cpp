#include "platform/window/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/window/shapes.h"
#include "platform/window/textures.h"

namespace resort::gfx {

namespace {

// The vertex shaders' inputs are declared from the attribute tables (see attributeDeclarations).
const char* kVertex = R"(
uniform mat4 uViewProj;
uniform vec3 uSunDir;
uniform float uTime;
uniform mat4 uLight;
out vec2 vUv;
// What is the same at every vertex of an instance is flat: it costs the software renderer no
// interpolation, neither in each triangle's set-up nor at each pixel. The layer comes as the texture's
// layer, the water's sway and whether it is water.
flat out vec4 vColor;
out vec3 vWorld;
// Where the point falls in the shadow map (texture space, the comparison's bias included): an affine
// function of the world position, so interpolated it is exact, and the software renderer reads it at
// each pixel far more cheaply than it works it out there.
out vec3 vShadow;
out vec2 vLight;
flat out vec3 vLayer;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos + aDelta * iMisc.y, 1.0);
    // Cofactor matrix: transforms normals correctly under non-uniform scale.
    vec3 c0 = cross(m[1].xyz, m[2].xyz);
    mat3 cof = mat3(c0, cross(m[2].xyz, m[0].xyz), cross(m[0].xyz, m[1].xyz));
    vec3 n = normalize(cof * aNormal * sign(dot(m[0].xyz, c0)));
    // Lit per vertex: the art is faceted or small, and every value a pixel interpolates costs the
    // software renderer on the game's thread for each triangle it sets up.
    vLight = vec2(n.y * 0.5 + 0.5, clamp(dot(n, uSunDir) * 0.75 + 0.25, 0.0, 1.0));
    // Water drifts along v; the shift is the same over the instance, so it is added here, not per pixel.
    vUv = aUv * iST.xy + iST.zw + vec2(0.0, iMisc.z * uTime * 0.06);
    vColor = iColor;
    vWorld = w.xyz;
    vShadow = (uLight * w).xyz;
    vLayer = vec3(iMisc.x, iMisc.z * -0.16, iMisc.z);
    gl_Position = uViewProj * w;
}
)";

// The software renderer runs every line of this for every pixel, water or not, whatever the condition
// (flat or uniform), so what only water needs is multiplied by vLayer.z rather than put behind an `if`,
// and what is the same over an instance is worked out per vertex.
const char* kFragment = R"(
uniform mediump sampler2DArray uTex;
uniform highp sampler2DShadow uShadowMap;
uniform vec3 uSunReflect;
uniform vec3 uSunColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCamPos;
uniform vec3 uFog;
uniform vec2 uFogRange;
uniform float uTime;
uniform float uShadowLight;
// 1 while the interface painter draws with this program (see SceneRenderer::drawInterface).
uniform float uInterface;
in vec2 vUv;
flat in vec4 vColor;
in vec3 vWorld;
in vec3 vShadow;
in vec2 vLight;
flat in vec3 vLayer;
out vec4 outColor;
void main() {
    // The water's sway along u is a sine drawn with two parabolas (within 6% of its 0.04 reach, a tenth
    // of a texel); vLayer.y is its size, 0 on everything but water.
    float q = fract(vWorld.z * 0.0318310 + uTime * 0.0795775) * 2.0 - 1.0;
    vec4 t = texture(uTex, vec3(vUv.x + q * (1.0 - abs(q)) * vLayer.y, vUv.y, vLayer.x));
    // The texture's alpha says how much of the instance's colour tints it.
    vec3 base = t.rgb * ((vColor.rgb * 2.0 - 2.0) * t.a + 2.0);
    // The map's border is never drawn on, so whatever lies outside it reads as lit.
    float shade = texture(uShadowMap, vShadow);
    vec3 ambient = mix(uGround, uSky, vLight.x);
    vec3 c = base * (ambient + uSunColor * (vLight.y * mix(uShadowLight, 1.0, shade)));
    // Water lies flat, so the sun's reflection off it is the same everywhere (uSunReflect): the 40th
    // power of the cosine, from its square without a square root. Glints: cells hashed in integers.
    vec3 view = uCamPos - vWorld;
    float d2 = dot(view, view);
    float r = max(dot(uSunReflect, view), 0.0);
    float s2 = r * r / d2, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8, s32 = s16 * s16;
    uvec2 cell = uvec2(ivec2(floor(vWorld.xz * 3.0 + uTime * 0.7)));
    uint h = ((cell.x * 0x27d4eb2du) ^ (cell.y * 0x165667b1u)) * 0x2c1b3c6du;
    float glint = h < 0x11eb851eu ? shade : 0.0;
    c += uSunColor * ((s32 * s8 * 0.6 + glint * 0.12) * vLayer.z);
    // Fog over the squared distance, which the highlight has already worked out.
    float fog = clamp(d2 * uFogRange.x + uFogRange.y, 0.0, 1.0);
    // The interface: its colour as given, its alpha times the atlas's mask. A second program for it
    // would cost a software renderer some 100 ms to build at start-up.
    outColor = uInterface > 0.5 ? vec4(vColor.rgb, vColor.a * t.a) : vec4(mix(c, uFog, fog * fog), vColor.a);
}
)";

// The shadow pass has a program of its own although a second program costs the software renderer a
// compile at the first frame: drawn with the scene's, every caster's triangle would carry all of the
// scene's varyings through the driver's binning, and the peak memory grows by more than 15 MB.
const char* kShadowVertex = R"(
uniform mat4 uLight;
void main() {
    vec4 p = uLight * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos + aDelta * iMisc.y, 1.0));
    // Ground slabs cast no shadow: moved outside the clip volume, they cost no fill. A select, not a
    // branch: the software renderer's vertex stage takes a fifth longer to build with the branch.
    gl_Position = iMisc.w > 0.5 ? vec4(2.0, 2.0, 2.0, 1.0) : p;
}
)";

const char* kShadowFragment = R"(
void main() {}
)";

// Towards the sun, and its colour, when the scene has no Light.
const Vec3 kSunDir = glm::normalize(Vec3(-0.45f, 1.0f, -0.55f));
const Vec3 kSunColor(0.64f, 0.6f, 0.52f);
const Vec3 kSky(0.53f, 0.80f, 0.95f);
constexpr float kParticleCount = 18.0f;
// Below this radius on screen, in pixels, a round mesh is drawn with its coarse outline; below the
// second, with its small version. An eight-sided outline strays from the circle by three-quarters of a
// pixel at the first size, a twelve-sided one by two-thirds at the second: less than a pixel, which the
// edge's own smoothing on a phone's screen hides, and every triangle left out is one the software
// renderer does not set up on the game's thread.
constexpr float kRoughPixels = 10.0f;
constexpr float kSmallPixels = 20.0f;

float maxScale(const Mat4& m) {
    return std::sqrt(std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])),
                               glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

float hash01(uint32_t h) {
    h = (h ^ 61u) ^ (h >> 16);
    h *= 9u;
    h ^= h >> 4;
    h *= 0x27d4eb2du;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// The vertex and instance layouts, each declared once: the shaders' inputs and the attribute bindings are
// both made from these tables.
struct Attribute {
    const char* name;
    GLuint location;
    GLint floats;
    size_t offset;  // bytes into a vertex or an instance
};

constexpr Attribute kVertexAttributes[] = {
    {"aPos", 0, 3, offsetof(SceneRenderer::Vertex, position)},
    {"aNormal", 1, 3, offsetof(SceneRenderer::Vertex, normal)},
    {"aUv", 2, 2, offsetof(SceneRenderer::Vertex, uv)},
    {"aDelta", 3, 3, offsetof(SceneRenderer::Vertex, delta)},
};

constexpr Attribute kInstanceAttributes[] = {
    {"iM0", 4, 4, offsetof(SceneRenderer::Instance, model)},
    {"iM1", 5, 4, offsetof(SceneRenderer::Instance, model) + 4 * sizeof(float)},
    {"iM2", 6, 4, offsetof(SceneRenderer::Instance, model) + 8 * sizeof(float)},
    {"iM3", 7, 4, offsetof(SceneRenderer::Instance, model) + 12 * sizeof(float)},
    {"iColor", 8, 4, offsetof(SceneRenderer::Instance, color)},
    {"iST", 9, 4, offsetof(SceneRenderer::Instance, st)},
    {"iMisc", 10, 4, offsetof(SceneRenderer::Instance, misc)},
};

template <size_t N>
void declareAttributes(std::string& out, const Attribute (&table)[N]) {
    static const char* const kTypes[] = {"", "float", "vec2", "vec3", "vec4"};
    for (const Attribute& a : table)
        out += "layout(location = " + std::to_string(a.location) + ") in " + kTypes[a.floats] + " " + a.name +
               ";\n";
}

std::string attributeDeclarations() {
    std::string out;
    declareAttributes(out, kVertexAttributes);
    declareAttributes(out, kInstanceAttributes);
    return out;
}

template <size_t N>
void pointAttributes(const Attribute (&table)[N], GLsizei stride, GLintptr base) {
    for (const Attribute& a : table)
        glVertexAttribPointer(a.location, a.floats, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + static_cast<GLintptr>(a.offset)));
}

}  // namespace

SceneRenderer::SceneRenderer(std::vector<std::vector<uint8_t>> textures)
    : view_(CameraPose{}, Vec2(720.0f, 1280.0f)) {
    const std::string inputs = attributeDeclarations();
    program_ = buildProgram("scene", inputs + kVertex, kFragment);
    uViewProj_ = glGetUniformLocation(program_, "uViewProj");
    uLight_ = glGetUniformLocation(program_, "uLight");
    uTime_ = glGetUniformLocation(program_, "uTime");
    uSunDir_ = glGetUniformLocation(program_, "uSunDir");
    uSunReflect_ = glGetUniformLocation(program_, "uSunReflect");
    uSunColor_ = glGetUniformLocation(program_, "uSunColor");
    uSky_ = glGetUniformLocation(program_, "uSky");
    uGround_ = glGetUniformLocation(program_, "uGround");
    uCamPos_ = glGetUniformLocation(program_, "uCamPos");
    uFog_ = glGetUniformLocation(program_, "uFog");
    uFogRange_ = glGetUniformLocation(program_, "uFogRange");
    uTex_ = glGetUniformLocation(program_, "uTex");
    uShadowMap_ = glGetUniformLocation(program_, "uShadowMap");
    uShadowLight_ = glGetUniformLocation(program_, "uShadowLight");
    shadowProgram_ = buildProgram("shadow", inputs + kShadowVertex, kShadowFragment);
    uCasterLight_ = glGetUniformLocation(shadowProgram_, "uLight");

    // Textures: one array, one layer per procedural texture.
    const int layers = static_cast<int>(textureNames().size());
    glGenTextures(1, &textures_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
    // Mipmaps made here: the driver's own generation costs a shader compile at start-up.
    int levels = 1;
    while ((kTextureSize >> levels) > 0) ++levels;
    glTexStorage3D(GL_TEXTURE_2D_ARRAY, levels, GL_RGBA8, kTextureSize, kTextureSize, layers);
    for (int l = 0; l < layers; ++l) {
        std::vector<uint8_t> texels = static_cast<size_t>(l) < textures.size()
                                          ? std::move(textures[static_cast<size_t>(l)])
                                          : paintTexture(l);
        int size = kTextureSize;
        for (int level = 0; level < levels; ++level) {
            glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, l, size, size, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                            texels.data());
            if (size > 1) texels = halveTexels(texels, size, size, 4);
            size = std::max(1, size / 2);
        }
    }
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);

    // Shadow map: depth only, compared in the sampler (filtered, so edges come out soft). Sixteen bits
    // resolve millimetres over the light's box, far finer than the comparison's bias, and halve what the
    // still scenery's copy moves each frame.
    // Two of them, used in turn: the one a frame samples holds its moving casters until the raster threads
    // are done with it, while the other gets the still scenery's shadows back (see restoreNextShadowMap).
    const GLenum none = GL_NONE;
    for (int i = 0; i < 2; ++i) {
        glGenTextures(1, &shadowTex_[i]);
        glBindTexture(GL_TEXTURE_2D, shadowTex_[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo_[i]);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_[i], 0);
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && shadows) {
            std::fprintf(stderr, "renderer: no shadow framebuffer; drawing without shadows\n");
            shadows = false;
        }
    }
    glGenTextures(1, &stillShadowTex_);
    glBindTexture(GL_TEXTURE_2D, stillShadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &stillShadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, stillShadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, stillShadowTex_, 0);
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &stillShadowFbo_);
        stillShadowFbo_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenBuffers(1, &instanceVbo_);
    for (const std::string& name : shapeNames()) {
        const Shape s = makeShape(name);
        const int index = uploadMesh(name, s.mesh, s.partEnds, s.castsShadow, s.radius);
        // The kit's shapes are all closed or two-faced; a mesh the game registers may be neither.
        meshes_[static_cast<size_t>(index)].faced = true;
        meshes_[static_cast<size_t>(index)].roundRadius = s.roundRadius;
        const Shape rough = makeShadowShape(name);
        if (rough.mesh.indices.empty() || rough.partEnds.size() != s.partEnds.size()) continue;
        const int roughIndex = uploadMesh({}, rough.mesh, rough.partEnds, true, rough.radius);
        meshes_[static_cast<size_t>(roughIndex)].faced = true;
        meshes_[static_cast<size_t>(index)].roughMesh = roughIndex;
        const Shape small = makeSmallShape(name);
        if (small.mesh.indices.empty() || small.partEnds.size() != s.partEnds.size()) continue;
        const int smallIndex = uploadMesh({}, small.mesh, small.partEnds, true, small.radius);
        meshes_[static_cast<size_t>(smallIndex)].faced = true;
        meshes_[static_cast<size_t>(smallIndex)].roughMesh = roughIndex;
        meshes_[static_cast<size_t>(index)].smallMesh = smallIndex;
    }
    sphereMesh_ = meshByName_.at("sphere");
    for (const char* flat : {"plane", "disc"})
        meshes_[static_cast<size_t>(meshByName_.at(flat))].drawLast = true;
    setUpInterface();
    reportGlError("renderer set-up");
}

SceneRenderer::~SceneRenderer() {
    for (Mesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &interfaceVbo_);
    glDeleteFramebuffers(2, shadowFbo_);
    glDeleteTextures(2, shadowTex_);
    if (stillShadowFbo_) glDeleteFramebuffers(1, &stillShadowFbo_);
    glDeleteTextures(1, &stillShadowTex_);
    glDeleteTextures(1, &textures_);
    glDeleteProgram(program_);
    glDeleteProgram(shadowProgram_);
}

int SceneRenderer::uploadMesh(const std::string& name, const MeshData& mesh,
                              const std::vector<uint32_t>& partEnds, bool castsShadow, float radius) {
    Mesh m;
    m.name = name;
    m.castsShadow = castsShadow;
    m.radius = radius;
    const size_t n = mesh.positions.size();
    const std::vector<Vec3>* deltas = mesh.blendShapes.empty() ? nullptr : &mesh.blendShapes[0].deltas;
    std::vector<Vertex> vertices(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec3 p = mesh.positions[i];
        const Vec3 nn = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0, 1, 0);
        const Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0);
        const Vec3 d = deltas && i < deltas->size() ? (*deltas)[i] : Vec3(0);
        vertices[i] = Vertex{{p.x, p.y, p.z}, {nn.x, nn.y, nn.z}, {uv.x, uv.y}, {d.x, d.y, d.z}};
    }
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    for (const Attribute& a : kVertexAttributes) glEnableVertexAttribArray(a.location);
    pointAttributes(kVertexAttributes, sizeof(Vertex), 0);
    glGenBuffers(1, &m.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (const Attribute& a : kInstanceAttributes) {
        glEnableVertexAttribArray(a.location);
        glVertexAttribDivisor(a.location, 1);
    }
    glBindVertexArray(0);
    uint32_t first = 0;
    for (uint32_t end : partEnds) {
        if (m.parts.size() == kMaxParts) break;
        m.parts.emplace_back(first, end - first);
        first = end;
    }
    if (m.parts.empty()) m.parts.emplace_back(0, static_cast<uint32_t>(mesh.indices.size()));
    m.partCount = m.parts.size();
    // The parts follow each other in the index list: all of them together are one more part.
    if (m.parts.size() > 1 && m.parts.size() < kMaxParts) {
        m.wholePart = static_cast<int>(m.parts.size());
        m.parts.emplace_back(0, m.parts.back().first + m.parts.back().second);
    }
    meshes_.push_back(std::move(m));
    const int index = static_cast<int>(meshes_.size() - 1);
    if (!name.empty()) meshByName_[name] = index;
    opaque_.resize(meshes_.size() * kMaxParts);
    transparent_.resize(meshes_.size() * kMaxParts);
    still_.resize(meshes_.size() * kMaxParts);
    fresh_.resize(meshes_.size() * kMaxParts);
    return index;
}

int SceneRenderer::meshIndex(const std::string& name) {
    if (auto it = meshByName_.find(name); it != meshByName_.end()) return it->second;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int index = -1;
    if (auto it = meshByName_.find(lower); it != meshByName_.end()) {
        index = it->second;
    } else if (auto data = findShapedMesh(name)) {
        // A mesh the game registered: one part.
        float r = 0.0f;
        for (const Vec3& p : data->positions) r = std::max(r, glm::length(p));
        index = uploadMesh(name, *data, {}, true, r);
    } else {
        std::fprintf(stderr, "renderer: no mesh named \"%s\"; objects using it are not drawn\n",
                     name.c_str());
    }
    meshByName_[name] = index;
    return index;
}

void SceneRenderer::fitShadow() {
    // The ground seen through the screen's corners and centre, in the light's frame.
    const Vec2 screen = view_.screenSize();
    const Vec3 up = std::abs(sunDir_.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    std::vector<Vec3> points;
    for (Vec2 s : {Vec2(0, 0), Vec2(screen.x, 0), Vec2(0, screen.y), screen, screen * 0.5f}) {
        const Ray ray = view_.screenPointToRay(s);
        float t = 80.0f;
        if (ray.direction.y < -1e-4f) t = std::min(t, (0.0f - ray.origin.y) / ray.direction.y);
        points.push_back(ray.at(std::max(t, 0.0f)));
    }
    // The light's frame is fixed in the world and its box moves in whole steps, so the shadows of still
    // scenery stay valid over many frames of a camera following the hero.
    lightView_ = glm::lookAt(sunDir_ * 60.0f, Vec3(0.0f), up);
    lightMin_ = Vec3(1e9f);
    lightMax_ = Vec3(-1e9f);
    for (const Vec3& p : points)
        for (float h : {-1.0f, 4.0f}) {
            const Vec3 l = Vec3(lightView_ * Vec4(p + Vec3(0, h, 0), 1.0f));
            lightMin_ = glm::min(lightMin_, l);
            lightMax_ = glm::max(lightMax_, l);
        }
    constexpr float kMargin = 3.0f;
    constexpr float kSnap = 4.0f;
    const Vec3 needMin = lightMin_ - Vec3(kMargin, kMargin, 40.0f);
    const Vec3 needMax = lightMax_ + Vec3(kMargin, kMargin, 40.0f);
    // The box stays while it holds what is needed with at most two steps to spare on each side, so a
    // camera swaying about a step's edge redraws no still shadows, and one panning across the resort
    // redraws them about every other step: a side the view has crossed gets a step to spare.
    const bool sameSun = sunDir_ == boxSun_;
    const glm::bvec3 belowMin = glm::lessThan(needMin, boxMin_),
                     aboveMax = glm::greaterThan(needMax, boxMax_);
    const bool keep = sameSun && !glm::any(belowMin) && !glm::any(aboveMax) &&
                      glm::all(glm::lessThanEqual(needMin - boxMin_, Vec3(2.0f * kSnap))) &&
                      glm::all(glm::lessThanEqual(boxMax_ - needMax, Vec3(2.0f * kSnap)));
    if (!keep) {
        const Vec3 spareMin = sameSun ? Vec3(belowMin) * kSnap : Vec3(0.0f);
        const Vec3 spareMax = sameSun ? Vec3(aboveMax) * kSnap : Vec3(0.0f);
        boxMin_ = glm::floor((needMin - spareMin) / kSnap) * kSnap;
        boxMax_ = glm::ceil((needMax + spareMax) / kSnap) * kSnap;
        boxSun_ = sunDir_;
    }
    lightMin_ = boxMin_;
    lightMax_ = boxMax_;
    // Light view looks down -z: near and far are the negated z range.
    const Mat4 proj =
        glm::ortho(lightMin_.x, lightMax_.x, lightMin_.y, lightMax_.y, -lightMax_.z, -lightMin_.z);
    lightViewProj_ = proj * lightView_;
}

void SceneRenderer::addInstance(int mesh, int part, const Mat4& world, const Vec4& color, const Vec4& st,
                                int layer, float blend) {
    const Mesh& m = meshes_[static_cast<size_t>(mesh)];
    // Cull against the shadow box (it holds the camera's view of the ground with a margin).
    const Vec3 c = Vec3(lightView_ * world[3]);
    const float r = m.radius * maxScale(world);
    if (c.x + r < lightMin_.x || c.x - r > lightMax_.x || c.y + r < lightMin_.y || c.y - r > lightMax_.y) {
        ++stats_.culled;
        return;
    }
    // Outside the camera's view it is drawn only into the shadow map, and only if it casts. A moving
    // caster is drawn there only if its shadow can reach the view: the sphere swept away from the sun
    // down to below the ground must touch it. (Still ones are kept: their shadows are drawn once.)
    const Vec3 centre(world[3]);
    auto outside = [this](const Vec3& p, float radius) {
        for (const Vec4& plane : viewPlanes_)
            if (glm::dot(Vec3(plane), p) + plane.w < -radius) return static_cast<int>(&plane - viewPlanes_);
        return -1;
    };
    const int outsidePlane = outside(centre, r);
    const bool seen = outsidePlane < 0;
    const bool transparent = color.a < 0.999f;
    bool drop = !seen && (transparent || !m.castsShadow);
    if (!seen && !drop && !collectingStill_) {
        const float reach = std::min((centre.y + r + 2.0f) / std::max(sunDir_.y, 0.05f), 80.0f);
        const Vec3 end = centre - sunDir_ * reach;
        const Vec4& plane = viewPlanes_[outsidePlane];
        drop = glm::dot(Vec3(plane), end) + plane.w < -r;
    }
    if (drop) {
        ++stats_.culled;
        return;
    }
    // Small on screen (a customer's eyes, a ball far off): the coarse outline reads the same there.
    // The outline's stray depends on the radius of the round part, not on the bounding sphere: a
    // capsule's or a cylinder's bounding sphere is twice as wide as its round outline or more.
    if (m.roughMesh >= 0) {
        const float round = m.roundRadius > 0.0f ? m.roundRadius * maxScale(world) : r;
        const float ahead = viewProj_[0][3] * centre.x + viewProj_[1][3] * centre.y +
                            viewProj_[2][3] * centre.z + viewProj_[3][3];
        if (round * pixelsPerUnit_ < kRoughPixels * ahead)
            mesh = m.roughMesh;
        else if (m.smallMesh >= 0 && round * pixelsPerUnit_ < kSmallPixels * ahead)
            mesh = m.smallMesh;
    }
    std::vector<Batch>& set = transparent         ? transparent_
                              : !collectingStill_ ? opaque_
                              : collectingFresh_  ? fresh_
                                                  : still_;
    Instance in;
    std::memcpy(in.model, glm::value_ptr(world), sizeof in.model);
    std::memcpy(in.color, glm::value_ptr(color), sizeof in.color);
    std::memcpy(in.st, glm::value_ptr(st), sizeof in.st);
    in.misc[0] = static_cast<float>(layer);
    in.misc[1] = blend;
    in.misc[2] = isWaterLayer(layer) ? 1.0f : 0.0f;
    // Wide flat things (ground, sea, floors) would fill the whole shadow map and shade nothing.
    const float sx = glm::length(Vec3(world[0])), sy = glm::length(Vec3(world[1])),
                sz = glm::length(Vec3(world[2]));
    const float widest = std::max({sx, sy, sz}), thinnest = std::min({sx, sy, sz});
    in.misc[3] = (thinnest < widest * 0.2f && widest * m.radius > 5.0f) ? 1.0f : 0.0f;
    Batch& batch = set[static_cast<size_t>(mesh * kMaxParts + part)];
    (seen ? batch.items : batch.unseen).push_back(in);
    if (!seen) ++stats_.unseen;
    ++stats_.instances;
}

int SceneRenderer::layerOf(const std::string& texture) {
    if (texture.empty()) return 0;
    if (auto it = layers_.find(std::string_view(texture)); it != layers_.end()) return it->second;
    // Names come from the scene and the game's materials, a few dozen; should a game ever make them up
    // as it goes, the memo starts again rather than grow.
    if (layers_.size() >= 256) layers_.clear();
    return layers_.emplace(texture, textureLayer(texture)).first->second;
}

void SceneRenderer::addRenderer(const MeshRenderer& r, int mesh, const Mat4& world, const Material* inherited,
                                float blend) {
    if (mesh < 0 || r.materials().empty()) return;
    const Mesh& m = meshes_[static_cast<size_t>(mesh)];
    const auto& mats = r.materials();
    struct Look {
        Vec4 color, st;
        int layer;
        bool operator==(const Look&) const = default;
    };
    Look looks[kMaxParts];
    const size_t parts = m.partCount;
    // With one material (the usual case) every part looks the same, and the mesh is drawn whole: one
    // instance where there would be one per part, each of which the driver sets up on its own.
    const size_t distinct = mats.size() == 1 ? 1 : parts;
    bool same = true;
    for (size_t part = 0; part < distinct; ++part) {
        const Material& mat = mats[std::min(part, mats.size() - 1)];
        const TextureMap& map = mat.textureMap(Material::kBaseMap);
        const Material& tint = inherited && !mat.hasColor(Material::kBaseColor) ? *inherited : mat;
        looks[part] = {tint.color(Material::kBaseColor), Vec4(map.scale, map.offset), layerOf(map.texture)};
        same = same && looks[part] == looks[0];
    }
    if (same && m.wholePart >= 0) {
        addInstance(mesh, m.wholePart, world, looks[0].color, looks[0].st, looks[0].layer, blend);
        return;
    }
    for (size_t part = 0; part < parts; ++part) {
        const Look& look = looks[part < distinct ? part : 0];
        addInstance(mesh, static_cast<int>(part), world, look.color, look.st, look.layer, blend);
    }
}

void SceneRenderer::addParticles(const ParticleEffect& p, const Mat4& world) {
    if (!p.isPlaying()) return;
    const float age = static_cast<float>(time_ - p.startedAt());
    const float life = std::max(0.3f, std::min(p.duration, 1.5f));
    const float t = p.loop ? std::fmod(age, life) / life : age / life;
    if (t < 0.0f || t > 1.0f) return;
    static const Vec4 kColours[] = {{1.0f, 0.84f, 0.2f, 1},
                                    {1.0f, 0.45f, 0.55f, 1},
                                    {0.4f, 0.85f, 1.0f, 1},
                                    {0.55f, 0.95f, 0.45f, 1},
                                    {1, 1, 1, 1}};
    const Vec3 origin(world[3]);
    const uint32_t seed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&p) >> 4);
    for (int i = 0; i < static_cast<int>(kParticleCount); ++i) {
        const float a =
            6.2831853f * (static_cast<float>(i) + hash01(seed + static_cast<uint32_t>(i))) / kParticleCount;
        const float speed = 2.5f + 2.0f * hash01(seed * 7u + static_cast<uint32_t>(i));
        const float rise = 3.0f + 3.0f * hash01(seed * 13u + static_cast<uint32_t>(i));
        const float s = t * life;
        const Vec3 pos =
            origin + Vec3(std::sin(a) * speed * s, rise * s - 4.9f * s * s, std::cos(a) * speed * s);
        const float size = 0.18f * (1.0f - t * 0.7f);
        addInstance(sphereMesh_, 0, poseMatrix(pos, kIdentityRotation, Vec3(size)), kColours[i % 5],
                    Vec4(1, 1, 0, 0), 0, 0.0f);
    }
}

std::vector<SceneRenderer::Drawn>& SceneRenderer::drawnOf(GameObject& o, DrawnEntry& entry) {
    // Components are only ever added to a live object, so its entry holds while the object is the same
    // one (the handle reads null once it is destroyed, even if another takes its address) and its
    // component count has not grown.
    if (entry.object == &o && entry.componentCount == o.components().size()) return entry.drawn;
    entry.object = ObjectRef(&o);
    entry.componentCount = o.components().size();
    entry.drawn.clear();
    std::vector<Drawn>& out = entry.drawn;
    for (const auto& c : o.components()) {
        Component* comp = c.get();
        if (auto* r = dynamic_cast<MeshRenderer*>(comp)) {
            const auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(r);
            out.push_back({skinned ? Drawn::Kind::Skinned : Drawn::Kind::Mesh, comp});
        } else if (dynamic_cast<Animator*>(comp)) {
            out.push_back({Drawn::Kind::Character, comp});
        } else if (dynamic_cast<ParticleEffect*>(comp)) {
            out.push_back({Drawn::Kind::Particles, comp});
        } else if (dynamic_cast<Canvas*>(comp)) {
            out.push_back({Drawn::Kind::Canvas, comp});
        } else if (dynamic_cast<Label*>(comp) || dynamic_cast<Image*>(comp)) {
            out.push_back({Drawn::Kind::Ui, comp});
        }
    }
    return out;
}

SceneRenderer::DrawnEntry& SceneRenderer::entryOf(GameObject& o) {
    // An entry made this walk has no object yet; it is claimed by the caller before the walk goes on.
    const size_t at = walkAt_++;
    if (at < walk_.size() && walk_[at]->object == &o) return *walk_[at];
    DrawnEntry& entry = drawn_[&o];
    if (at < walk_.size())
        walk_[at] = &entry;
    else
        walk_.push_back(&entry);
    return entry;
}

void SceneRenderer::collect(GameObject& o, const Mat4& parentWorld, const Character& character, bool inCanvas,
                            int depth, bool parentStill) {
    if (!o.activeSelf()) return;
    const Transform& t = o.transform();
    Vec3 position = t.localPosition();
    Quat rotation = t.localRotation();
    // One look-up per object: the map's entries stay put while children add theirs.
    DrawnEntry& entry = entryOf(o);
    // A part is posed by the name the character gives it, as Animator::posedParts lists them; asked of
    // the name here, on the walk that reaches every part anyway, because that list is found again
    // whenever anything in the scene is made or destroyed (every frame of a busy resort). The answer is
    // kept while the part's name and the character's names stay as they were: asking for every part
    // every frame was ~0.46 M instructions a late-game frame.
    bool posed = character.posed;
    if (character.pose && posed) {
        if (o.destroyed()) {
            posed = false;
        } else {
            if (entry.partStamp != character.namesStamp || entry.partName != o.name()) {
                entry.part = character.animator->partNamed(o.name());
                entry.partStamp = character.namesStamp;
                entry.partName = o.name();
            }
            if (entry.part != PosePart::None) {
                const PartPose pose = partPose(entry.part, *character.pose);
                position += pose.offset;
                rotation = rotation * pose.rotation;
            }
        }
    }
    const Mat4 world = parentWorld * poseMatrix(position, rotation, t.localScale());
    // Still: outside every character and unmoved for a second; a tween or a walk keeps it moving.
    if (entry.object != &o || entry.poseVersion != t.poseVersion()) {
        entry.poseVersion = t.poseVersion();
        entry.movedAtFrame = frame_;
        entry.inStillShadows = false;
    }
    // A part inside a moving object moves with it, whatever its own version says.
    collectingStill_ = !character.animator && parentStill && frame_ - entry.movedAtFrame > kStillFrames;
    const bool still = collectingStill_;
    if (!still) entry.inStillShadows = false;
    collectingFresh_ = still && !entry.inStillShadows;
    if (collectingFresh_) freshEntries_.push_back(&entry);
    Character inner = character;
    inner.posed = posed;
    bool childInCanvas = inCanvas;
    for (Drawn& d : drawnOf(o, entry)) {
        if (!d.component->enabled()) continue;
        switch (d.kind) {
            case Drawn::Kind::Mesh:
            case Drawn::Kind::Skinned: {
                const auto& r = static_cast<const MeshRenderer&>(*d.component);
                float blend = 0.0f;
                if (d.kind == Drawn::Kind::Skinned)
                    blend = std::clamp(
                        static_cast<const SkinnedMeshRenderer&>(r).blendShapeWeight(0) / 100.0f, 0.0f, 1.0f);
                // Hashing and looking up the name for every renderer was ~0.3 M instructions a late-game
                // frame, some 6 % of the walk.
                if (d.mesh == -2 || d.meshName != r.mesh) {
                    d.meshName = r.mesh;
                    d.mesh = meshIndex(r.mesh);
                }
                addRenderer(r, d.mesh, world, character.inherited, blend);
                const Material* own = r.findMaterial(0);
                if (character.pose && own && own->hasColor(Material::kBaseColor)) inner.inherited = own;
                break;
            }
            case Drawn::Kind::Character: {
                const auto& a = static_cast<const Animator&>(*d.component);
                inner.animator = &a;
                inner.pose = &poser_.state(a);
                inner.posed = true;
                inner.namesStamp = namesStampOf(entry, a);
                // The body child, as Animator::bodyRenderer finds it (without its scene-wide re-search).
                const GameObject* body = o.findChild(a.bodyPart);
                const MeshRenderer* skin = body ? body->getComponent<MeshRenderer>() : nullptr;
                inner.inherited = skin ? skin->findMaterial(0) : nullptr;
                break;
            }
            case Drawn::Kind::Particles:
                collectingStill_ = false;
                collectingFresh_ = false;
                addParticles(static_cast<const ParticleEffect&>(*d.component), world);
                break;
            case Drawn::Kind::Canvas:
                if (!inCanvas && depth > 0)
                    worldCanvases_.push_back({static_cast<Canvas*>(d.component), world});
                childInCanvas = true;
                break;
            case Drawn::Kind::Ui:
                if (!inCanvas && (looseUi_.empty() || looseUi_.back().object != &o))
                    looseUi_.push_back({&o, world});
                break;
        }
    }
    // Screen canvases are drawn by the interface painter; nothing 3D lives under them.
    if (childInCanvas && depth == 0) return;
    for (Transform* child : t.children())
        collect(child->gameObject(), world, inner, childInCanvas, depth + 1, still);
}

uint64_t SceneRenderer::namesStampOf(DrawnEntry& entry, const Animator& a) {
    const std::string* names[] = {&a.modelPart,     &a.leftLegPart, &a.leftLegAlias, &a.rightLegPart,
                                  &a.rightLegAlias, &a.leftArmPart, &a.leftArmAlias, &a.rightArmPart,
                                  &a.rightArmAlias, &a.headPart};
    bool same = entry.namesStamp != 0 && entry.partNames.size() == std::size(names);
    for (size_t i = 0; same && i < std::size(names); ++i) same = entry.partNames[i] == *names[i];
    if (!same) {
        entry.partNames.clear();
        for (const std::string* name : names) entry.partNames.push_back(*name);
        entry.namesStamp = ++namesStamps_;
    }
    return entry.namesStamp;
}

void SceneRenderer::sortNearestFirst() {
    // By the distance ahead of the camera of each instance's origin (its clip w).
    const Vec4 w(viewProj_[0][3], viewProj_[1][3], viewProj_[2][3], viewProj_[3][3]);
    for (auto* set : {&opaque_, &still_, &fresh_})
        for (Batch& b : *set) {
            if (b.items.size() < 2) continue;
            sortKeys_.clear();
            for (uint32_t i = 0; i < b.items.size(); ++i) {
                const float* m = b.items[i].model;
                sortKeys_.emplace_back(w.x * m[12] + w.y * m[13] + w.z * m[14] + w.w, i);
            }
            std::sort(sortKeys_.begin(), sortKeys_.end());
            sorted_.clear();
            for (const auto& [ahead, i] : sortKeys_) sorted_.push_back(b.items[i]);
            b.items.swap(sorted_);
        }
}

void SceneRenderer::upload() {
    // One copy into the buffer: each batch's instances in view first (the main pass draws those, the
    // shadow pass all of them).
    staging_.clear();
    sortNearestFirst();
    for (auto* set : {&opaque_, &transparent_, &still_, &fresh_})
        for (Batch& b : *set) {
            b.offset = static_cast<GLintptr>(staging_.size() * sizeof(Instance));
            staging_.insert(staging_.end(), b.items.begin(), b.items.end());
            staging_.insert(staging_.end(), b.unseen.begin(), b.unseen.end());
        }
    const auto total = static_cast<GLsizeiptr>(staging_.size() * sizeof(Instance));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    if (total > instanceCapacity_) instanceCapacity_ = std::max<GLsizeiptr>(total + total / 2, 64 * 1024);
    // Orphan the old storage so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
    if (total > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, total, staging_.data());
}

void SceneRenderer::bindInstances(const Mesh& mesh, GLintptr offset) {
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    pointAttributes(kInstanceAttributes, sizeof(Instance), offset);
}

void SceneRenderer::drawBatches(bool shadowPass, int kind, int groups) {
    std::vector<Batch>& set = kind == 1 ? transparent_ : kind == 2 ? still_ : kind == 3 ? fresh_ : opaque_;
    bool culling = false;
    if (shadowPass) glDisable(GL_CULL_FACE);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t mi = 0; mi < meshes_.size(); ++mi) {
            const Mesh& mesh = meshes_[mi];
            if (!(groups & (1 << pass)) || mesh.drawLast != (pass == 1)) continue;
            if (shadowPass && !mesh.castsShadow) continue;
            for (size_t part = 0; part < mesh.parts.size(); ++part) {
                const Batch& b = set[mi * kMaxParts + part];
                const size_t count = b.items.size() + (shadowPass ? b.unseen.size() : 0);
                if (count == 0) continue;
                const Mesh& drawn =
                    shadowPass && mesh.roughMesh >= 0 ? meshes_[static_cast<size_t>(mesh.roughMesh)] : mesh;
                // The nearest surface the sun meets faces it, so the far faces change nothing in the
                // shadow map; culled, they cost the driver far less than set up and binned.
                if (shadowPass && drawn.faced != culling) {
                    culling = drawn.faced;
                    if (culling)
                        glEnable(GL_CULL_FACE);
                    else
                        glDisable(GL_CULL_FACE);
                }
                bindInstances(drawn, b.offset);
                glDrawElementsInstanced(
                    GL_TRIANGLES, static_cast<GLsizei>(drawn.parts[part].second), GL_UNSIGNED_INT,
                    reinterpret_cast<void*>(static_cast<uintptr_t>(drawn.parts[part].first) * 4),
                    static_cast<GLsizei>(count));
                ++(shadowPass ? stats_.shadowDraws : stats_.draws);
                (shadowPass ? stats_.shadowTriangles : stats_.triangles) +=
                    static_cast<int>(drawn.parts[part].second / 3 * count);
            }
        }
}

namespace {

uint64_t fnv(uint64_t h, const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i + 4 <= bytes; i += 4) {
        uint32_t word;
        std::memcpy(&word, p + i, 4);
        h = (h ^ word) * 1099511628211ull;
    }
    return h;
}

}  // namespace

uint64_t SceneRenderer::lightSignature() const {
    return fnv(1469598103934665603ull, glm::value_ptr(lightViewProj_), sizeof(float) * 16);
}

uint64_t SceneRenderer::castersSignature(const std::vector<Batch>& set) const {
    // FNV-1a of each caster's instance, summed so that the order does not count (an instance moves
    // between the seen and unseen lists as the camera turns, which changes nothing in the shadow map).
    uint64_t h = 0;
    for (size_t i = 0; i < set.size(); ++i) {
        const Batch& b = set[i];
        const Mesh& mesh = meshes_[i / kMaxParts];
        if (!mesh.castsShadow) continue;
        // What the shadow map gets: a round mesh's coarse outline whichever version the picture takes,
        // so a still object growing or shrinking on screen across a detail level redraws nothing.
        const size_t shadowMesh = mesh.roughMesh >= 0 ? static_cast<size_t>(mesh.roughMesh) : i / kMaxParts;
        const auto at = static_cast<uint32_t>(shadowMesh * kMaxParts + i % kMaxParts);
        for (const auto* list : {&b.items, &b.unseen})
            for (const Instance& in : *list) {
                uint64_t one = fnv(1469598103934665603ull, &at, sizeof at);
                one = fnv(one, in.model, sizeof in.model);
                one = fnv(one, &in.misc[1], sizeof(float));
                one = fnv(one, &in.misc[3], sizeof(float));
                h += one * 0x9e3779b97f4a7c15ull + (one >> 29);
            }
    }
    return h;
}

void SceneRenderer::drawShadows(const Viewport* picture) {
    // The light's frame is OpenGL's own (the camera's is mirrored).
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadowProgram_);
    glUniformMatrix4fv(uCasterLight_, 1, GL_FALSE, glm::value_ptr(lightViewProj_));
    glViewport(0, 0, kShadowSize, kShadowSize);
    // Casters never reach the map's outermost texels, which keep the cleared depth: the main pass samples
    // clamped to the edge, so whatever lies outside the light's box reads as lit without a test per pixel.
    const auto scissorCasters = [] { glScissor(1, 1, kShadowSize - 2, kShadowSize - 2); };
    scissorCasters();
    // The picture is cleared on the way, before the moving casters are drawn. Cleared after the shadow
    // pass, the clear was handed to the software renderer's threads on its own by the main pass's first
    // draw (which samples the map the casters are still being drawn into), right behind the casters, and
    // that draw waited ~0.9 ms a frame in the driver's hand-over; cleared here, the clear goes with the
    // switch to the map and the first draw waits ~0.35 ms.
    const auto clearFirst = [&] {
        if (!picture) return;
        clearPicture(*picture);
        scissorCasters();
    };
    shadowAt_ ^= 1;
    const GLuint map = shadowFbo_[shadowAt_];
    bool freshDrawn = false;
    if (stillShadowFbo_ && cacheStillShadows) {
        // Redrawn when a caster in it moved or went, or the light's box moved; a caster that has just
        // come to rest waits for that (it is drawn with the moving ones meanwhile), unless many do.
        const uint64_t signature = lightSignature() + castersSignature(still_);
        int freshCasters = 0;
        for (size_t i = 0; i < fresh_.size(); ++i)
            if (meshes_[i / kMaxParts].castsShadow)
                freshCasters += static_cast<int>(fresh_[i].items.size() + fresh_[i].unseen.size());
        if (freshCasters == 0)
            freshSince_ = 0;
        else if (freshSince_ == 0)
            freshSince_ = frame_;
        if (!stillValid_ || signature != stillSignature_ || freshCasters > kMaxFreshCasters ||
            (freshSince_ != 0 && frame_ - freshSince_ >= kMaxFreshFrames)) {
            glBindFramebuffer(GL_FRAMEBUFFER, stillShadowFbo_);
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
            drawBatches(true, 2);
            drawBatches(true, 3);
            glDisable(GL_SCISSOR_TEST);
            freshDrawn = true;
            stillSignature_ = signature + castersSignature(fresh_);
            stillValid_ = true;
            for (DrawnEntry* entry : freshEntries_) entry->inStillShadows = true;
            freshSince_ = 0;
            ++stats_.stillShadowRedraws;
            ++stillGeneration_;
        }
        // Mostly restored at the end of the last frame; after a redraw, copied now.
        if (mapGeneration_[shadowAt_] != stillGeneration_) copyStillShadows(shadowAt_);
        // After the copy: the copy is made on this thread once nothing still draws into either map.
        clearFirst();
        glBindFramebuffer(GL_FRAMEBUFFER, map);
    } else {
        clearFirst();
        glBindFramebuffer(GL_FRAMEBUFFER, map);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        drawBatches(true, 2);
    }
    mapGeneration_[shadowAt_] = 0;  // holds the moving casters from here on
    glEnable(GL_SCISSOR_TEST);
    if (!freshDrawn) drawBatches(true, 3);
    drawBatches(true, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::copyStillShadows(int map) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, stillShadowFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo_[map]);
    glBlitFramebuffer(0, 0, kShadowSize, kShadowSize, 0, 0, kShadowSize, kShadowSize, GL_DEPTH_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    mapGeneration_[map] = stillGeneration_;
}

void SceneRenderer::restoreNextShadowMap() {
    // The software renderer makes the copy on this thread (a memcpy of 2 MB, ~0.25 ms). Made before the
    // moving casters, it held them up; made right after them, it fills the time the main pass's first
    // draw would wait for the raster threads to finish the shadow map. (Made at the end of the scene's
    // draw instead, the driver now and then took the map for one still being read and waited for the
    // whole picture first, ~2.5 ms.)
    if (!shadows || !stillShadowFbo_ || !cacheStillShadows || !stillValid_) return;
    const int next = shadowAt_ ^ 1;
    if (mapGeneration_[next] != stillGeneration_) copyStillShadows(next);
}

void SceneRenderer::readLight(Scene& scene) {
    // Looked up again only when the scene changed or its light went away; a scene without one is
    // searched again now and then, not every frame.
    const uint64_t frame = scene.engine().time().frameCount;
    if (!light_ && (&scene != lightScene_ || frame >= lightRetryFrame_)) {
        light_ = scene.findObjectOfType<Light>();
        lightScene_ = &scene;
        lightRetryFrame_ = frame + 120;
    }
    sunDir_ = kSunDir;
    sunColor_ = kSunColor;
    if (!light_ || !light_->isActiveAndEnabled()) return;
    const Vec3 towards = light_->towardsLight();
    // A light from below the horizon would leave the ground black and the shadows inside out.
    if (towards.y < 0.05f || towards != towards) return;
    sunDir_ = towards;
    sunColor_ = kSunColor * Vec3(light_->color) * std::max(light_->intensity, 0.0f);
}

void SceneRenderer::draw(Scene& scene, const Viewport& vp) {
    stats_ = {};
    ++frame_;
    time_ = scene.engine().time().time;
    const Camera* main = scene.cameras().mainCamera();
    view_ = main ? main->view() : scene.cameras().view();
    viewProj_ = view_.projectionMatrix() * view_.viewMatrix();
    // Inside the view: -w <= x, y, z <= w, one plane per side from the matrix's rows.
    for (int axis = 0; axis < 3; ++axis) {
        const Vec4 row(viewProj_[0][axis], viewProj_[1][axis], viewProj_[2][axis], viewProj_[3][axis]);
        const Vec4 w(viewProj_[0][3], viewProj_[1][3], viewProj_[2][3], viewProj_[3][3]);
        viewPlanes_[axis * 2] = w + row;
        viewPlanes_[axis * 2 + 1] = w - row;
    }
    for (Vec4& plane : viewPlanes_) {
        const float length = glm::length(Vec3(plane));
        if (length > 0.0f) plane /= length;
    }
    pixelsPerUnit_ = view_.projectionMatrix()[1][1] * static_cast<float>(vp.height) * 0.5f;
    readLight(scene);
    fitShadow();

    for (auto* set : {&opaque_, &transparent_, &still_, &fresh_})
        for (Batch& b : *set) {
            b.items.clear();
            b.unseen.clear();
        }
    worldCanvases_.clear();
    looseUi_.clear();
    poser_.begin(time_);
    // What each object draws is sorted out once; entries of objects that are gone are let go now and then.
    if (drawn_.size() > 2 * scene.objectCount() + 64) {
        std::erase_if(drawn_, [](const auto& kv) { return !kv.second.object; });
        walk_.clear();
    }
    walkAt_ = 0;
    freshEntries_.clear();
    for (GameObject* root : scene.roots())
        if (root && !root->destroyed()) collect(*root, Mat4(1.0f), Character{}, false, 0);
    poser_.end();
    upload();

    beginPasses(vp, true);
    restoreNextShadowMap();
    bindMainPass();
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj_));
    // The light's clip space to the shadow map's texture space.
    // The comparison's bias is part of it: a surface is lit where it lies no deeper than the map plus 0.0015.
    const Mat4 toTexture =
        glm::translate(Mat4(1.0f), Vec3(0.5f, 0.5f, 0.5f - 0.0015f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    glUniformMatrix4fv(uLight_, 1, GL_FALSE, glm::value_ptr(toTexture * lightViewProj_));
    glUniform1f(uTime_, static_cast<float>(std::fmod(time_, 1000.0)));
    glUniform3fv(uSunDir_, 1, glm::value_ptr(sunDir_));
    const Vec3 sunReflect = glm::reflect(-sunDir_, Vec3(0.0f, 1.0f, 0.0f));
    glUniform3fv(uSunReflect_, 1, glm::value_ptr(sunReflect));
    glUniform3fv(uSunColor_, 1, glm::value_ptr(sunColor_));
    glUniform3f(uSky_, 0.42f, 0.46f, 0.54f);
    glUniform3f(uGround_, 0.36f, 0.33f, 0.3f);
    glUniform3fv(uCamPos_, 1, glm::value_ptr(view_.pose().position));
    glUniform3fv(uFog_, 1, glm::value_ptr(kSky));
    // Fog from 70 to 220 units away, over the squared distance.
    constexpr float kFogNear = 70.0f * 70.0f, kFogFar = 220.0f * 220.0f;
    glUniform2f(uFogRange_, 1.0f / (kFogFar - kFogNear), -kFogNear / (kFogFar - kFogNear));
    glUniform1f(uShadowLight_, shadows ? 0.3f : 1.0f);
    drawOpaqueInChunks();
    drawSeeThroughAndFinish();
    reportGlError("scene draw");
}

void SceneRenderer::clearPicture(const Viewport& vp) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.width, vp.height);
    glClearColor(kSky.r, kSky.g, kSky.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void SceneRenderer::beginPasses(const Viewport& vp, bool clear) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (shadows)
        drawShadows(clear ? &vp : nullptr);
    else if (clear)
        clearPicture(vp);
    glViewport(vp.x, vp.y, vp.width, vp.height);
}

void SceneRenderer::bindMainPass() {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The camera's frame is mirrored against OpenGL's (see camera.h).
    glFrontFace(GL_CW);
    // Opaque and see-through things are drawn in one blend and depth state: the software renderer builds
    // the program once per state (some 90 ms at start-up with a cold shader cache), and an opaque pixel,
    // alpha 1, blends to exactly itself. See-through things write depth too, so one behind another drawn
    // before it is hidden where the two overlap; they are few and flat (pads, water) and rarely do.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform1i(uTex_, 0);
    glUniform1i(uShadowMap_, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_[shadowAt_]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
}

void SceneRenderer::drawOpaqueInChunks() {
    // The still scenery that stands, then the ground planes, before what moves: the depth test turns away
    // the ground hidden under the still scenery before it is shaded, and the ground (half of the raster
    // threads' work) is handed on with the still scenery, for them to fill while this thread sets up the
    // moving things. What moves goes to them with the see-through pass and the interface, in one scene
    // less than when it had one of its own: each scene costs this thread ~0.2 ms to hand on and ends with
    // the raster threads waiting for the slowest. (The ground under people and boats is shaded and then
    // covered, which costs less than the earlier start gains.)
    drawBatches(false, 2, kStanding);
    drawBatches(false, 3, kStanding);
    for (int kind : {2, 3, 0}) drawBatches(false, kind, kGround);
    glFlush();
    drawBatches(false, 0, kStanding);
}

void SceneRenderer::drawSeeThroughAndFinish() {
    drawBatches(false, 1);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
}

void SceneRenderer::warmUp(const Viewport& vp) {
    // Every mesh in every pass, as draw() draws them. The instances have a zero matrix: every vertex falls
    // in one point and no pixel is drawn.
    for (auto* set : {&opaque_, &transparent_, &still_, &fresh_})
        for (Batch& b : *set) {
            b.items.clear();
            b.unseen.clear();
        }
    for (size_t mi = 0; mi < meshes_.size(); ++mi) {
        opaque_[mi * kMaxParts].items.emplace_back();
        transparent_[mi * kMaxParts].items.emplace_back();
        still_[mi * kMaxParts].items.emplace_back();
    }
    upload();
    // Mesa lays a mesh's arrays out one way for their first few draws after a change and another once
    // they have changed more than four times, as every draw here changes them, and builds the vertex
    // stage once per layout. It counts the changes as a draw takes up the arrays, before it looks at
    // what is drawn, so six empty draws of every mesh take it past that first layout without building
    // anything, and the game's programs are built for the lasting one only.
    glUseProgram(shadowProgram_);
    for (const Mesh& m : meshes_)
        for (int i = 0; i < 6; ++i) {
            bindInstances(m, static_cast<GLintptr>((i % 2) * sizeof(Instance)));
            glDrawElementsInstanced(GL_TRIANGLES, 0, GL_UNSIGNED_INT, nullptr, 1);
        }
    // The frame's own passes and states, so that the warm-up meets every state the frame draws in.
    beginPasses(vp, false);
    bindMainPass();
    drawOpaqueInChunks();
    drawSeeThroughAndFinish();
    // The interface's way in, with the scene's texture for the atlas (the same kind of texture).
    drawInterface(textures_, std::vector<Instance>(1));
    for (auto* set : {&opaque_, &transparent_, &still_, &fresh_})
        for (Batch& b : *set) b.items.clear();
    // The still scenery's shadows are drawn from the scene in the first frame.
    stillValid_ = false;
    stats_ = {};
    reportGlError("renderer warm-up");
}

void SceneRenderer::setUpInterface() {
    MeshData square;
    square.positions = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)};
    square.normals.assign(4, Vec3(0, 0, 1));
    square.uvs = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
    // At blend weight 1 the fourth corner moves onto the third, and the second half has no area.
    square.blendShapes.push_back({"triangle", {Vec3(0), Vec3(0), Vec3(0), Vec3(1, 0, 0)}});
    square.indices = {0, 1, 2, 0, 2, 3};
    // A mesh like the others, so that the warm-up takes its arrays to the layout they keep.
    quadMesh_ = uploadMesh({}, square, {}, false, 1.0f);
    glGenBuffers(1, &interfaceVbo_);
    uInterface_ = glGetUniformLocation(program_, "uInterface");
}

void SceneRenderer::drawInterface(GLuint atlas, const std::vector<Instance>& pieces) {
    if (pieces.empty()) return;
    // The main pass's blend and depth state. Faces are not culled: the driver does not build culling
    // into the program, and a piece turned or mirrored may face either way.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform1i(uTex_, 0);
    glUniform1i(uShadowMap_, 1);
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(Mat4(1.0f)));
    glUniform1f(uInterface_, 1.0f);
    // The shadow map stays on its unit: the program is built for the textures it samples.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_[shadowAt_]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, atlas);
    const auto bytes = static_cast<GLsizeiptr>(pieces.size() * sizeof(Instance));
    glBindBuffer(GL_ARRAY_BUFFER, interfaceVbo_);
    if (bytes > interfaceCapacity_) interfaceCapacity_ = std::max<GLsizeiptr>(bytes + bytes / 2, 16 * 1024);
    glBufferData(GL_ARRAY_BUFFER, interfaceCapacity_, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, pieces.data());
    const Mesh& square = meshes_[static_cast<size_t>(quadMesh_)];
    glBindVertexArray(square.vao);
    pointAttributes(kInstanceAttributes, sizeof(Instance), 0);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(square.parts[0].second), GL_UNSIGNED_INT,
                            nullptr, static_cast<GLsizei>(pieces.size()));
    glUniform1f(uInterface_, 0.0f);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace resort::gfx
