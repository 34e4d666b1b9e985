// The scene renderer in this process on the software renderer without a display: what it draws in the
// camera's view, what it draws only into the shadow map, and what it leaves out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/window/scene_renderer.h"
#include "platform/window/sdl_window.h"
#include "platform/window/shapes.h"

namespace resort::gfx {
namespace {

class Renderer : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        registerShapedMeshes();
        try {
            WindowConfig config;
            config.hidden = true;
            window_ = std::make_unique<Window>(config);
            renderer_ = std::make_unique<SceneRenderer>();
        } catch (const std::exception& e) {
            GTEST_SKIP() << "no GL here: " << e.what();
        }
        engine_.input().setScreenSize(Vec2(720, 1280));
        scene_ = &engine_.setScene(std::make_unique<Scene>(engine_, "renderer"));
        GameObject& cam = scene_->createObject("Camera");
        cam.addComponent<Camera>().followsVirtualCameras = false;
        cam.transform().setPosition(Vec3(0, 20, -20));
        cam.transform().lookAt(Vec3(0));
    }
    void TearDown() override {
        renderer_.reset();
        window_.reset();
    }

    GameObject& box(const char* name, Vec3 at, float alpha = 1.0f) {
        GameObject& o = scene_->createObject(name);
        o.transform().setPosition(at);
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = "box";
        r.materials().push_back(Material(Color(0.8f, 0.5f, 0.3f, alpha)));
        return o;
    }
    const RenderStats& draw() {
        engine_.frame(1.0f / 60.0f);
        renderer_->draw(*scene_, Viewport{});
        return renderer_->stats();
    }

    Engine engine_;
    Scene* scene_ = nullptr;
    std::unique_ptr<Window> window_;
    std::unique_ptr<SceneRenderer> renderer_;
};

// A box's two parts (top and bottom, sides) are two instances.
TEST_F(Renderer, OutOfViewCastersFeedOnlyTheShadowMapAndOnlyWhenTheirShadowCanReachTheView) {
    box("InView", Vec3(0, 0.5f, 0));
    EXPECT_EQ(draw().instances, 2);
    EXPECT_EQ(renderer_->stats().unseen, 0);

    // Up the sun's way from the middle of the view: out of the camera's sight, its shadow falls in it.
    const Vec3 towardsSun = glm::normalize(Vec3(-0.45f, 1.0f, -0.55f));
    GameObject& overhead = box("Overhead", towardsSun * 30.0f);
    const Vec3 s = renderer_->view().worldToScreen(overhead.transform().position());
    ASSERT_TRUE(s.z < 0 || s.x < -50 || s.x > 770 || s.y < -50 || s.y > 1330)
        << "the fixture wants it out of view";
    const RenderStats& withOverhead = draw();
    EXPECT_EQ(withOverhead.instances, 4);
    EXPECT_EQ(withOverhead.unseen, 2);

    // Out of view and see-through (no shadow): not drawn at all. Far behind the camera on the ground:
    // its shadow is short and falls away from the view.
    box("GlassBehind", Vec3(0, 0.5f, -40), 0.5f);
    box("Behind", Vec3(0, 0.5f, -40));
    const RenderStats& all = draw();
    EXPECT_EQ(all.instances, 4);
    EXPECT_EQ(all.unseen, 2);
    EXPECT_GE(all.culled, 4);
}

}  // namespace
}  // namespace resort::gfx
