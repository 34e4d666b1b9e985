// Draws the 3D scene with OpenGL ES 3.0: every active MeshRenderer with its object's world pose and its
// own materials, batched by mesh and part into instanced draws; a sun (the scene's first Light) with soft
// wrap-around shading and a shadow map fitted to what the camera sees; animated water; characters posed
// from their Animators; particle effects as bursts of confetti.
//
// Material conventions: "_BaseColor" tints (its alpha below 1 draws the object see-through); "_BaseMap"
// names a procedural texture (see textures.h) with its offset and tiling. A mesh's parts take material
// slots in order (box: 0 top and bottom, 1 the four sides; cylinder and cone: 0 the caps, 1 the side;
// canopy: 0 top, 1 underside; sunbed: 0 frame, 1 cushion; banana: 0 body, 1 tips); parts past the last slot
// use the last slot. Inside a character (an object with an Animator), a material that sets no "_BaseColor"
// takes the colour of the nearest object above it with a mesh renderer, or, with none between it and the
// character, the colour of the character's body child (Animator::bodyPart, "Body" by default): limbs match
// the skin the game gives the body, and the trimmings of a garment the colour it gives the garment.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/camera.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/window/gl.h"
#include "platform/window/pose.h"
#include "platform/window/textures.h"

namespace resort {
class Scene;
class GameObject;
class MeshRenderer;
class Material;
class ParticleEffect;
class Light;
class Canvas;
class Component;
class Animator;
struct MeshData;
}  // namespace resort

