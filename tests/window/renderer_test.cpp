// The scene renderer in this process on the software renderer without a display: what it draws in the
// camera's view, what it draws only into the shadow map, and what it leaves out.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/window/scene_renderer.h"
#include "platform/window/sdl_window.h"
#include "platform/window/shapes.h"
#include "support/in_child.h"

namespace resort::gfx {
namespace {

using test::expectPassesInChild;

// A small scene drawn through a real GL context. It runs in a child process: the GL driver keeps
// allocations that the sanitizer build would report as this program's leaks at exit.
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
        engine_.input().setScreenSize(Vec2(720, 1280));
        scene_ = &engine_.setScene(std::make_unique<Scene>(engine_, "renderer"));
        GameObject& cam = scene_->createObject("Camera");
        cam.addComponent<Camera>().followsVirtualCameras = false;
        cam.transform().setPosition(Vec3(0, 20, -20));
        cam.transform().lookAt(Vec3(0));
    }
    GameObject& box(const char* name, Vec3 at, float alpha = 1.0f) {
        GameObject& o = scene_->createObject(name);
        o.transform().setPosition(at);
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = "box";
        r.materials().push_back(Material(Color(0.8f, 0.5f, 0.3f, alpha)));
        return o;
    }
    const RenderStats& draw(const Viewport& viewport = Viewport{}) {
        engine_.frame(1.0f / 60.0f);
        renderer_->draw(*scene_, viewport);
        return renderer_->stats();
    }
    // A flat plane on the ground, as wide as the scale makes it.
    GameObject& ground(Vec3 scale) {
        GameObject& o = box("Ground", Vec3(0));
        o.getComponent<MeshRenderer>()->mesh = "plane";
        o.transform().setLocalScale(scale);
        return o;
    }
    // The picture's colour where a point in the world is drawn, as the renderer's camera sees it.
    std::array<unsigned char, 4> pixelAt(const Vec3& world) const {
        const Vec3 s = renderer_->view().worldToScreen(world);
        std::array<unsigned char, 4> px{};
        glReadPixels(static_cast<GLint>(s.x), 1279 - static_cast<GLint>(s.y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     px.data());
        return px;
    }
    int brightnessAt(const Vec3& world) const {
        const auto px = pixelAt(world);
        return px[0] + px[1] + px[2];
    }
    const SceneRenderer& renderer() const { return *renderer_; }
    void shadows(bool on) { renderer_->shadows = on; }
    Scene& scene() { return *scene_; }

  private:
    Engine engine_;
    Scene* scene_ = nullptr;
    std::unique_ptr<Window> window_;
    std::unique_ptr<SceneRenderer> renderer_;
};

// A window and renderer for a check, or none on a machine without GL (the check then passes, saying so).
std::unique_ptr<Rig> rigOrNothing() {
    try {
        return std::make_unique<Rig>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no GL here, nothing checked: %s\n", e.what());
        return nullptr;
    }
}

// What went wrong, one line each; empty when all held. A box's two parts (top and bottom, sides) are two
// instances.
std::string checkViewAndShadowCulling() {
    std::ostringstream failures;
    auto expect = [&failures](bool held, const char* what, int value) {
        if (!held) failures << what << " (got " << value << ")\n";
    };
    const std::unique_ptr<Rig> rig = rigOrNothing();
    if (!rig) return {};
    rig->box("InView", Vec3(0, 0.5f, 0));
    const RenderStats& alone = rig->draw();
    expect(alone.instances == 2, "the box in view is drawn", alone.instances);
    expect(alone.unseen == 0, "nothing is out of view", alone.unseen);

    // Up the sun's way from the middle of the view: out of the camera's sight, its shadow falls in it.
    const Vec3 towardsSun = glm::normalize(Vec3(-0.45f, 1.0f, -0.55f));
    GameObject& overhead = rig->box("Overhead", towardsSun * 30.0f);
    const Vec3 s = rig->renderer().view().worldToScreen(overhead.transform().position());
    expect(s.z < 0 || s.x < -50 || s.x > 770 || s.y < -50 || s.y > 1330, "the overhead box is out of view",
           0);
    const RenderStats& overheadToo = rig->draw();
    expect(overheadToo.instances == 4, "the overhead box is drawn", overheadToo.instances);
    expect(overheadToo.unseen == 2, "only as a shadow caster", overheadToo.unseen);

    // Out of view and see-through (no shadow): not drawn at all. Far behind the camera on the ground:
    // its shadow is short and falls away from the view.
    rig->box("GlassBehind", Vec3(0, 0.5f, -40), 0.5f);
    rig->box("Behind", Vec3(0, 0.5f, -40));
    const RenderStats& all = rig->draw();
    expect(all.instances == 4, "nothing behind the camera is drawn", all.instances);
    expect(all.unseen == 2, "the overhead box is still the only unseen caster", all.unseen);
    expect(all.culled >= 4, "both boxes behind the camera are left out", all.culled);
    return failures.str();
}

// Objects come and go every frame (their addresses are taken again by new ones), the tree is reordered
// and a renderer's mesh is changed: each frame draws exactly what is there, also after the renderer lets
// go of what it kept for objects that are gone.
std::string checkChurn() {
    std::ostringstream failures;
    const std::unique_ptr<Rig> rig = rigOrNothing();
    if (!rig) return {};
    std::vector<GameObject*> boxes;
    int made = 0;
    auto add = [&] {
        const float x = static_cast<float>(made % 7) * 0.5f - 1.5f,
                    z = static_cast<float>((made / 7) % 7) + 6.0f;
        boxes.push_back(&rig->box(("Box" + std::to_string(made++)).c_str(), Vec3(x, 0.5f, z)));
    };
    GameObject* holders[2] = {&rig->scene().createObject("HolderA"), &rig->scene().createObject("HolderB")};
    for (int i = 0; i < 30; ++i) add();
    for (int frame = 0; frame < 40; ++frame) {
        for (int i = 0; i < 8; ++i) {
            rig->scene().destroy(*boxes.front());
            boxes.erase(boxes.begin());
        }
        for (int i = 0; i < 8; ++i) add();
        // A box moves between holders: the objects after it in the walk change places.
        boxes[static_cast<size_t>(frame % 20)]->transform().setParent(&holders[frame % 2]->transform());
        const RenderStats& stats = rig->draw();
        if (stats.instances != 2 * static_cast<int>(boxes.size()))
            failures << "frame " << frame << ": " << stats.instances << " instances for " << boxes.size()
                     << " boxes\n";
    }
    const RenderStats& settled = rig->draw();
    if (settled.instances != 2 * static_cast<int>(boxes.size()))
        failures << "settled: " << settled.instances << " instances for " << boxes.size() << " boxes\n";
    // A renderer given another mesh draws that one from the next frame, and the first again when it
    // gets it back.
    const int boxTriangles = settled.triangles;
    MeshRenderer& switched = *boxes.back()->getComponent<MeshRenderer>();
    switched.mesh = "plane";
    if (rig->draw().triangles == boxTriangles) failures << "a box made a plane is still drawn as a box\n";
    switched.mesh = "box";
    if (const int back = rig->draw().triangles; back != boxTriangles)
        failures << "the box back: " << back << " triangles against " << boxTriangles << "\n";
    return failures.str();
}

// A still ball that the picture draws with fewer sides in a smaller window (its coarse outline is in
// the shadow map either way): switching between the two redraws no still shadows.
std::string checkDetailLevelsKeepStillShadows() {
    std::ostringstream failures;
    const std::unique_ptr<Rig> rig = rigOrNothing();
    if (!rig) return {};
    GameObject& ball = rig->box("Ball", Vec3(0, 0.5f, 10));
    ball.getComponent<MeshRenderer>()->mesh = "sphere";
    ball.transform().setLocalScale(Vec3(0.3f));
    const Viewport tall{}, small{0, 0, 360, 600};
    for (int i = 0; i < 90; ++i) rig->draw(tall);
    const int tallTriangles = rig->draw(tall).triangles;
    const int smallTriangles = rig->draw(small).triangles;
    if (smallTriangles >= tallTriangles)
        failures << "the ball has as many triangles in the small window (" << smallTriangles << " against "
                 << tallTriangles << ")\n";
    int redraws = 0;
    for (int i = 0; i < 20; ++i) redraws += rig->draw(i % 2 ? tall : small).stillShadowRedraws;
    if (redraws != 0) failures << "still shadows drawn again " << redraws << " times\n";
    return failures.str();
}

// A mesh whose parts all look the same is one instance; parts that differ are one each.
std::string checkPartsThatLookAlikeAreDrawnWhole() {
    std::ostringstream failures;
    const std::unique_ptr<Rig> rig = rigOrNothing();
    if (!rig) return {};
    const Color red(0.9f, 0.2f, 0.2f, 1.0f), blue(0.2f, 0.3f, 0.9f, 1.0f);
    struct Case {
        const char* what;
        const char* mesh;
        std::vector<Color> slots;
        const char* texture;
        int instances;
    };
    const Case cases[] = {
        {"a box of one material", "box", {red}, "", 1},
        {"a box whose two slots match", "box", {red, red}, "", 1},
        {"a box with red ends and blue sides", "box", {red, blue}, "", 2},
        {"a textured box of one material", "box", {red}, "wood", 1},
        {"a sunbed of one material", "sunbed", {blue}, "", 1},
        {"a sphere (one part)", "sphere", {red}, "", 1},
    };
    for (const Case& c : cases) {
        GameObject& o = rig->scene().createObject(c.what);
        o.transform().setPosition(Vec3(0, 0.5f, 0));
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = c.mesh;
        r.materials().clear();
        for (const Color& colour : c.slots) r.materials().push_back(Material(colour));
        if (*c.texture) r.materials().back().setTexture(Material::kBaseMap, c.texture);
        const int drawn = rig->draw().instances;
        if (drawn != c.instances)
            failures << c.what << ": " << drawn << " instances, not " << c.instances << "\n";
        rig->scene().destroy(o);
        rig->draw();
    }
    return failures.str();
}

// The still scenery's shadows are drawn again only when what they show changes: a caster coming to
// rest waits for a redraw that is needed anyway, a still caster taken away redraws at once, and a
// camera swaying on the spot keeps them.
std::string checkStillShadowRedraws() {
    std::ostringstream failures;
    const std::unique_ptr<Rig> rig = rigOrNothing();
    if (!rig) return {};
    auto redrawsOver = [&](int frames) {
        int redraws = 0;
        for (int i = 0; i < frames; ++i) redraws += rig->draw().stillShadowRedraws;
        return redraws;
    };
    // Alone, it comes to rest and waits a few seconds at most for the still shadows to take it in.
    GameObject& first = rig->box("First", Vec3(0, 0.5f, 0));
    redrawsOver(400);
    rig->box("Second", Vec3(2, 0.5f, 0));
    if (const int n = redrawsOver(90); n != 0) failures << "a box coming to rest redrew " << n << " times\n";
    const int seen = rig->draw().instances;
    if (seen != 4) failures << "both boxes are drawn, at rest (got " << seen << " instances)\n";
    rig->scene().destroy(first);
    if (const int n = redrawsOver(10); n != 1)
        failures << "taking a still box away redrew " << n << " times, not once\n";
    // The box that came to rest is in the redrawn shadows now: nothing more to redraw.
    if (const int n = redrawsOver(30); n != 0) failures << "settled, still redrawn " << n << " times\n";
    GameObject* camera = rig->scene().find("Camera");
    int swayRedraws = 0;
    for (int i = 0; i < 40; ++i) {
        camera->transform().setPosition(Vec3(i % 2 ? 1.5f : -1.5f, 20, -20));
        swayRedraws += rig->draw().stillShadowRedraws;
    }
    if (swayRedraws > 1)
        failures << "a swaying camera redrew the still shadows " << swayRedraws << " times\n";
    return failures.str();
}

// A box floating over the ground shades the ground where the sun's rays through it land, and only
// there; without shadows that spot is as bright as the rest. (The scene has no Light: the renderer's
// own sun shines from up the direction (-0.45, 1, -0.55).)
std::string checkShadowsFallWhereTheSunCasts() {
    std::ostringstream failures;
    const std::unique_ptr<Rig> rig = rigOrNothing();
    if (!rig) return {};
    // Seen through the rig's camera, from above and behind.
    rig->scene().find("Camera")->getComponent<Camera>()->followsVirtualCameras = true;
    rig->ground(Vec3(6, 1, 6));
    rig->box("Caster", Vec3(0, 3, 0));
    // The box's middle, carried down the sun's rays to the ground; the same spot mirrored across the
    // box is in the sun.
    const Vec3 shadowed(0.45f * 3, 0, 0.55f * 3), lit(-0.45f * 3, 0, 0.55f * 3);
    auto brightness = [&](const Vec3& at) { return rig->brightnessAt(at); };
    for (int i = 0; i < 3; ++i) rig->draw();
    const int inShadow = brightness(shadowed), inSun = brightness(lit);
    if (inSun < 100 || inShadow * 10 > inSun * 8)
        failures << "with shadows: " << inShadow << " under the box against " << inSun << " in the sun\n";
    rig->shadows(false);
    rig->draw();
    const int unshaded = brightness(shadowed), sunnyToo = brightness(lit);
    if (std::abs(unshaded - sunnyToo) * 20 > sunnyToo)
        failures << "without shadows: " << unshaded << " under the box against " << sunnyToo
                 << " beside it\n";
    return failures.str();
}

// A moving box's shadow goes with it, frame after frame, and leaves none behind where it was (the shadow
// maps are used in turn, each given the still shadows back before it takes the moving casters again),
// while a still box's shadow stays in every frame.
std::string checkMovingShadowsLeaveNothingBehind() {
    std::ostringstream failures;
    const std::unique_ptr<Rig> rig = rigOrNothing();
    if (!rig) return {};
    rig->scene().find("Camera")->getComponent<Camera>()->followsVirtualCameras = true;
    rig->ground(Vec3(6, 1, 6));
    rig->box("Still", Vec3(-1.5f, 2, 0));
    GameObject& mover = rig->box("Mover", Vec3(1.5f, 2, 0));
    // Two units up, a box's shadow falls this far along the ground, away from the sun.
    const Vec3 down(0.45f * 2, -2, 0.55f * 2);
    const Vec3 a(1.5f, 2, 0), b(0, 2, -1.5f), c(0, 2, 1.5f);
    const Vec3 stillShadow = Vec3(-1.5f, 2, 0) + down, sunny(-1.8f, 0, -1.8f);
    auto brightness = [&](const Vec3& at) { return rig->brightnessAt(at); };
    int frame = 0;
    // Nudged every frame, so that it stays a moving caster.
    auto drawAt = [&](const Vec3& at) {
        mover.transform().setPosition(at + Vec3(++frame % 2 ? 0.001f : -0.001f, 0, 0));
        rig->draw();
    };
    auto check = [&](const char* when, const Vec3& at) {
        const int sun = brightness(sunny);
        auto shaded = [&](const Vec3& spot) { return brightness(spot) * 10 < sun * 8; };
        if (sun < 100) failures << when << ": the sunny ground is dark (" << sun << ")\n";
        if (!shaded(stillShadow)) failures << when << ": no shadow under the still box\n";
        for (const Vec3& p : {a, b, c}) {
            const bool under = p == at;
            if (shaded(p + down) != under)
                failures << when << ": the ground under " << p.x << " " << p.z
                         << (under ? " is not shaded\n" : " is shaded\n");
        }
    };
    // Long enough for the ground and the still box to come to rest and have their shadows kept.
    for (int i = 0; i < 80; ++i) drawAt(a);
    check("at rest", a);
    drawAt(b);
    check("moved once", b);
    drawAt(c);
    check("moved twice", c);
    drawAt(c);
    check("a frame later", c);
    drawAt(a);
    check("back", a);
    return failures.str();
}

// A character's part is posed by its name among the character's part names, and follows either name as
// it changes: a swimming character's model tips over, whatever else under it stands.
std::string checkPartsFollowTheirNames() {
    std::ostringstream failures;
    const std::unique_ptr<Rig> rig = rigOrNothing();
    if (!rig) return {};
    rig->scene().find("Camera")->getComponent<Camera>()->followsVirtualCameras = true;
    GameObject& character = rig->scene().createObject("Swimmer");
    // Turned so that the part tips across the camera's view, not along it.
    character.transform().setRotation(angleAxis(90.0f, Vec3(0, 1, 0)));
    auto& animator = character.addComponent<Animator>();
    animator.setBool("swim", true);
    GameObject& pole = rig->box("Pole", Vec3(0));
    pole.transform().setParent(&character.transform(), false);
    pole.transform().setLocalPosition(Vec3(0, 2, 0));
    pole.transform().setLocalScale(Vec3(0.4f, 4, 0.4f));
    // Near the pole's top: the box's colour there while it stands, the sky's once it tips over.
    auto standing = [&] {
        rig->draw();
        const auto px = rig->pixelAt(Vec3(0, 3.6f, 0));
        return px[0] > px[2];
    };
    const struct {
        const char* when;
        const char* name;
        const char* modelPart;
        bool stands;
    } steps[] = {
        {"not a part", "Pole", "Model", true},
        {"the object renamed to the model", "Model", "Model", false},
        {"a frame later", "Model", "Model", false},
        {"the character's model renamed", "Model", "Body2", true},
        {"the character's model named as the object", "Model", "Model", false},
        {"the model part renamed to the object's name", "Pole", "Pole", false},
        {"the object renamed away from it", "Mast", "Pole", true},
    };
    for (const auto& step : steps) {
        pole.setName(step.name);
        animator.modelPart = step.modelPart;
        if (standing() != step.stands)
            failures << step.when << ": the pole " << (step.stands ? "tipped over\n" : "still stands\n");
    }
    return failures.str();
}

// Still and moving things, standing or lying flat, are drawn in an order of their own (what stands first,
// the nearest first): wherever they overlap on screen the nearest shows, and a moving ground plane (the
// sea drifting) is drawn as well as a still one.
std::string checkTheNearestShows() {
    std::ostringstream failures;
    const std::unique_ptr<Rig> rig = rigOrNothing();
    if (!rig) return {};
    rig->scene().find("Camera")->getComponent<Camera>()->followsVirtualCameras = true;
    rig->shadows(false);
    auto paint = [](GameObject& o, Color c) { o.getComponent<MeshRenderer>()->materials()[0] = Material(c); };
    auto flat = [&](const char* name, Vec3 at, Vec3 scale, Color c) -> GameObject& {
        GameObject& o = rig->box(name, at);
        o.getComponent<MeshRenderer>()->mesh = "plane";
        o.transform().setLocalScale(scale);
        paint(o, c);
        return o;
    };
    const Color red(0.9f, 0.1f, 0.1f, 1), green(0.1f, 0.9f, 0.1f, 1), blue(0.1f, 0.1f, 0.9f, 1),
        yellow(0.9f, 0.9f, 0.1f, 1);
    flat("Sand", Vec3(0, 0, 0), Vec3(2, 1, 1.2f), yellow);
    GameObject& sea = flat("Sea", Vec3(0, -0.05f, 16), Vec3(2, 1, 0.4f), blue);
    // Still: a big box, and a small one in front of a bigger one (one batch).
    GameObject& hut = rig->box("Hut", Vec3(-2, 1, 2));
    hut.transform().setLocalScale(Vec3(2));
    paint(hut, green);
    GameObject& back = rig->box("Back", Vec3(3, 1, 2));
    back.transform().setLocalScale(Vec3(2));
    paint(back, blue);
    // Seen from 45 degrees above, a box half as far from the camera as the one behind it shows its top
    // where the far one's front would be.
    GameObject& front = rig->box("Front", Vec3(3, 0.5f, 0.5f));
    front.transform().setLocalScale(Vec3(0.5f, 1, 0.5f));
    paint(front, red);
    // Moving: the same in front of the still hut, standing on the sand.
    GameObject& walker = rig->box("Walker", Vec3(-2, 0.5f, 0.5f));
    walker.transform().setLocalScale(Vec3(0.5f, 1, 0.5f));
    paint(walker, red);
    for (int i = 0; i < 80; ++i) {
        const float sway = (i % 2) ? 0.001f : -0.001f;
        walker.transform().setPosition(Vec3(-2 + sway, 0.5f, 0.5f));
        sea.transform().setPosition(Vec3(0, -0.05f + sway, 16));
        rig->draw();
    }
    struct Spot {
        const char* what;
        Vec3 at;
        int channel;  // 0 red, 1 green, 2 blue, 3 yellow
    };
    const Spot spots[] = {
        {"the sand", Vec3(0, 0, -5), 3},      {"the moving sea", Vec3(0, -0.05f, 17), 2},
        {"the still hut", Vec3(-2, 2, 2), 1}, {"the moving box in front of it", Vec3(-2, 1, 0.5f), 0},
        {"the box behind", Vec3(3, 2, 2), 2}, {"the still box in front of it", Vec3(3, 1, 0.5f), 0},
    };
    for (const Spot& spot : spots) {
        const auto px = rig->pixelAt(spot.at);
        const int r = px[0], g = px[1], b = px[2];
        const bool held = spot.channel == 3   ? r > 2 * b && g > 2 * b
                          : spot.channel == 0 ? r > 2 * g && r > 2 * b
                          : spot.channel == 1 ? g > 2 * r && g > 2 * b
                                              : b > 2 * r && b > 2 * g;
        if (!held) failures << spot.what << " does not show: " << r << " " << g << " " << b << "\n";
    }
    return failures.str();
}

TEST(Renderer, TheNearestShowsWhateverOrderThingsAreDrawnIn) {
    expectPassesInChild(checkTheNearestShows);
}

TEST(Renderer, AStillObjectChangingDetailOnScreenKeepsTheStillShadows) {
    expectPassesInChild(checkDetailLevelsKeepStillShadows);
}

TEST(Renderer, PartsThatLookAlikeAreDrawnAsOneInstance) {
    expectPassesInChild(checkPartsThatLookAlikeAreDrawnWhole);
}

TEST(Renderer, StillShadowsAreRedrawnOnlyWhenWhatTheyShowChanges) {
    expectPassesInChild(checkStillShadowRedraws);
}

TEST(Renderer, ACharactersPartsArePosedByTheirNamesAsTheyChange) {
    expectPassesInChild(checkPartsFollowTheirNames);
}

TEST(Renderer, DrawsWhatIsThereWhileObjectsComeAndGoAndMove) {
    expectPassesInChild(checkChurn);
}

TEST(Renderer, AMovingShadowGoesWithItsCasterAndLeavesNoneBehind) {
    expectPassesInChild(checkMovingShadowsLeaveNothingBehind);
}

TEST(Renderer, ShadowsFallWhereTheSunCastsThemAndNowhereElse) {
    expectPassesInChild(checkShadowsFallWhereTheSunCasts);
}

TEST(Renderer, OutOfViewCastersFeedOnlyTheShadowMapAndOnlyWhenTheirShadowCanReachTheView) {
    expectPassesInChild(checkViewAndShadowCulling);
}

}  // namespace
}  // namespace resort::gfx
