// The window build end to end: the built game runs without a display, steered by a pointer script, and
// leaves a picture that is not blank while the hero has walked; what the play camera shows of the hero
// carrying a fortune.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/store_keys.h"
#include "platform/camera.h"
#include "platform/prefs.h"
#include "support/game_harness.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using resort::Vec2;
using resort::Vec3;

struct GameRun {
    int status = -1;
    std::string out;
};

// `env` goes after the usual settings, so it can override them.
GameRun runGame(const std::string& args, const std::string& env = "") {
    // In the sanitizer build the GL driver's own allocations, made by libraries SDL unloads before exit,
    // would read as leaks of the game; leak checking of our code happens in this process's tests.
    const std::string cmd =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
        "SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy " +
        env + " '" + std::string(RESORT_BINARY) + "' " + args + " 2>&1";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.out += buf;
    r.status = pclose(p);
    return r;
}

// The hero's position from the run's line "screenshot ... hero X Y Z".
bool heroPosition(const std::string& out, float& x, float& z) {
    const size_t at = out.find(" hero ");
    if (at == std::string::npos) return false;
    std::istringstream in(out.substr(at + 6));
    float y = 0.0f;
    return static_cast<bool>(in >> x >> y >> z);
}

// Not blank: a full-size picture with many colours, neither one flat colour nor mostly dark.
void expectSunnyPicture(const std::string& file) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << "no PNG written";
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 1280);
    std::set<uint32_t> colours;
    double luma = 0.0;
    int samples = 0;
    for (int i = 0; i < w * h; i += 7, ++samples) {
        const unsigned char* p = px + static_cast<size_t>(i) * 4;
        colours.insert(static_cast<uint32_t>(p[0] >> 3) << 10 | static_cast<uint32_t>(p[1] >> 3) << 5 |
                       (p[2] >> 3));
        luma += 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
    }
    stbi_image_free(px);
    EXPECT_GT(colours.size(), 40u);
    EXPECT_GT(luma / samples, 80.0) << "a sunny beach should be bright";
}

class WindowBuild : public ::testing::Test {
  protected:
    std::string path(const char* name) const { return dir_.file(name); }
    resort::test::TempDir dir_{"window-test"};
};

TEST_F(WindowBuild, ScreenshotWithoutDisplayShowsTheResortAndTheHeroWalks) {
    if (!fs::exists(RESORT_ASSET_DIR "/scenes/Scene2.json"))
        GTEST_SKIP() << "the resort scene is not in this tree";
    {
        std::ofstream script(path("walk.txt"));
        script << "# press in the middle of the screen and drag up and right\n"
                  "0.1 down 360 640\n0.2 move 430 560\n1.9 up 430 560\n";
    }
    const GameRun walked = runGame("--prefs " + path("a.sqlite3") + " --seconds 2 --input " +
                                   path("walk.txt") + " --screenshot " + path("walk.png"));
    ASSERT_EQ(walked.status, 0) << walked.out;
    const GameRun still =
        runGame("--prefs " + path("b.sqlite3") + " --seconds 2 --screenshot " + path("still.png"));
    ASSERT_EQ(still.status, 0) << still.out;

    float wx = 0, wz = 0, sx = 0, sz = 0;
    ASSERT_TRUE(heroPosition(walked.out, wx, wz)) << walked.out;
    ASSERT_TRUE(heroPosition(still.out, sx, sz)) << still.out;
    const float moved = std::hypot(wx - sx, wz - sz);
    EXPECT_GT(moved, 2.0f) << "the drag should walk the hero away from where it stands without input";

    expectSunnyPicture(path("walk.png"));
}

