// The procedural art kit and the pose code: what the renderer draws must be well-formed geometry, the
// names the scene uses must resolve, and poses must follow the animation parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui_sound.h"
#include "platform/window/pose.h"
#include "platform/window/shapes.h"
#include "platform/window/textures.h"
#include "platform/window/ui_painter.h"

namespace resort::gfx {
namespace {

// Every triangle is wound so that its face normal agrees with its vertices' normals (a reversed face
// would be culled and leave a hole), has an area (the software renderer sets up even empty ones),
// indices are in range and parts tile the index list. A shape's shadow outline is checked the same way,
// and must cover the same box with the same parts and fewer triangles.
void expectWellFormed(const Shape& s) {
    const MeshData& m = s.mesh;
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    ASSERT_FALSE(s.partEnds.empty());
    EXPECT_EQ(s.partEnds.back(), m.indices.size());
    for (size_t i = 1; i < s.partEnds.size(); ++i) EXPECT_LE(s.partEnds[i - 1], s.partEnds[i]);
    int reversed = 0, empty = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) ASSERT_LT(m.indices[t + k], m.positions.size());
        const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                   c = m.positions[m.indices[t + 2]];
        const Vec3 face = glm::cross(b - a, c - a);
        if (glm::length(face) < 1e-9f) {
            ++empty;
            continue;
        }
        const Vec3 n = m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] + m.normals[m.indices[t + 2]];
        if (glm::dot(face, n) <= 0.0f) ++reversed;
    }
    EXPECT_EQ(reversed, 0);
    EXPECT_EQ(empty, 0);
    for (const Vec3& p : m.positions) EXPECT_LE(glm::length(p), s.radius + 1e-4f);
}

std::pair<Vec3, Vec3> boundsOf(const MeshData& m) {
    Vec3 lo(1e9f), hi(-1e9f);
    for (const Vec3& p : m.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo, hi};
}

TEST(ArtKit, EveryShapeIsWellFormedAndWoundOutwards) {
    int rough = 0;
    for (const std::string& name : shapeNames()) {
        SCOPED_TRACE(name);
        const Shape s = makeShape(name);
        expectWellFormed(s);
        const Shape outline = makeShadowShape(name), small = makeSmallShape(name);
        ASSERT_EQ(outline.mesh.indices.empty(), small.mesh.indices.empty());
        if (outline.mesh.indices.empty()) continue;
        ++rough;
        const auto [lo, hi] = boundsOf(s.mesh);
        for (const Shape* coarse : {&small, &outline}) {
            SCOPED_TRACE(coarse == &small ? "small" : "shadow outline");
            expectWellFormed(*coarse);
            EXPECT_EQ(coarse->partEnds.size(), s.partEnds.size());
            const auto [roughLo, roughHi] = boundsOf(coarse->mesh);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(roughLo[k], lo[k], 0.02f);
                EXPECT_NEAR(roughHi[k], hi[k], 0.02f);
            }
        }
        EXPECT_LT(small.mesh.indices.size(), s.mesh.indices.size());
        EXPECT_LT(outline.mesh.indices.size(), small.mesh.indices.size());
    }
    EXPECT_GE(rough, 2) << "the sphere and capsule, which the characters are made of, have outlines";
    EXPECT_TRUE(makeShadowShape("no such shape").mesh.indices.empty());
}

// Faces point out of the solid shapes and the canopy's top faces up, so the culled side is the hidden one.
TEST(ArtKit, FacesPointOutwards) {
    for (const char* name : {"box", "cylinder", "sphere", "capsule", "cone", "dome", "note", "torus"}) {
        SCOPED_TRACE(name);
        const MeshData m = makeShape(name).mesh;
        Vec3 centre(0.0f);
        for (const Vec3& p : m.positions) centre += p;
        centre /= static_cast<float>(m.positions.size());
        int inward = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                       c = m.positions[m.indices[t + 2]];
            const Vec3 face = glm::cross(b - a, c - a);
            const Vec3 mid = (a + b + c) / 3.0f;
            // The torus is not star-shaped about its centre: measure from the tube's core instead.
            Vec3 from = centre;
            if (std::string(name) == "torus") from = glm::normalize(Vec3(mid.x, 0, mid.z)) * 0.4f;
            if (glm::length(face) > 1e-9f && glm::dot(face, mid - from) <= 0.0f) ++inward;
        }
        EXPECT_EQ(inward, 0);
    }
    // The canopy is open underneath: its top part must face the sky.
    const Shape canopy = makeShape("canopy");
    float up = 0.0f;
    for (uint32_t i = 0; i < canopy.partEnds[0]; i += 3) {
        const Vec3 a = canopy.mesh.positions[canopy.mesh.indices[i]],
                   b = canopy.mesh.positions[canopy.mesh.indices[i + 1]],
                   c = canopy.mesh.positions[canopy.mesh.indices[i + 2]];
        up += glm::cross(b - a, c - a).y;
    }
    EXPECT_GT(up, 0.0f);
}

