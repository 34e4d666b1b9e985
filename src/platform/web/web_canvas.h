// The browser's page as the game's screen: a WebGL2 context on the page's canvas, sized to the canvas's
// CSS box at the device pixel ratio. A portrait screen is filled (the logical screen takes its aspect,
// 720 units wide); a wider one shows the 9:16 picture letterboxed. Touch and mouse become pointer events
// in logical screen pixels, and the page being hidden or shown is reported as pause and resume.
#pragma once

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/window/scene_renderer.h"

namespace resort::gfx {

// What the page did since the last pump.
struct CanvasEvents {
    bool paused = false;      // the page was hidden
    bool resumed = false;     // the page came back
    bool resized = false;     // the logical screen changed size
    bool toggleMute = false;  // the M key
};

class WebCanvas {
  public:
    // The logical screen is `width` units wide; a portrait canvas makes it taller than `height`.
    // Throws std::runtime_error when the browser gives no WebGL2 context.
    WebCanvas(const char* selector, int width, int height);
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Follows the canvas's size, then hands the events queued since the last call to `input`, stamped
    // with `gameTime`.
    CanvasEvents pump(Input& input, double gameTime);

    Viewport viewport() const;
    Vec2 logicalSize() const { return logical_; }
    bool hidden() const { return hidden_; }

    // Called by the page's event handlers (public for the C callbacks).
    void mouse(PointerAction action, float cssX, float cssY);
    void touch(int kind, long id, float cssX, float cssY);
    void visibility(bool hidden);
    void key(const char* code);

  private:
    void fitToPage();
    Vec2 toLogical(float cssX, float cssY) const;

    std::string selector_;
    int context_ = 0;
    Vec2 base_;
    Vec2 logical_;
    int drawW_ = 1, drawH_ = 1;
    double cssW_ = 1.0, cssH_ = 1.0;
    bool hidden_ = false;
    bool mouseDown_ = false;
    Vec2 last_{0.0f};   // where the steering pointer was last
    long finger_ = -1;  // the finger that steers; others are ignored
    struct Queued {
        PointerAction action;
        Vec2 at;
    };
    std::vector<Queued> queue_;
    CanvasEvents pending_;
};

}  // namespace resort::gfx
