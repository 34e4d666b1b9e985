#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"

using namespace resort;

namespace {

constexpr float kEps = 1e-4f;

void expectNear(Vec3 a, Vec3 b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct CameraScene : ::testing::Test {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));

    VirtualCamera& vcam(const char* name, Vec3 position, float yaw, int priority, float fov = 60.0f) {
        GameObject& o = scene.createObject(name);
        o.transform().setPosition(position);
        o.transform().setEulerAngles(Vec3(0, yaw, 0));
        auto& v = o.addComponent<VirtualCamera>();
        v.setPriority(priority);
        v.lens.fieldOfView = fov;
        return v;
    }
};

}  // namespace

TEST_F(CameraScene, BlendsToTheHigherPriorityAndEndsExactlyOnIt) {
    Cameras& cams = scene.cameras();
    cams.blendTime = 1.0f;
    VirtualCamera& a = vcam("A", Vec3(0, 10, 0), 0, 10, 40);
    VirtualCamera& b = vcam("B", Vec3(10, 20, -4), 90, 5, 80);
    auto& brain = scene.createObject("Main").addComponent<Camera>();

    cams.update(0.1f);  // the first live camera is cut to
    EXPECT_EQ(cams.liveCamera(), &a);
    EXPECT_FALSE(cams.isBlending());
    expectNear(cams.output().position, Vec3(0, 10, 0));
    expectNear(brain.transform().position(), Vec3(0, 10, 0));

    b.setPriority(20);
    cams.update(0.5f);
    EXPECT_EQ(cams.liveCamera(), &b);
    EXPECT_TRUE(cams.isBlending());
    // Half way in time is half way in pose: ease in-out is symmetric.
    expectNear(cams.output().position, Vec3(5, 15, -2));
    EXPECT_NEAR(cams.output().lens.fieldOfView, 60.0f, kEps);
    const float yaw = toEulerDegrees(cams.output().rotation).y;
    EXPECT_NEAR(yaw, 45.0f, 0.05f);

    cams.update(0.25f);  // eased: past three quarters of the way at 3/4 of the time
    EXPECT_GT(cams.output().position.x, 7.5f);
    EXPECT_LT(cams.output().position.x, 10.0f);

    cams.update(0.25f);
    EXPECT_FALSE(cams.isBlending());
    EXPECT_EQ(cams.output().position, b.pose().position);  // exactly, not nearly
    EXPECT_EQ(cams.output().lens.fieldOfView, 80.0f);
    expectNear(brain.transform().position(), Vec3(10, 20, -4));
    EXPECT_EQ(brain.lens.fieldOfView, 80.0f);
}

TEST_F(CameraScene, TiesGoToTheMostRecentlyActivatedOrRaised) {
    Cameras& cams = scene.cameras();
    VirtualCamera& a = vcam("A", Vec3(0), 0, 10);
    VirtualCamera& b = vcam("B", Vec3(1), 0, 10);
    cams.update(0.0f);
    EXPECT_EQ(cams.liveCamera(), &b);  // created later

    b.gameObject().setActive(false);
    cams.update(0.0f);
    EXPECT_EQ(cams.liveCamera(), &a);
    b.gameObject().setActive(true);
    cams.update(0.0f);
    EXPECT_EQ(cams.liveCamera(), &b);

    a.setPriority(5);
    a.setPriority(10);  // a raise back to the tie makes it the newest
    cams.update(0.0f);
    EXPECT_EQ(cams.liveCamera(), &a);
    b.setPriority(10);  // setting the same value is no raise
    cams.update(0.0f);
    EXPECT_EQ(cams.liveCamera(), &a);

    a.setEnabled(false);
    cams.update(0.0f);
    EXPECT_EQ(cams.liveCamera(), &b);
}

TEST_F(CameraScene, SwitchingMidBlendContinuesFromTheCurrentOutput) {
    Cameras& cams = scene.cameras();
    VirtualCamera& a = vcam("A", Vec3(0, 0, 0), 0, 10);
    VirtualCamera& b = vcam("B", Vec3(10, 0, 0), 0, 5);
    cams.update(0.0f);
    b.setPriority(20);
    cams.update(0.5f);
    const Vec3 mid = cams.output().position;
    a.setPriority(30);  // back to A before B was reached
    cams.update(1e-4f);
    EXPECT_EQ(cams.liveCamera(), &a);
    expectNear(cams.output().position, mid, 1e-3f);  // no jump
    cams.update(1.0f);
    EXPECT_EQ(cams.output().position, Vec3(0, 0, 0));
}