// The round solids are closed at every detail level: each edge, by position, is walked once each way.
// A ring joined to one with fewer sides must not leave a crack or a vertex in the middle of an edge.
TEST(ArtKit, RoundSolidsAreClosedAtEveryDetail) {
    for (const char* name : {"sphere", "capsule", "dome", "cylinder", "cone"}) {
        for (const Shape& s : {makeShape(name), makeSmallShape(name), makeShadowShape(name)}) {
            SCOPED_TRACE(std::string(name) + " with " + std::to_string(s.mesh.indices.size() / 3) +
                         " triangles");
            const MeshData& m = s.mesh;
            auto key = [&](uint32_t i) {
                const Vec3 p = glm::round(m.positions[i] * 1e4f);
                return std::tuple<int, int, int>(static_cast<int>(p.x), static_cast<int>(p.y),
                                                 static_cast<int>(p.z));
            };
            std::map<std::pair<std::tuple<int, int, int>, std::tuple<int, int, int>>, int> edges;
            for (size_t t = 0; t < m.indices.size(); t += 3)
                for (int k = 0; k < 3; ++k) ++edges[{key(m.indices[t + k]), key(m.indices[t + (k + 1) % 3])}];
            int open = 0;
            for (const auto& [edge, count] : edges) {
                const auto back = edges.find({edge.second, edge.first});
                if (count != 1 || back == edges.end() || back->second != 1) ++open;
            }
            EXPECT_EQ(open, 0);
        }
    }
}

TEST(ArtKit, PrimitivesHaveTheEngineSizes) {
    struct Case {
        const char* name;
        Vec3 extent;
    };
    for (const Case& c : {Case{"box", {1, 1, 1}}, Case{"cylinder", {1, 2, 1}}, Case{"capsule", {1, 2, 1}},
                          Case{"sphere", {1, 1, 1}}, Case{"plane", {10, 0, 10}}}) {
        SCOPED_TRACE(c.name);
        Vec3 lo(1e9f), hi(-1e9f);
        for (const Vec3& p : makeShape(c.name).mesh.positions) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(hi[k] - lo[k], c.extent[k], 0.02f);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(hi[k] + lo[k], 0.0f, 0.02f) << "centred on the origin";
    }
}

// The parasol's one blend shape folds the canopy: weight 100 pulls the rim in and down.
TEST(ArtKit, CanopyClosesThroughItsBlendShape) {
    registerShapedMeshes();
    const auto canopy = findShapedMesh("canopy");
    ASSERT_TRUE(canopy);
    ASSERT_EQ(canopy->blendShapes.size(), 1u);
    float openRadius = 0, closedRadius = 0;
    const std::vector<Vec3> closed = canopy->blended({100.0f});
    for (size_t i = 0; i < closed.size(); ++i) {
        openRadius = std::max(openRadius, std::hypot(canopy->positions[i].x, canopy->positions[i].z));
        closedRadius = std::max(closedRadius, std::hypot(closed[i].x, closed[i].z));
    }
    EXPECT_GT(openRadius, 0.9f);
    EXPECT_LT(closedRadius, 0.2f);
}

TEST(ArtKit, TextureAndSpriteNamesResolve) {
    EXPECT_EQ(textureLayer(""), 0);
    EXPECT_EQ(textureLayer("no such texture"), 0);
    EXPECT_EQ(textureNames()[static_cast<size_t>(textureLayer("Water"))], std::string("water"));
    EXPECT_EQ(textureNames()[static_cast<size_t>(textureLayer("MoneyTexture"))], std::string("money"));
    EXPECT_EQ(textureNames()[static_cast<size_t>(textureLayer("SeaSurface"))], std::string("water"));
    EXPECT_TRUE(isWaterLayer(textureLayer("pool")));
    EXPECT_FALSE(isWaterLayer(textureLayer("sand")));
    for (size_t l = 0; l < textureNames().size(); ++l)
        EXPECT_EQ(paintTexture(static_cast<int>(l)).size(),
                  static_cast<size_t>(kTextureSize * kTextureSize * 4));

    EXPECT_EQ(spriteShapeOf(""), SpriteShape::Rect);
    EXPECT_EQ(spriteShapeOf("panel"), SpriteShape::Rect);
    EXPECT_EQ(spriteShapeOf("RoundedPanel"), SpriteShape::Rounded);
    EXPECT_EQ(spriteShapeOf("ring"), SpriteShape::Ring);
    EXPECT_EQ(spriteShapeOf("Knob"), SpriteShape::Disc);
    EXPECT_EQ(spriteShapeOf("moneyIcon"), SpriteShape::Money);
    EXPECT_EQ(spriteShapeOf(SoundButton::kSpriteOn), SpriteShape::Speaker);
    EXPECT_EQ(spriteShapeOf(SoundButton::kSpriteOff), SpriteShape::SpeakerMuted);
}

