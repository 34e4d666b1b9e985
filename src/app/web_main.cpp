// The browser build's program: plays the resort on the page's canvas, one frame per animation frame.
// Progress lives in the page's IndexedDB; it is copied there at once after a save of what the player paid
// for (a durable save) and when the page is hidden, and at most once a second after the others.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/launch.h"
#include "app/options.h"
#include "app/save_notice.h"
#include "app/state_dump.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/services.h"
#include "platform/ui_sound.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_canvas.h"
#include "platform/web/web_page.h"
#include "platform/window/scene_renderer.h"
#include "platform/window/shapes.h"
#include "platform/window/ui_painter.h"

namespace resort {

namespace {

constexpr const char* kFont = "/fonts/DejaVuSans.ttf";
constexpr double kSyncIntervalMs = 1000.0;

struct Game {
    std::unique_ptr<Engine> engine;
    gfx::WebAudio* audio = nullptr;
    std::unique_ptr<gfx::WebCanvas> canvas;
    std::unique_ptr<gfx::SceneRenderer> renderer;
    std::unique_ptr<gfx::UiPainter> painter;
    double last = 0.0;
    bool firstFrame = true;
    uint64_t syncedCommits = 0;
    uint64_t syncedDurable = 0;
    double lastSync = 0.0;
};

// Copies the store to IndexedDB when a durable save came or enough time has passed since the last copy.
void keepProgress(Game& g, bool now) {
    PrefStore& prefs = g.engine->prefs();
    if (prefs.commitCount() == g.syncedCommits) return;
    const double t = web::nowMs();
    if (!now && prefs.durableCommitCount() == g.syncedDurable && t - g.lastSync < kSyncIntervalMs) return;
    // The log goes into the database first, so the copy is one small file that stands on its own.
    prefs.checkpoint();
    web::syncStorage();
    g.syncedCommits = prefs.commitCount();
    g.syncedDurable = prefs.durableCommitCount();
    g.lastSync = t;
}

void frame(Game& g) {
    Engine& engine = *g.engine;
    const gfx::CanvasEvents ev = g.canvas->pump(engine.input(), engine.time().time);
    if (ev.resized) engine.input().setScreenSize(g.canvas->logicalSize());
    if (ev.toggleMute) toggleSound(engine);
    if (ev.paused) {
        engine.services().notifyPause(true);
        g.audio->setDevicePaused(true);
        engine.prefs().saveDurable();
        keepProgress(g, true);
    }
    if (ev.resumed) {
        g.audio->setDevicePaused(false);
        engine.services().notifyPause(false);
        g.last = web::nowMs();
    }
    if (g.canvas->hidden()) return;

    const double now = web::nowMs();
    const double dt = std::clamp((now - g.last) / 1000.0, 0.0, 0.1);
    g.last = now;
    engine.frame(static_cast<float>(dt));
    g.audio->pumpDevice();
    keepProgress(g, false);
    if (g.firstFrame) {
        g.firstFrame = false;
        web::firstFrameShown();
        g.audio->openDevice();  // after the first picture: nothing that can wait comes before it
    }
}

std::string stateJson(const Engine& engine) {
    const char* path = "/tmp/resort-state.json";
    writeStateDump(engine, path);
    std::string text;
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

}  // namespace

}  // namespace resort

int main() {
    using namespace resort;
    static Game g;
    const web::Storage storage = web::storage();
    if (storage == web::Storage::refused)
        web::showNotice(
            "This browser does not let the game store data (private browsing?): progress lasts "
            "only while this tab is open.");

    Options options;
    options.prefsPath = std::string(web::kSaveDir) + "/prefs.sqlite3";
    try {
        g.engine = launch(options, false);
    } catch (const LaunchError& e) {
        std::fprintf(stderr, "%s\n", e.message.c_str());
        web::showNotice("The game could not start: " + e.message);
        return 1;
    }
    Engine& engine = *g.engine;

    auto audio = std::make_unique<gfx::WebAudio>();
    g.audio = audio.get();
    engine.setAudio(std::move(audio));
    applyStoredSound(engine);
    gfx::registerShapedMeshes();
    try {
        g.canvas = std::make_unique<gfx::WebCanvas>("#canvas", options.width, options.height);
        g.renderer = std::make_unique<gfx::SceneRenderer>();
        g.painter = std::make_unique<gfx::UiPainter>(kFont, *g.renderer);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "resort: %s\n", e.what());
        web::showNotice(std::string("The game cannot be shown in this browser: ") + e.what() + ".");
        return 1;
    }
    engine.input().setScreenSize(g.canvas->logicalSize());
    engine.onRender = [](Scene& scene) {
        showSaveProblem(scene, g.engine->prefs().saveProblem());
        g.painter->trackPointer(g.engine->input());
        const gfx::Viewport vp = g.canvas->viewport();
        g.renderer->draw(scene, vp);
        g.painter->drawWorld(g.renderer->worldCanvases(), g.renderer->looseUi(), g.renderer->viewProjection(),
                             g.renderer->view().pose().rotation);
        g.painter->drawScreen(scene, vp, g.canvas->logicalSize());
    };
    g.syncedCommits = engine.prefs().commitCount();
    g.syncedDurable = engine.prefs().durableCommitCount();
    web::setStateProvider([] { return stateJson(*g.engine); });
    g.last = web::nowMs();
    web::runFrames([] { frame(g); });
    return 0;
}