// The bot plays in the window build too, through the same pointer, so a person can watch it.
TEST_F(WindowBuild, AutoplayWalksTheHeroAroundTheResort) {
    if (!fs::exists(RESORT_ASSET_DIR "/scenes/Scene2.json"))
        GTEST_SKIP() << "the resort scene is not in this tree";
    // A screenshot run steps fixed 1/60 s frames, so this is 1,200 frames of play.
    const GameRun r = runGame("--prefs " + path("bot.sqlite3") + " --seconds 20 --autoplay --screenshot " +
                              path("bot.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    float x = 0, z = 0;
    ASSERT_TRUE(heroPosition(r.out, x, z)) << r.out;
    EXPECT_GT(std::hypot(x, z), 10.0f) << "the hero starts at the origin; the bot walks him to its goals";

    std::ofstream(path("steer.txt")) << "0.1 down 360 640\n";
    const GameRun both = runGame("--prefs " + path("never.sqlite3") + " --seconds 1 --autoplay --input " +
                                 path("steer.txt") + " --screenshot " + path("both.png"));
    EXPECT_EQ(WEXITSTATUS(both.status), 2) << both.out;
    EXPECT_NE(both.out.find("--autoplay and --input"), std::string::npos) << both.out;
    EXPECT_FALSE(fs::exists(path("never.sqlite3")));
}

// The on-screen speaker works in the window build as in headless runs: a tap there switches the sound
// off and the store keeps it.
TEST_F(WindowBuild, TappingTheSpeakerMutesAndTheStoreKeepsIt) {
    std::ofstream(path("tap.txt")) << "0.1 down 650 70\n0.2 up 650 70\n";
    const GameRun r = runGame("--prefs " + path("mute.sqlite3") +
                              " --seconds 0.5 --scene " RESORT_FIXTURE_DIR "/window_art.json --input " +
                              path("tap.txt") + " --screenshot " + path("mute.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    const GameRun dump =
        runGame("--headless --seconds 0.1 --prefs " + path("mute.sqlite3") +
                " --scene " RESORT_FIXTURE_DIR "/window_art.json --dump-state " + path("mute.json"));
    ASSERT_EQ(dump.status, 0) << dump.out;
    std::ifstream in(path("mute.json"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"audioMuted\": 1"), std::string::npos) << text.str();
}

// The art kit's own scene (engine components only): every procedural mesh, texture and UI piece drawn.
TEST_F(WindowBuild, ArtKitSceneDrawsWithoutDisplay) {
    const GameRun r = runGame("--prefs " + path("d.sqlite3") +
                              " --seconds 0.2 --scene " RESORT_FIXTURE_DIR "/window_art.json --screenshot " +
                              path("art.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    expectSunnyPicture(path("art.png"));
}

// Where the carried money and the hero's head fall on the play screen after a start with a stored balance,
// the hero facing away from the camera so that the stack stands between them.
struct CarriedView {
    float stackTop = 0.0f;     // screen y of the stack's highest corner (pixels, y down)
    float stackBottom = 0.0f;  // screen y of its lowest corner
    Vec2 stackCentre{0.0f};
    Vec2 head{0.0f};           // the head's centre
    float headRadius = 0.0f;   // on screen
    float drawnHeight = 0.0f;  // the stack's height in the world
    float drawnWidth = 0.0f;
};

CarriedView carriedView(float balance, float seconds) {
    resort::test::GameHarness g;
    g.prefs().setFloat(resort::storekeys::TotalMoney, balance);
    g.engine().loadSceneNow("Scene2");
    g.run(seconds);
    const resort::Camera* camera = g.scene().cameras().mainCamera();
    if (!camera) throw std::runtime_error("no main camera");
    const resort::Transform& stack = g.object("Hero/StackHolder/MoneyStack").transform();
    CarriedView v;
    v.stackTop = 1e9f;
    v.stackBottom = -1e9f;
    float lowY = 1e9f, highY = -1e9f;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                         (corner & 4) ? 0.5f : -0.5f);
        const Vec3 world = stack.transformPoint(local);
        const Vec3 screen = camera->worldToScreen(world);
        v.stackTop = std::min(v.stackTop, screen.y);
        v.stackBottom = std::max(v.stackBottom, screen.y);
        lowY = std::min(lowY, world.y);
        highY = std::max(highY, world.y);
    }
    v.drawnHeight = highY - lowY;
    v.drawnWidth = stack.lossyScale().x;
    const Vec3 centre = camera->worldToScreen(stack.position());
    v.stackCentre = Vec2(centre.x, centre.y);
    const resort::Transform& head = g.object("Hero/Model/Head").transform();
    const Vec3 h = camera->worldToScreen(head.position());
    v.head = Vec2(h.x, h.y);
    const Vec3 crown = camera->worldToScreen(head.position() + Vec3(0.0f, head.lossyScale().y * 0.5f, 0.0f));
    v.headRadius = std::fabs(h.y - crown.y);
    return v;
}

// From a few notes to the largest balance the store can hold, the carried stack grows, stays on screen
// and never reaches the hero's face, though it stands between the camera and the hero.
TEST(CarriedMoney, StaysBoundedOnScreenAndLeavesTheHeadInSightAtEveryBalance) {
    if (!fs::exists(RESORT_ASSET_DIR "/scenes/Scene2.json"))
        GTEST_SKIP() << "the resort scene is not in this tree";
    float lastHeight = 0.0f;
    float lastWidth = 0.0f;
    for (const float balance : {20.0f, 200.0f, 600.0f, 2000.0f, 20000.0f, 2e6f, 3e9f, FLT_MAX}) {
        SCOPED_TRACE(balance);
        const CarriedView v = carriedView(balance, 0.5f);
        EXPECT_GT(v.stackTop, 0.0f) << "the stack reaches past the top of the screen";
        EXPECT_LT(v.stackBottom, 1280.0f);
        EXPECT_LT(v.head.y + v.headRadius * 0.5f, v.stackTop) << "the stack covers the hero's face";
        EXPECT_GT(v.head.y, 0.0f);
        EXPECT_LE(v.drawnHeight, 0.75f);
        EXPECT_GE(v.drawnHeight, lastHeight) << "more money never makes a smaller stack";
        EXPECT_GE(v.drawnWidth, lastWidth);
        lastHeight = v.drawnHeight;
        lastWidth = v.drawnWidth;
    }
    EXPECT_GT(lastWidth, carriedView(200.0f, 0.5f).drawnWidth) << "a fortune shows as a bigger bundle";
}

// Notes picked up fly to the top of the drawn stack, short or capped, not to heights of their own above it.
TEST(CarriedMoney, PickedUpNotesLandOnTheDrawnTop) {
    if (!fs::exists(RESORT_ASSET_DIR "/scenes/Scene2.json"))
        GTEST_SKIP() << "the resort scene is not in this tree";
    for (const float balance : {0.0f, 20000.0f}) {
        SCOPED_TRACE(balance);
        resort::test::GameHarness g;
        g.prefs().setFloat(resort::storekeys::TotalMoney, balance);
        g.engine().loadSceneNow("Scene2");
        g.run(7.0f);  // the starter pile lays a few notes
        g.place("Hero", g.object("MoneyPile1").transform().position() + Vec3(0.0f, 0.05f, 0.0f));
        const resort::Transform& stack = g.object("Hero/StackHolder/MoneyStack").transform();
        const resort::Transform& parent = g.object("Hero/StackParent").transform();
        int landed = 0;
        std::vector<std::pair<resort::ObjectRef, float>> flying;  // a note and its height as last seen
        for (int frame = 0; frame < 60; ++frame) {
            g.frames(1);
            const float top = stack.transformPoint(Vec3(0.0f, 0.5f, 0.0f)).y;
            for (auto it = flying.begin(); it != flying.end();) {
                if (it->first && !it->first->destroyed()) {
                    it->second = it->first->transform().position().y;
                    ++it;
                    continue;
                }
                EXPECT_NEAR(it->second, top, 0.2f) << "a note landed away from the top of the stack";
                ++landed;
                it = flying.erase(it);
            }
            for (resort::Transform* t : parent.children())
                if (!t->gameObject().destroyed() &&
                    std::none_of(flying.begin(), flying.end(),
                                 [&](const auto& f) { return f.first == &t->gameObject(); }))
                    flying.emplace_back(resort::ObjectRef(t->gameObject()), t->position().y);
        }
        EXPECT_GE(landed, 2);
    }
}

// The window build draws that: with 20,000 carried, the head is seen above the stack of notes and the
// resort around them.
TEST_F(WindowBuild, ScreenshotWithTwentyThousandCarriedShowsTheHeroAboveHisMoney) {
    if (!fs::exists(RESORT_ASSET_DIR "/scenes/Scene2.json"))
        GTEST_SKIP() << "the resort scene is not in this tree";
    {
        resort::PrefStore store(path("rich.sqlite3"));
        store.setFloat(resort::storekeys::TotalMoney, 20000.0f);
        ASSERT_TRUE(store.save());
    }
    const GameRun r =
        runGame("--prefs " + path("rich.sqlite3") + " --seconds 2 --screenshot " + path("rich.png"));
    ASSERT_EQ(r.status, 0) << r.out;
    expectSunnyPicture(path("rich.png"));

    // A screenshot run steps 1/60 s frames without input, as the harness does.
    const CarriedView v = carriedView(20000.0f, 2.0f);
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path("rich.png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    auto at = [&](Vec2 p) {
        const int x = std::clamp(static_cast<int>(p.x), 0, w - 1);
        const int y = std::clamp(static_cast<int>(p.y), 0, h - 1);
        const unsigned char* c =
            px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return std::array<int, 3>{c[0], c[1], c[2]};
    };
    // Cap and skin are red over green; the notes are green over red.
    const std::array<int, 3> head = at(v.head);
    const std::array<int, 3> notes = at(v.stackCentre);
    stbi_image_free(px);
    EXPECT_GT(head[0], head[1] + 20) << "no head at " << v.head.x << "," << v.head.y;
    EXPECT_GT(notes[1], notes[0] + 20) << "no notes at " << v.stackCentre.x << "," << v.stackCentre.y;
}

TEST_F(WindowBuild, UnwritablePictureIsAnErrorNotASuccess) {
    const GameRun r = runGame("--prefs " + path("c.sqlite3") +
                              " --seconds 0.1 --scene " RESORT_FIXTURE_DIR "/window_art.json --screenshot " +
                              path("no/such/dir/x.png"));
    // Refused before the game runs, like every bad argument.
    ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
    EXPECT_NE(r.out.find("--screenshot"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("its folder does not exist"), std::string::npos) << r.out;
}

// The launch runs beside the window's set-up; its problem still reaches the player as the one line it
// is, before the window's own (a driver without GL), and nothing is written.
TEST_F(WindowBuild, LaunchProblemIsItsOneLineAndWritesNothing) {
    const std::string scene = path("broken.json"), script = path("broken.txt");
    std::ofstream(scene) << "{ \"objects\": [ { \"name\": 7 } ] }\n";
    std::ofstream(script) << "0.5 sideways 10 10\n";
    struct Case {
        const char* what;
        std::string args, env, expected;
    };
    const Case cases[] = {
        {"scene", "--scene " + scene, "", "broken.json"},
        {"pointer script", "--input " + script, "", "broken.txt"},
        {"scene, and no GL either", "--scene " + scene, "SDL_VIDEODRIVER=dummy", "broken.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string prefs = path("never.sqlite3"), shot = path("never.png");
        const GameRun r =
            runGame(c.args + " --prefs " + prefs + " --seconds 0.1 --screenshot " + shot, c.env);
        ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
        EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_EQ(r.out.rfind("resort: ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(prefs));
        EXPECT_FALSE(fs::exists(shot));
    }
}

}  // namespace