// Pitch of a part's pose in degrees (rotation about x; negative swings forward).
float pitchOf(PosePart part, const PoseState& s) {
    const Quat q = partPose(part, s).rotation;
    return glm::degrees(2.0f * std::atan2(q.x, q.w));
}

TEST(Pose, FollowsTheAnimationParameters) {
    PoseState idle;
    for (PosePart p : {PosePart::LegL, PosePart::LegR, PosePart::ArmL, PosePart::ArmR, PosePart::Model})
        EXPECT_NEAR(pitchOf(p, idle), 0.0f, 1e-3f);

    PoseState walk;
    walk.walk = 1.0f;
    walk.phase = 1.5707963f;  // mid-stride
    EXPECT_GT(std::abs(pitchOf(PosePart::LegL, walk)), 20.0f);
    EXPECT_NEAR(pitchOf(PosePart::LegL, walk), -pitchOf(PosePart::LegR, walk), 1e-3f)
        << "legs swing opposite";
    EXPECT_LT(pitchOf(PosePart::LegL, walk) * pitchOf(PosePart::ArmL, walk), 0.0f) << "arms counter the legs";

    PoseState sit;
    sit.sit = 1.0f;
    EXPECT_LT(pitchOf(PosePart::LegL, sit), -80.0f);
    EXPECT_LT(pitchOf(PosePart::LegR, sit), -80.0f);

    PoseState carry;
    carry.carry = 1.0f;
    EXPECT_LT(pitchOf(PosePart::ArmL, carry), -60.0f) << "arms held forward under the load";

    PoseState swim;
    swim.swim = 1.0f;
    EXPECT_GT(pitchOf(PosePart::Model, swim), 60.0f) << "the body lies forward in the water";
    EXPECT_LT(partPose(PosePart::Model, swim).offset.y, 0.0f);

    EXPECT_EQ(posePartOf("LeftLeg"), PosePart::LegL);
    EXPECT_EQ(posePartOf("ArmR"), PosePart::ArmR);
    EXPECT_EQ(posePartOf("Body"), PosePart::None);
}

// The poser eases towards a new parameter over frames and forgets characters that are gone.
TEST(Pose, EasesAndForgets) {
    Engine engine;
    auto owned = std::make_unique<Scene>(engine, "pose");
    Scene& scene = engine.setScene(std::move(owned));
    Animator& a = scene.createObject("Npc").addComponent<Animator>();
    Poser poser;
    poser.begin(0.0);
    EXPECT_FLOAT_EQ(poser.state(a).walk, 0.0f);
    poser.end();
    a.setBool("walk", true);
    poser.begin(1.0 / 60.0);
    const float first = poser.state(a).walk;
    poser.end();
    EXPECT_GT(first, 0.05f);
    EXPECT_LT(first, 0.5f);
    poser.begin(1.0);
    EXPECT_GT(poser.state(a).walk, 0.99f);
    poser.end();
    EXPECT_EQ(poser.trackedCount(), 1u);
    poser.begin(1.1);
    poser.end();
    EXPECT_EQ(poser.trackedCount(), 0u);
}

// The stride a character starts in depends only on the order the poser meets characters, not on where
// they happen to live in memory: the same game draws the same picture on every run, and neighbours still
// walk out of step.
TEST(Pose, StridesStartTheSameInEveryRunAndDifferBetweenNeighbours) {
    auto phases = [](int padding) {
        Engine engine;
        Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "pose"));
        // Objects made first put the characters at other addresses in each run.
        for (int i = 0; i < padding; ++i) scene.createObject("Filler").addComponent<Animator>();
        std::vector<Animator*> walkers;
        for (int i = 0; i < 3; ++i) walkers.push_back(&scene.createObject("Npc").addComponent<Animator>());
        Poser poser;
        poser.begin(0.0);
        std::vector<float> out;
        for (Animator* a : walkers) out.push_back(poser.state(*a).phase);
        poser.end();
        return out;
    };
    const std::vector<float> first = phases(0);
    EXPECT_EQ(phases(7), first);
    EXPECT_EQ(phases(31), first);
    EXPECT_GT(std::abs(first[0] - first[1]), 0.5f);
    EXPECT_GT(std::abs(first[1] - first[2]), 0.5f);
    EXPECT_GT(std::abs(first[0] - first[2]), 0.5f);
}

}  // namespace
}  // namespace resort::gfx
