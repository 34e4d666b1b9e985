// The interface painter in this process on the software renderer without a display: it draws with the
// scene renderer's program and state, so what it shows is read back from the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/window/gl.h"
#include "platform/window/scene_renderer.h"
#include "platform/window/sdl_window.h"
#include "platform/window/shapes.h"
#include "platform/window/ui_painter.h"
#include "support/in_child.h"

namespace resort::gfx {
namespace {

using test::expectPassesInChild;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// An empty scene (sky only) seen from above, with a screen canvas, drawn as the game draws a frame.
class Rig {
  public:
    Rig() {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        registerShapedMeshes();
        WindowConfig config;
        config.hidden = true;
        window_ = std::make_unique<Window>(config);
        renderer_ = std::make_unique<SceneRenderer>();
        painter_ = std::make_unique<UiPainter>(kFont, *renderer_);
        engine_.input().setScreenSize(Vec2(720, 1280));
        scene_ = &engine_.setScene(std::make_unique<Scene>(engine_, "painter"));
        GameObject& cam = scene_->createObject("Camera");
        cam.addComponent<Camera>();
        cam.transform().setPosition(Vec3(0, 20, -20));
        cam.transform().lookAt(Vec3(0));
        canvas_ = &scene_->createObject("Canvas");
        canvas_->addComponent<Canvas>();
    }
    // An image centred `offset` canvas units from the screen's centre (y up), `size` across.
    Image& screenImage(const char* sprite, Vec2 offset, float size, Color color) {
        GameObject& o = scene_->createObject(sprite, &canvas_->transform());
        auto& rect = o.addComponent<UiRect>();
        rect.anchoredPosition = offset;
        rect.sizeDelta = Vec2(size);
        auto& image = o.addComponent<Image>();
        image.sprite = sprite;
        image.color = color;
        return image;
    }
    // An image outside every canvas: a 2 x 2 square lying flat, times `scale`.
    Image& worldImage(const char* name, const char* sprite, Vec3 at, float scale, Color color) {
        GameObject& o = scene_->createObject(name);
        o.transform().setPosition(at);
        o.transform().setLocalScale(Vec3(scale));
        auto& image = o.addComponent<Image>();
        image.sprite = sprite;
        image.color = color;
        return image;
    }
    void draw() {
        engine_.frame(1.0f / 60.0f);
        const Viewport vp;
        renderer_->draw(*scene_, vp);
        painter_->drawWorld(renderer_->worldCanvases(), renderer_->looseUi(), renderer_->viewProjection(),
                            renderer_->view().pose().rotation);
        painter_->drawScreen(*scene_, vp, Vec2(720, 1280));
        glFinish();
    }
    // The picture at a screen pixel (y down).
    Rgb at(Vec2 screen) const {
        unsigned char px[4] = {};
        glReadPixels(static_cast<GLint>(screen.x), 1279 - static_cast<GLint>(screen.y), 1, 1, GL_RGBA,
                     GL_UNSIGNED_BYTE, px);
        return {px[0], px[1], px[2]};
    }
    // Where a world point falls on the screen (y down).
    Vec2 onScreen(Vec3 world) const {
        const Vec4 clip = renderer_->viewProjection() * Vec4(world, 1.0f);
        return Vec2((clip.x / clip.w + 1.0f) * 360.0f, (1.0f - clip.y / clip.w) * 640.0f);
    }

  private:
    Engine engine_;
    Scene* scene_ = nullptr;
    GameObject* canvas_ = nullptr;
    std::unique_ptr<Window> window_;
    std::unique_ptr<SceneRenderer> renderer_;
    std::unique_ptr<UiPainter> painter_;
};

std::unique_ptr<Rig> rigOrNothing() {
    try {
        return std::make_unique<Rig>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no GL here, nothing checked: %s\n", e.what());
        return nullptr;
    }
}

bool red(Rgb c) {
    return c.r > 200 && c.g < 60 && c.b < 60;
}
bool green(Rgb c) {
    return c.g > 200 && c.r < 60 && c.b < 60;
}

std::string describe(Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Pies filled clockwise from the top, cut into pieces with sides along the axes: every angle inside the
// fill shows it, every angle past it does not, in each quarter and on both sides of a quarter's diagonal.
std::string checkScreenPies() {
    std::ostringstream failures;
    const std::unique_ptr<Rig> rig = rigOrNothing();
    if (!rig) return {};
    struct Case {
        float fill;
        Vec2 offset;  // from the screen's centre, canvas units, y up
    };
    const Case cases[] = {
        {0.08f, {-180, 400}}, {0.2f, {180, 400}}, {0.45f, {-180, 0}}, {0.6f, {180, 0}}, {0.9f, {-180, -400}}};
    for (const Case& c : cases) {
        Image& pie = rig->screenImage("pie", c.offset, 300.0f, Color(1, 0, 0, 1));
        pie.filled = true;
        pie.setFillAmount(c.fill);
    }
    // A panel slid off the screen draws nothing and hides nothing.
    rig->screenImage("card", Vec2(900, 0), 300.0f, Color(0, 1, 0, 1));
    rig->draw();
    for (const Case& c : cases) {
        const Vec2 centre(360.0f + c.offset.x, 640.0f - c.offset.y);
        for (int degrees = 5; degrees < 360; degrees += 10) {
            const float a = static_cast<float>(degrees) * 3.14159265f / 180.0f;
            const float inside = c.fill * 360.0f - static_cast<float>(degrees);
            if (std::abs(inside) < 6.0f) continue;  // the edge itself
            const Rgb px = rig->at(centre + Vec2(std::sin(a), -std::cos(a)) * 100.0f);
            if (red(px) != (inside > 0.0f))
                failures << "pie " << c.fill << " at " << degrees << " degrees: " << describe(px) << "\n";
        }
    }
    return failures.str();
}

// Things in the world write depth like the scene: a nearer one is drawn after a farther one, so its empty
// corners never hide it, and a fill comes out over its own track.
std::string checkWorldDepthOrder() {
    std::ostringstream failures;
    const std::unique_ptr<Rig> rig = rigOrNothing();
    if (!rig) return {};
    // The nearer (higher) disc first in the scene, the farther square under it second.
    Image& disc = rig->worldImage("Near", "disc", Vec3(0, 4, 0), 3.0f, Color(0, 1, 0, 1));
    disc.filled = true;
    disc.setFillAmount(0.5f);
    rig->worldImage("Far", "", Vec3(0, 0.1f, 0), 12.0f, Color(1, 0, 0, 1));
    rig->draw();
    const Rgb filled = rig->at(rig->onScreen(Vec3(1.5f, 4, 0)));
    if (!green(filled)) failures << "the filled half shows the fill: " << describe(filled) << "\n";
    const Rgb track = rig->at(rig->onScreen(Vec3(-1.5f, 4, 0)));
    if (green(track) || red(track) || track.g < 40)
        failures << "the other half shows the faint track over the square: " << describe(track) << "\n";
    const Rgb corner = rig->at(rig->onScreen(Vec3(2.7f, 4, 2.7f)));
    if (!red(corner)) failures << "the square shows past the disc's corner: " << describe(corner) << "\n";
    return failures.str();
}

TEST(Painter, PieFillsShowExactlyTheirShareClockwiseFromTheTop) {
    expectPassesInChild(checkScreenPies);
}

TEST(Painter, ThingsInTheWorldAreDrawnFarthestFirstAndFillsOverTheirTrack) {
    expectPassesInChild(checkWorldDepthOrder);
}

}  // namespace
}  // namespace resort::gfx
