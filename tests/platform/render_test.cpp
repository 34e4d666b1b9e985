/*
 * Tests of how renderers, materials, meshes, particle effects and cameras behave when driven from
 * outside. Most tests build an engine with one scene, add components to named objects, change them
 * by setters, by a field visitor or by loading scene text, and then read the results back. Mesh
 * checks work on the raw vertex and index data, without drawing. What depends on time or
 * activation is checked after calls to engine.frame, since components start and effects run down
 * while frames pass.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"

using namespace resort;

TEST(Material, EveryObjectOwnsItsCopies) {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
    Material skin(Color(0.9f, 0.7f, 0.6f, 1));
    skin.setTexture(Material::kBaseMap, "skin");

    MeshRenderer& a = scene.createObject("npc1").addComponent<MeshRenderer>();
    MeshRenderer& b = scene.createObject("npc2").addComponent<MeshRenderer>();
    // Writing to slot 1 after slot 0 makes the list two long, which the count at the end confirms.
    // Both slots get the same material, so a later change to slot 1 would show up in slot 0 if
    // they shared it.
    a.setMaterial(0, skin);
    a.setMaterial(1, skin);
    b.materials() = a.materials();  // what copying a template does

    a.material(1).setColor(Color(1, 0, 0, 1));
    a.material(1).setTextureOffset(Material::kBaseMap, Vec2(0, -1));
    EXPECT_EQ(a.material(1).color(), Color(1, 0, 0, 1));
    EXPECT_EQ(b.material(1).color(), Color(0.9f, 0.7f, 0.6f, 1));
    EXPECT_EQ(b.material(1).textureOffset(), Vec2(0));
    EXPECT_EQ(a.material(0), b.material(0));
    EXPECT_EQ(skin.color(), Color(0.9f, 0.7f, 0.6f, 1));  // the model is untouched too
    EXPECT_EQ(a.materialCount(), 2u);
}

// A property that was never set still reads as a usable default: colour all ones, texture scale 1,
// offset 0. Asking whether a colour is set tells that default apart from a stored value. Scale and
// offset are kept by texture name, so an offset on the base map leaves the bump map's at 0.
TEST(Material, NamedPropertiesAndDefaults) {
    Material m;
    EXPECT_EQ(m.color(), Color(1));
    EXPECT_FALSE(m.hasColor(Material::kBaseColor));
    EXPECT_EQ(m.textureScale(Material::kBumpMap), Vec2(1));
    m.setTextureScale(Material::kBumpMap, Vec2(4, 2));
    m.setTextureOffset(Material::kBaseMap, Vec2(0, 0.5f));
    // A colour stored under its own name must not leak into the base colour, which still reads as
    // all ones below.
    m.setColor("_EmissionColor", Color(0, 1, 0, 1));
    EXPECT_EQ(m.textureScale(Material::kBumpMap), Vec2(4, 2));
    EXPECT_EQ(m.textureOffset(Material::kBumpMap), Vec2(0));
    EXPECT_EQ(m.textureOffset(), Vec2(0, 0.5f));
    EXPECT_EQ(m.color("_EmissionColor"), Color(0, 1, 0, 1));
    EXPECT_EQ(m.color(), Color(1));
}

namespace {
// Sets the list fields it is given, and nothing else: a stand-in for the scene loader.
struct ListSetter : FieldVisitor {
    // The keys are field names. A field whose name has no entry keeps the value the component
    // already had, so a visitor with empty maps changes nothing.
    std::map<std::string, std::vector<Vec4>> vec4s;
    std::map<std::string, std::vector<std::string>> strings;
    std::map<std::string, std::vector<float>> floats;
    std::string mesh;
    void operator()(const char*, bool&) override {}
    void operator()(const char*, int&) override {}
    void operator()(const char*, float&) override {}
    void operator()(const char* n, std::string& v) override {
        // An empty mesh name counts as "not given", so the component's own mesh survives the
        // visit.
        if (std::string(n) == "mesh" && !mesh.empty()) v = mesh;
    }
    void operator()(const char*, Vec2&) override {}
    void operator()(const char*, Vec3&) override {}
    void operator()(const char*, Vec4&) override {}
    void operator()(const char*, ObjectRef&) override {}
    void operator()(const char*, Template&) override {}
    void operator()(const char*, std::vector<int>&) override {}
    void operator()(const char* n, std::vector<float>& v) override {
        // The count check matters: operator[] on a missing key would insert an empty vector, and
        // assigning that would wipe the component's list.
        if (floats.count(n)) v = floats[n];
    }
    void operator()(const char* n, std::vector<std::string>& v) override {
        if (strings.count(n)) v = strings[n];
    }
    void operator()(const char*, std::vector<Vec3>&) override {}
    void operator()(const char* n, std::vector<Vec4>& v) override {
        if (vec4s.count(n)) v = vec4s[n];
    }
    void operator()(const char*, std::vector<ObjectRef>&) override {}
    using FieldVisitor::operator();

  protected:
    // Component references are left untouched, and false is returned for single ones and lists
    // alike.
    bool componentRef(const char*, ObjectRef&, HasComponent) override { return false; }
    bool componentRefList(const char*, std::vector<ObjectRef>&, HasComponent) override { return false; }
};
}  // namespace

TEST(MeshRenderer, SceneFieldsFillTheSlots) {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
    MeshRenderer& r = scene.createObject("machine").addComponent<MeshRenderer>();
    ListSetter set;
    set.mesh = "cylinder";
    // The lists differ in length on purpose: one colour but two textures and two scale/offset
    // entries. The renderer must end up with two slots, so a short list does not cut off the
    // others.
    set.vec4s["colors"] = {Vec4(1, 0, 0, 1)};
    set.strings["textures"] = {"", "screen"};
    // Each entry packs the scale in x and y and the offset in z and w. The second one, (2, 1, 0,
    // 0.5), reads back as scale (2, 1) and offset (0, 0.5).
    set.vec4s["baseMapST"] = {Vec4(1, 1, 0, 0), Vec4(2, 1, 0, 0.5f)};
    r.visitFields(set);
    ASSERT_EQ(r.materialCount(), 2u);
    EXPECT_EQ(r.meshKind(), MeshKind::Cylinder);
    EXPECT_EQ(r.material(0).color(), Color(1, 0, 0, 1));
    EXPECT_EQ(r.material(1).texture(), "screen");
    EXPECT_EQ(r.material(1).textureScale(), Vec2(2, 1));
    EXPECT_EQ(r.material(1).textureOffset(), Vec2(0, 0.5f));
    // Held by value, not by reference, so that it still shows the old state after the second
    // visit.
    const Material before = r.material(1);
    ListSetter none;  // a visitor that only reads leaves everything as it was
    r.visitFields(none);
    EXPECT_EQ(r.material(1), before);
    EXPECT_EQ(r.materialCount(), 2u);
}

TEST(MeshData, PrimitivesFaceOutwardsAndShapedMeshesResolve) {
    const std::pair<const char*, MeshData> meshes[] = {{"box", makeBox()},
                                                       {"cylinder", makeCylinder()},
                                                       {"sphere", makeSphere()},
                                                       {"capsule", makeCapsule()}};
    for (const auto& [name, m] : meshes) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(m.indices.empty());
        // The loop below reads indices t, t + 1 and t + 2, so a count that is no multiple of 3 has
        // to end the test here.
        ASSERT_EQ(m.indices.size() % 3, 0u);
        ASSERT_EQ(m.normals.size(), m.positions.size());
        // The bounds start inside out, lo high and hi low, so the first vertex replaces both.
        Vec3 lo(1e9f), hi(-1e9f);
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                       c = m.positions[m.indices[t + 2]];
            // The cross product follows the winding of a, b, c, so swapping two indices of a
            // triangle flips its sign. A triangle without area gives a zero vector and fails the
            // strict comparison too.
            const Vec3 face = glm::cross(b - a, c - a);
            // Convex and centred: every face's winding normal points away from the centre.
            EXPECT_GT(glm::dot(face, (a + b + c) / 3.0f), 0.0f) << "triangle " << t / 3;
        }
        for (const Vec3& p : m.positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        EXPECT_NEAR(hi.x - lo.x, 1.0f, 1e-4f);
    }
    // The first vertex is the top of the capsule, at half its height above the centre.
    EXPECT_NEAR(makeCapsule().positions.front().y, 1.0f, 1e-5f);  // 2 tall

    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
    MeshData canopy = makeSphere(8, 4);
    // A blend shape holds one offset per vertex, so its size has to match the positions. Here full
    // weight moves each vertex down by 1.
    canopy.blendShapes.push_back({"fold", std::vector<Vec3>(canopy.positions.size(), Vec3(0, -1, 0))});
    // The renderer finds this mesh by name, so it is registered before the lookups below. The
    // local canopy stays as the unblended reference for the last comparison.
    registerShapedMesh("testCanopy", canopy);
    SkinnedMeshRenderer& r = scene.createObject("Parasol").addComponent<SkinnedMeshRenderer>();
    r.mesh = "testCanopy";
    EXPECT_EQ(r.meshKind(), MeshKind::Shaped);
    EXPECT_EQ(r.blendShapeCount(), 1);
    EXPECT_EQ(r.blendShapeIndex("fold"), 0);
    EXPECT_EQ(r.blendShapeIndex("open"), -1);
    // A weight that was never set reads as 0, and so does one for an index beyond the shapes, as
    // with 7 below. Setting is stricter: it returns false for an index that has no shape.
    EXPECT_EQ(r.blendShapeWeight(0), 0.0f);
    EXPECT_TRUE(r.setBlendShapeWeight(0, 100.0f));
    EXPECT_EQ(r.blendShapeWeight(0), 100.0f);
    EXPECT_FALSE(r.setBlendShapeWeight(1, 50.0f));  // no such shape
    EXPECT_FALSE(r.setBlendShapeWeight(-1, 50.0f));
    EXPECT_EQ(r.blendShapeWeight(7), 0.0f);
    r.setBlendShapeWeight(0, 50.0f);
    // Weights run to 100, so 50 applies half the offset: y drops by 0.5 * 1 = 0.5.
    const auto moved = r.meshData()->blended(r.blendShapeWeights());
    EXPECT_NEAR(moved[0].y, canopy.positions[0].y - 0.5f, 1e-6f);
    // A renderer with no mesh name set falls back to a box: 6 faces of 2 triangles make 36
    // indices.
    EXPECT_EQ(scene.createObject("x").addComponent<MeshRenderer>().meshData()->indices.size(), 36u);

    MeshRenderer& unknown = scene.createObject("y").addComponent<MeshRenderer>();
    unknown.mesh = "nothing-by-that-name";
    // An unknown name yields null instead of the default box, so callers must check before using
    // the data.
    EXPECT_EQ(unknown.meshData(), nullptr);
}

TEST(ParticleEffect, PlaysOnActivationAndRunsOut) {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
    GameObject& nova = scene.createObject("nova");
    ParticleEffect& p = nova.addComponent<ParticleEffect>();
    p.duration = 0.5f;
    // Switched off before the first frame, so the effect has had no chance to start by itself.
    nova.setActive(false);
    engine.frame(0.02f);
    EXPECT_FALSE(p.isPlaying());
    nova.setActive(true);  // shown: plays once its start runs
    engine.frame(0.02f);
    EXPECT_TRUE(p.isPlaying());
    EXPECT_EQ(p.playCount(), 1);
    // 26 frames of 0.02 s add 0.52 s, just past the duration of 0.5 s.
    for (int i = 0; i < 26; ++i) engine.frame(0.02f);
    EXPECT_FALSE(p.isPlaying());
    // Looping does not restart an effect that has run out, so play() is called as well. The 50
    // frames then cover 1 s, twice the duration, and only stop() ends it.
    p.loop = true;
    p.play();
    for (int i = 0; i < 50; ++i) engine.frame(0.02f);
    EXPECT_TRUE(p.isPlaying());
    p.stop();
    EXPECT_FALSE(p.isPlaying());
}

TEST(RenderSceneFile, RenderersCamerasAndSoundsLoadFromTheScene) {
    Engine engine;
    // The colours come in two notations, a hex string and a list of numbers. The parasol names a
    // mesh that this test never registers.
    Scene& scene = engine.setScene(loadSceneFromString(engine, R"({
      "objects": [
        { "name": "Machine", "components": [
            { "type": "MeshRenderer", "mesh": "box", "colors": ["#FF0000", [0, 0, 1]], "textures": ["", "belt"] },
            { "type": "AudioSource", "clip": "hum", "loop": true, "volume": 0.5, "playOnAwake": true },
            { "type": "ParticleEffect", "duration": 2, "playOnAwake": false } ] },
        { "name": "Parasol", "components": [ { "type": "SkinnedMeshRenderer", "mesh": "canopyFromScene",
                                               "blendShapeWeights": [100] } ] },
        { "name": "Vcam2", "components": [ { "type": "VirtualCamera", "priority": 20, "fieldOfView": 40 } ] },
        { "name": "Vcam4", "components": [ { "type": "VirtualCamera", "priority": 8 } ] },
        { "name": "Main", "components": [ { "type": "Camera" }, { "type": "Animator", "speed": 2 } ] }
      ]
    })",
                                                       "render.json"));
    MeshRenderer* r = scene.find("Machine")->getComponent<MeshRenderer>();
    ASSERT_EQ(r->materialCount(), 2u);
    EXPECT_EQ(r->material(0).color(), Color(1, 0, 0, 1));
    EXPECT_EQ(r->material(1).texture(), "belt");
    auto* parasol = scene.find("Parasol")->getComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(parasol->blendShapeWeight(0), 100.0f);  // no mesh data: the scene's weights count
    // Playing state and camera choice are read after a frame has run, while the material and
    // weight checks above need none.
    engine.frame(1.0f / 60);
    EXPECT_TRUE(scene.find("Machine")->getComponent<AudioSource>()->isPlaying());
    EXPECT_FALSE(scene.find("Machine")->getComponent<ParticleEffect>()->isPlaying());
    // The virtual camera with the higher priority is live: 20 beats 8.
    EXPECT_EQ(scene.cameras().liveCamera()->gameObject().name(), "Vcam2");
    // The scene text gives Main no field of view, so the 40 has to come from the live virtual
    // camera.
    EXPECT_EQ(scene.cameras().mainCamera()->lens.fieldOfView, 40.0f);
    EXPECT_EQ(scene.find("Main")->getComponent<Animator>()->speed, 2.0f);
}