namespace resort::gfx {

// Where the picture goes inside the drawable (letterboxed), in drawable pixels.
struct Viewport {
    int x = 0, y = 0, width = 720, height = 1280;
};

// A canvas placed in the world (a price label on a buy area, a notice over the hero).
struct WorldCanvas {
    Canvas* canvas = nullptr;
    Mat4 world{1.0f};
};

// A label or image on an object outside every canvas, drawn where the object is.
struct LooseUi {
    GameObject* object = nullptr;
    Mat4 world{1.0f};
};

struct RenderStats {
    int instances = 0;
    int culled = 0;
    int unseen = 0;  // out of the camera's view, drawn only as shadow casters
    int draws = 0;
    int shadowDraws = 0;
    int stillShadowRedraws = 0;  // times the still scenery's shadows were drawn again
    // Triangles handed to the driver, which sets each one up on the game's thread.
    int triangles = 0;
    int shadowTriangles = 0;
};

class SceneRenderer {
  public:
    // Needs the GL context current. `textures` are paintTextures(), which may have been painted on
    // another thread while the context opened.
    explicit SceneRenderer(std::vector<std::vector<uint8_t>> textures = paintTextures());
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Clears the viewport and draws the scene through its main camera (or the cameras' output).
    void draw(Scene& scene, const Viewport& viewport);
    // Has the driver build the program of each drawing state draw() uses, drawing nothing, so that a
    // software renderer (which builds one at the first draw in each state) can do that before the scene
    // is loaded rather than in the first frame.
    void warmUp(const Viewport& viewport);

    const CameraView& view() const { return view_; }
    Mat4 viewProjection() const { return viewProj_; }
    const std::vector<WorldCanvas>& worldCanvases() const { return worldCanvases_; }
    const std::vector<LooseUi>& looseUi() const { return looseUi_; }
    const RenderStats& stats() const { return stats_; }

    // Shadows off costs one pass less (for measuring).
    bool shadows = true;
    // Off: every caster's shadow is drawn every frame (for measuring what the cache saves).
    bool cacheStillShadows = true;

    // What the GPU reads per vertex and per instance; the attribute tables beside the shaders follow these.
    struct Vertex {
        float position[3];
        float normal[3];
        float uv[2];
        float delta[3];  // the first blend shape's offset
    };
    struct Instance {
        float model[16];
        float color[4];
        float st[4];
        float misc[4];  // texture layer, blend weight, water, casts no shadow
    };

    // The interface painter draws through here, with this renderer's program, vertex layout and drawing
    // state, so that a software renderer builds nothing more for it. A piece is an instance of a unit
    // square in x-y whose model matrix takes it straight to clip space, with its colour, its rectangle of
    // the atlas in `st` (as a mesh's tiling and offset), and misc[1] 1 to keep only the square's half
    // below its diagonal (a triangle: corners (0,0), (1,0), (1,1)). `atlas` is a one-layer RGBA8 array
    // texture with the scene's sampler settings, its alpha the mask. Drawn blended, depth tested and
    // depth written, in order.
    void drawInterface(GLuint atlas, const std::vector<Instance>& pieces);

  private:
    struct Mesh {
        std::string name;
        GLuint vao = 0, vbo = 0, ebo = 0;
        // First index and count of each part, and of all of them together (the whole mesh) after them.
        std::vector<std::pair<uint32_t, uint32_t>> parts;
        size_t partCount = 1;  // without the whole
        int wholePart = -1;    // none for a mesh of one part
        bool castsShadow = true;
        bool drawLast = false;  // ground planes: drawn after everything they would hide
        // Every line through it crosses a face turned towards the line's start (closed, or sheets made of
        // two faces back to back): its faces turned away from the sun can be left out of the shadow map.
        bool faced = false;
        float radius = 1.0f;
        float roundRadius = 0.0f;  // of its round outline, for the level of detail (0: not round)
        // A coarser outline drawn in its place into the shadow map, and in the picture where it is only a
        // few pixels across.
        int roughMesh = -1;
        int smallMesh = -1;  // fewer sides, for where it is a few dozen pixels across
    };
    struct Batch {
        std::vector<Instance> items;   // in the camera's view
        std::vector<Instance> unseen;  // out of view: shadow casters only
        GLintptr offset = 0;
    };

    int meshIndex(const std::string& name);
    // textureLayer, remembered by name: the name is matched by pieces, which is slow to do for every
    // textured part every frame.
    int layerOf(const std::string& texture);
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> layers_;
    int uploadMesh(const std::string& name, const MeshData& mesh, const std::vector<uint32_t>& partEnds,
                   bool castsShadow, float radius);
    // The character an object is drawn inside: its Animator, its pose this frame, and what a colourless
    // material takes there (all null outside a character).
    struct Character {
        const Animator* animator = nullptr;
        const PoseState* pose = nullptr;
        const Material* inherited = nullptr;
        // Off below an object destroyed this frame: the character no longer counts its parts there.
        bool posed = true;
        // Names the animator's part names as they were when last compared (see DrawnEntry::partNames).
        uint64_t namesStamp = 0;
    };
    // The components of an object that draw something, in order.
    struct Drawn {
        enum class Kind : uint8_t { Mesh, Skinned, Character, Particles, Canvas, Ui };
        Drawn(Kind k, Component* c) : kind(k), component(c) {}
        Kind kind;
        Component* component;
        // A mesh renderer's mesh, looked up again only when its name changes (-2: not yet).
        std::string meshName;
        int mesh = -2;
    };
    struct DrawnEntry {
        ObjectRef object;
        size_t componentCount = 0;
        std::vector<Drawn> drawn;
        uint64_t poseVersion = 0;
        uint64_t movedAtFrame = 0;
        // Drawn into the still scenery's shadows when they were last drawn, and unmoved since.
        bool inStillShadows = false;
        // A part of a character: the pose part its name was found to be, and under which of the
        // character's names and by which name of its own, so that it is asked again when either changes.
        PosePart part = PosePart::None;
        uint64_t partStamp = 0;
        std::string partName;
        // A character: a copy of its animator's part names, and the stamp they were given when they
        // last changed (stamps are never reused, so a part's stamp names one set of names).
        std::vector<std::string> partNames;
        uint64_t namesStamp = 0;
    };
    std::vector<Drawn>& drawnOf(GameObject& object, DrawnEntry& entry);
    uint64_t namesStampOf(DrawnEntry& character, const Animator& animator);
    void collect(GameObject& object, const Mat4& parentWorld, const Character& character, bool inCanvas,
                 int depth, bool parentStill = true);
    void addRenderer(const MeshRenderer& r, int mesh, const Mat4& world, const Material* inherited,
                     float blend);
    void addParticles(const ParticleEffect& p, const Mat4& world);
    void addInstance(int mesh, int part, const Mat4& world, const Vec4& color, const Vec4& st, int layer,
                     float blend);
    void readLight(Scene& scene);
    void fitShadow();
    // The opaque instances in view, nearest first in each batch, so that the depth test turns away the
    // hidden pixels of whatever lies behind before they are shaded.
    void sortNearestFirst();
    std::vector<std::pair<float, uint32_t>> sortKeys_;
    std::vector<Instance> sorted_;
    void upload();
    // kind 0: moving opaque, 1: transparent, 2: still opaque, 3: newly still opaque. Groups: what stands
    // (kStanding) and the ground planes under it (kGround), drawn after the still things they would hide.
    static constexpr int kStanding = 1, kGround = 2;
    void drawBatches(bool shadowPass, int kind, int groups = kStanding | kGround);
    // `picture`, if given, is cleared on the way (see there).
    void drawShadows(const Viewport* picture);
    // The window's framebuffer bound and cleared to the sky inside the viewport.
    void clearPicture(const Viewport& vp);
    // The depth state both passes start from, the shadow map drawn in it, the picture cleared if asked,
    // and the picture's viewport.
    void beginPasses(const Viewport& vp, bool clear);
    // The main pass's faces, blending, program and textures.
    void bindMainPass();
    // The opaque batches: the still scenery that stands and the ground planes, handed to the driver as
    // one chunk, then what moves.
    void drawOpaqueInChunks();
    // The see-through pass, then the state back to what the interface painter expects.
    void drawSeeThroughAndFinish();
    // What the still scenery's shadows depend on: the light's box, and the still casters (summed
    // over the set, so sets add up).
    uint64_t lightSignature() const;
    uint64_t castersSignature(const std::vector<Batch>& set) const;
    static constexpr uint64_t kStillFrames = 60;
    // Newly still casters wait for the next redraw of the still shadows, drawn with the moving ones
    // meanwhile; this many instances, or this long a wait, redraws them.
    static constexpr int kMaxFreshCasters = 64;
    static constexpr uint64_t kMaxFreshFrames = 300;
    uint64_t freshSince_ = 0;  // the frame the first of the waiting casters came to rest; 0: none wait
    void bindInstances(const Mesh& mesh, GLintptr offset);
    // The interface's unit square and its own instance buffer (see drawInterface).
    void setUpInterface();
    int quadMesh_ = -1;
    GLuint interfaceVbo_ = 0;
    GLsizeiptr interfaceCapacity_ = 0;
    GLint uInterface_ = -1;

    GLuint program_ = 0, shadowProgram_ = 0;
    GLint uViewProj_ = -1, uLight_ = -1, uTime_ = -1, uSunDir_ = -1, uSunReflect_ = -1, uSunColor_ = -1,
          uSky_ = -1, uGround_ = -1, uCamPos_ = -1, uFog_ = -1, uFogRange_ = -1, uTex_ = -1, uShadowMap_ = -1,
          uShadowLight_ = -1, uCasterLight_ = -1;
    GLuint textures_ = 0, instanceVbo_ = 0;
    // The shadow maps, used in turn (shadowAt_ this frame's), and the still shadows' redraw each holds
    // (0: it holds moving casters too).
    GLuint shadowTex_[2] = {}, shadowFbo_[2] = {};
    int shadowAt_ = 0;
    uint64_t mapGeneration_[2] = {};
    uint64_t stillGeneration_ = 0;  // counts the still shadows' redraws, from 1
    void copyStillShadows(int map);
    // The still shadows copied into the map the next frame draws its moving casters into (the one the
    // last frame sampled).
    void restoreNextShadowMap();
    // The still scenery's shadows, drawn again only when the light's box or the still set changes, and
    // copied into the shadow map before the moving casters are drawn over them each frame.
    GLuint stillShadowTex_ = 0, stillShadowFbo_ = 0;
    uint64_t stillSignature_ = 0;
    bool stillValid_ = false;
    uint64_t frame_ = 0;
    uint64_t namesStamps_ = 0;  // the last stamp given to a character's part names
    bool collectingStill_ = false;
    bool collectingFresh_ = false;  // still, but not yet in the still shadows
    std::vector<DrawnEntry*> freshEntries_;
    GLsizeiptr instanceCapacity_ = 0;
    static constexpr int kShadowSize = 1024;
    static constexpr int kMaxParts = 4;

    std::vector<Mesh> meshes_;
    std::unordered_map<std::string, int> meshByName_;
    std::vector<Batch> opaque_, transparent_, still_, fresh_;  // by mesh * kMaxParts + part
    std::vector<WorldCanvas> worldCanvases_;
    std::vector<LooseUi> looseUi_;
    std::unordered_map<const GameObject*, DrawnEntry> drawn_;
    // The entries in the order the last walk met their objects: the scene's tree changes seldom, so the
    // next walk mostly finds its object's entry at the same place without a hash look-up. (Map nodes
    // stay put; the list is emptied whenever entries are let go.)
    std::vector<DrawnEntry*> walk_;
    size_t walkAt_ = 0;
    DrawnEntry& entryOf(GameObject& object);
    Poser poser_;
    CameraView view_;
    Mat4 viewProj_{1.0f}, lightViewProj_{1.0f};
    Vec4 viewPlanes_[6];          // the camera's frustum, normals inwards
    float pixelsPerUnit_ = 1.0f;  // on screen, at a distance of one unit ahead
    std::vector<Instance> staging_;
    Mat4 lightView_{1.0f};
    Ref<Light> light_;
    const Scene* lightScene_ = nullptr;
    uint64_t lightRetryFrame_ = 0;
    Vec3 sunDir_{0.0f, 1.0f, 0.0f}, sunColor_{1.0f};
    Vec3 lightMin_{0.0f}, lightMax_{0.0f};
    // The light's box as last fitted, and the sun it was fitted for.
    Vec3 boxMin_{0.0f}, boxMax_{0.0f}, boxSun_{0.0f};
    double time_ = 0.0;
    int sphereMesh_ = -1;
    RenderStats stats_;
};

}  // namespace resort::gfx
