// The SDL2 window with its OpenGL ES 3.0 context: portrait by default, resizable with the picture's
// aspect kept (letterboxed), high-DPI aware, vsync. Mouse and one-finger touch become pointer events in
// the engine's logical screen pixels; backgrounding and minimising are reported as pause and resume.
#pragma once

#include <memory>
#include <string>

#include "platform/math.h"
#include "platform/window/scene_renderer.h"

struct SDL_Window;
union SDL_Event;

namespace resort {
class Input;
}

namespace resort::gfx {

struct WindowConfig {
    std::string title = "Beach Resort";
    int width = 720;  // the logical screen; also the window's first size
    int height = 1280;
    bool hidden = false;  // no window on screen (screenshots)
    // Made hidden and put on screen by show(): drawing can start while there may still be nothing to
    // show the player.
    bool showLater = false;
};

// What the event pump saw.
struct WindowEvents {
    bool quit = false;
    bool paused = false;      // went to the background or was minimised in this pump
    bool resumed = false;     // came back
    bool toggleMute = false;  // the M key
};

class Window {
  public:
    // Throws std::runtime_error with SDL's message when there is no video or no GL ES 3.0.
    explicit Window(const WindowConfig& config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles pending events; pointer events go to `input` stamped with `gameTime`.
    WindowEvents pump(Input& input, double gameTime);
    // Blocks until an event arrives (while paused).
    void waitEvent();
    void swap();
    // Puts a window made with showLater on screen.
    void show();

    // The letterboxed picture inside the drawable, in drawable pixels.
    Viewport viewport() const;
    Vec2 logicalSize() const { return logical_; }
    bool background() const { return background_; }
    // Reads the logical picture back (RGBA rows from the top) and writes a PNG; false on failure.
    bool writePng(const std::string& path) const;

  private:
    void handle(const SDL_Event& e, Input& input, double gameTime, WindowEvents& out);
    Vec2 toLogical(float windowX, float windowY) const;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    Vec2 logical_;
    bool background_ = false;
    bool minimised_ = false;
    bool mouseDown_ = false;
    long long finger_ = -1;  // the finger that steers; others are ignored
};

}  // namespace resort::gfx