TEST_F(CameraScene, DestroyedOrMissingCamerasNeitherCrashNorMoveTheOutput) {
    Cameras& cams = scene.cameras();
    cams.update(0.1f);
    EXPECT_EQ(cams.liveCamera(), nullptr);
    VirtualCamera& a = vcam("A", Vec3(3, 0, 0), 0, 10);
    VirtualCamera& b = vcam("B", Vec3(-3, 0, 0), 0, 20);
    cams.update(0.1f);
    EXPECT_EQ(cams.liveCamera(), &b);
    scene.destroy(b.gameObject());
    engine.frame(0.5f);  // frame step 7 blends towards A
    EXPECT_EQ(cams.liveCamera(), &a);
    EXPECT_TRUE(cams.isBlending());
    engine.frame(0.6f);
    EXPECT_EQ(cams.output().position, Vec3(3, 0, 0));
    a.gameObject().setActive(false);
    engine.frame(0.1f);
    EXPECT_EQ(cams.liveCamera(), nullptr);
    EXPECT_EQ(cams.output().position, Vec3(3, 0, 0));
}

// A camera 10 up and 10 back, pitched 45 degrees down, looks at the origin.
CameraPose lookingAtOrigin(bool orthographic) {
    CameraPose p;
    p.position = Vec3(0, 10, -10);
    p.rotation = lookRotation(Vec3(0, -10, 10));
    p.lens.orthographic = orthographic;
    p.lens.orthographicSize = 5.0f;
    return p;
}

TEST(CameraView, ScreenCentreMeetsTheGroundWhereTheCameraLooks) {
    const Vec2 screen(720, 1280);
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        const CameraView view(lookingAtOrigin(ortho), screen);
        const auto hit = view.screenToPlaneY(screen * 0.5f, 0.0f);
        ASSERT_TRUE(hit.has_value());
        expectNear(*hit, Vec3(0, 0, 0));
        const Vec3 back = view.worldToScreen(Vec3(0, 0, 0));
        EXPECT_NEAR(back.x, 360.0f, 0.01f);
        EXPECT_NEAR(back.y, 640.0f, 0.01f);
        EXPECT_NEAR(back.z, std::sqrt(200.0f), 1e-3f);

        // Screen right is world +x; higher on the screen is further away on the ground.
        const auto right = view.screenToPlaneY(Vec2(500, 640), 0.0f);
        const auto up = view.screenToPlaneY(Vec2(360, 300), 0.0f);
        ASSERT_TRUE(right && up);
        EXPECT_GT(right->x, 0.0f);
        EXPECT_NEAR(right->z, 0.0f, 1e-3f);
        EXPECT_GT(up->z, 0.0f);
        EXPECT_NEAR(up->x, 0.0f, 1e-3f);

        // Round trip of an arbitrary point, on a raised plane too.
        for (float h : {0.0f, 1.5f}) {
            const auto p = view.screenToPlaneY(Vec2(123, 987), h);
            ASSERT_TRUE(p.has_value());
            EXPECT_NEAR(p->y, h, 1e-4f);
            const Vec3 s = view.worldToScreen(*p);
            EXPECT_NEAR(s.x, 123.0f, 0.01f);
            EXPECT_NEAR(s.y, 987.0f, 0.01f);
        }
    }
}

TEST(CameraView, OrthographicScaleAndTheCameraPlane) {
    // Facing +z from the origin: the steering case, screen points to world x and y.
    CameraPose p;
    p.lens.orthographic = true;
    p.lens.orthographicSize = 5.0f;
    const CameraView view(p, Vec2(720, 1280));
    const float halfWidth = 5.0f * 720.0f / 1280.0f;
    expectNear(view.screenToWorldPoint(Vec2(720, 0)), Vec3(halfWidth, 5, 0));
    expectNear(view.screenToWorldPoint(Vec2(0, 1280), 3.0f), Vec3(-halfWidth, -5, 3));
    expectNear(view.screenToWorldPoint(Vec2(360 + 72, 640)), Vec3(halfWidth * 0.2f, 0, 0));
    // Looking level: no ground point.
    EXPECT_FALSE(view.screenToPlaneY(Vec2(360, 640), 0.0f).has_value());
}

TEST(CameraView, PerspectiveFieldOfViewAndPlaneBehind) {
    CameraPose p;  // at the origin, facing +z, 60 degrees tall
    const CameraView view(p, Vec2(720, 1280));
    // The top edge of the screen at depth d lies d * tan(30) up.
    expectNear(view.screenToWorldPoint(Vec2(360, 0), 10.0f),
               Vec3(0, 10.0f * std::tan(glm::radians(30.0f)), 10));
    // The upper half of the screen never meets the ground below the camera.
    EXPECT_FALSE(view.screenToPlaneY(Vec2(360, 100), -1.0f).has_value());
    EXPECT_TRUE(view.screenToPlaneY(Vec2(360, 1200), -1.0f).has_value());
    EXPECT_LT(view.worldToScreen(Vec3(0, 0, -5)).z, 0.0f);  // behind
}

TEST(CameraView, GlMatricesAgreeWithWorldToScreen) {
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        CameraPose pose = lookingAtOrigin(ortho);
        pose.rotation = pose.rotation * eulerDegrees(Vec3(0, 0, 20));  // a roll, to catch axis mix-ups
        const CameraView view(pose, Vec2(720, 1280));
        for (const Vec3 w : {Vec3(1, 0, 2), Vec3(-2, 1, -1), Vec3(0.5f, 3, 4)}) {
            const Vec4 clip = view.projectionMatrix() * view.viewMatrix() * Vec4(w, 1);
            const Vec2 ndc = Vec2(clip) / clip.w;
            const Vec3 s = view.worldToScreen(w);
            EXPECT_NEAR((ndc.x + 1) * 360.0f, s.x, 0.05f);
            EXPECT_NEAR((1 - ndc.y) * 640.0f, s.y, 0.05f);
        }
    }
}

TEST_F(CameraScene, CameraComponentUsesTheEngineScreen) {
    engine.input().setScreenSize(Vec2(1080, 1920));
    GameObject& o = scene.createObject("OrtoCam");
    auto& cam = o.addComponent<Camera>();
    cam.followsVirtualCameras = false;
    cam.lens.orthographic = true;
    cam.lens.orthographicSize = 8.0f;
    o.transform().setPosition(Vec3(2, 0, 0));
    vcam("V", Vec3(50), 0, 10);
    engine.frame(1.0f / 60);
    // Not moved by the cameras service; its own lens on a 1080 x 1920 screen.
    expectNear(cam.screenToWorldPoint(Vec2(540, 0)), Vec3(2, 8, 0));
    EXPECT_EQ(scene.cameras().mainCamera(), nullptr);
}

TEST_F(CameraScene, AFollowingCameraKeepsItsOffsetFromTheTargetAndItsRotation) {
    Cameras& cams = scene.cameras();
    cams.blendTime = 1.0f;
    GameObject& hero = scene.createObject("Hero");
    hero.transform().setPosition(Vec3(1, 0, 2));
    VirtualCamera& main = vcam("Main", Vec3(100), 0, 20);
    main.transform().setEulerAngles(Vec3(50, 0, 0));
    main.follow = hero;
    main.followOffset = Vec3(0, 12, -10);
    vcam("Fixed", Vec3(-5, 8, 0), 0, 5);
    auto& brain = scene.createObject("Brain").addComponent<Camera>();

    cams.update(0.1f);
    expectNear(cams.output().position, Vec3(1, 12, -8));
    const Quat rotation = main.transform().rotation();
    for (int i = 0; i < 30; ++i) {
        hero.transform().setPosition(hero.transform().position() + Vec3(0.2f, 0, 0.1f));
        engine.frame(1.0f / 60);  // the camera catches up within the frame, not one frame late
        expectNear(brain.transform().position(), hero.transform().position() + Vec3(0, 12, -10));
    }
    EXPECT_EQ(main.transform().rotation(), rotation);

    // A blend away from a following camera starts where it is now, and back to it ends on the target.
    main.setPriority(1);
    cams.update(0.5f);
    const Vec3 mid = cams.output().position;
    expectNear(mid, glm::mix(hero.transform().position() + Vec3(0, 12, -10), Vec3(-5, 8, 0), 0.5f));
    main.setPriority(30);
    hero.transform().setPosition(Vec3(-3, 0, 4));
    cams.update(2.0f);
    EXPECT_FALSE(cams.isBlending());
    expectNear(cams.output().position, Vec3(-3, 12, -6));

    // Losing the target leaves the camera where it was; a camera never follows itself or its children.
    scene.destroy(hero);
    engine.frame(1.0f / 60);
    expectNear(cams.output().position, Vec3(-3, 12, -6));
    GameObject& child = scene.createObject("Child");
    child.transform().setParent(&main.transform(), false);
    main.follow = child;
    for (int i = 0; i < 3; ++i) engine.frame(1.0f / 60);
    expectNear(main.transform().position(), Vec3(-3, 12, -6));
}

TEST(CameraFollow, TargetAndOffsetComeFromTheSceneFile) {
    Engine engine;
    auto loaded = loadSceneFromString(engine, R"({"objects": [
        {"name": "Hero", "position": [2, 0, 3]},
        {"name": "Cameras", "children": [{"name": "Main", "rotation": [50, 0, 0], "components": [
            {"type": "VirtualCamera", "follow": "Hero", "followOffset": [0, 12, -10]}]}]}]})",
                                      "follow");
    Scene& scene = engine.setScene(std::move(loaded));
    engine.frame(1.0f / 60);
    expectNear(scene.cameras().output().position, Vec3(2, 12, -7));
    expectNear(toEulerDegrees(scene.cameras().output().rotation), Vec3(50, 0, 0), 1e-3f);
}
