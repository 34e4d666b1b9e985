/*
 * Connects a page's canvas to the game: browser callbacks turn presses into logical coordinates
 * and queue them, and page changes set flags. Nothing reaches the game until pump(), which refits
 * the canvas, passes the queue to the input in order and returns the flags. Mouse and touch share
 * one steering pointer, so whichever presses first holds it until release or until the page is
 * hidden. fitToPage() keeps the CSS, drawing and logical sizes that viewport() and toLogical()
 * convert between.
 */
#include "platform/web/web_canvas.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "platform/window/gl.h"

namespace resort::gfx {

namespace {

// Taller than this (a very long phone) and the picture is letterboxed after all.
constexpr float kMaxAspect = 2.4f;

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto* c = static_cast<WebCanvas*>(self);
    // Only the main button presses or releases; moves pass whatever button they name.
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    const PointerAction a = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PointerAction::Down
                            : type == EMSCRIPTEN_EVENT_MOUSEUP ? PointerAction::Up
                                                               : PointerAction::Move;
    c->mouse(a, static_cast<float>(e->clientX), static_cast<float>(e->clientY));
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto* c = static_cast<WebCanvas*>(self);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The event also lists fingers that did not change; passing those on would queue moves
        // that never happened.
        if (!t.isChanged) continue;
        c->touch(type, t.identifier, static_cast<float>(t.clientX), static_cast<float>(t.clientY));
    }
    // Keeps the page from scrolling or zooming and the browser from sending the same press as a mouse.
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    static_cast<WebCanvas*>(self)->visibility(e->hidden != 0);
    return EM_FALSE;
}

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void* self) {
    // A held key repeats, which would flip the mute setting over and over.
    if (e->repeat) return EM_FALSE;
    static_cast<WebCanvas*>(self)->key(e->code);
    return EM_FALSE;
}

// A page being left also counts as hidden, for browsers that skip visibilitychange then.
// clang-format off
EM_JS(void, resort_watch_pagehide, (void* self, intptr_t handler), {
    window.addEventListener('pagehide', function() { getWasmTableEntry(handler)(self); });
});
// clang-format on

void onPageHide(void* self) {
    // Often follows a visibilitychange for the same departure; visibility() drops the second
    // report.
    static_cast<WebCanvas*>(self)->visibility(true);
}

}  // namespace

WebCanvas::WebCanvas(const char* selector, int width, int height)
    : selector_(selector),
      base_(static_cast<float>(std::max(1, width)), static_cast<float>(std::max(1, height))),
      logical_(base_) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;
    attrs.premultipliedAlpha = EM_FALSE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    context_ = emscripten_webgl_create_context(selector_.c_str(), &attrs);
    // Thrown before any listener is registered, so no callback is left holding a pointer to a
    // half-built object.
    if (context_ <= 0) throw std::runtime_error("this browser has no WebGL 2");
    emscripten_webgl_make_context_current(context_);
    // Sets the sizes that toLogical() divides by. If the logical screen changes here, the first
    // pump() reports it as resized.
    fitToPage();

    const char* s = selector_.c_str();
    emscripten_set_mousedown_callback(s, this, EM_FALSE, onMouse);
    // A drag that leaves the canvas still ends where the button is let go.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onMouse);
    emscripten_set_touchstart_callback(s, this, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(s, this, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(s, this, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(s, this, EM_FALSE, onTouch);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, onVisibility);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onKey);
    resort_watch_pagehide(this, reinterpret_cast<intptr_t>(&onPageHide));
    EmscriptenVisibilityChangeEvent v;
    // Set directly, not through visibility(), so a page opened in the background reports no pause;
    // hidden() tells the caller instead.
    if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) hidden_ = v.hidden != 0;
}

WebCanvas::~WebCanvas() {
    emscripten_html5_remove_all_event_listeners();
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebCanvas::fitToPage() {
    double w = 0.0, h = 0.0;
    emscripten_get_element_css_size(selector_.c_str(), &w, &h);
    // A canvas with no layout box keeps its last sizes, which avoids dividing by zero below and in
    // toLogical().
    if (w < 1.0 || h < 1.0) return;
    // A 390 x 844 CSS box at ratio 3 gets 1170 x 2532 drawing pixels.
    const double dpr = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, 4.0);
    const int dw = std::max(1, static_cast<int>(std::lround(w * dpr)));
    const int dh = std::max(1, static_cast<int>(std::lround(h * dpr)));
    cssW_ = w;
    cssH_ = h;
    // Setting a canvas's size clears it even when the numbers are the same, so it is done only on
    // a real change.
    if (dw != drawW_ || dh != drawH_) {
        drawW_ = dw;
        drawH_ = dh;
        emscripten_set_canvas_element_size(selector_.c_str(), dw, dh);
    }
    // Portrait screens taller than the picture get more world above and below, not bars.
    const float aspect = static_cast<float>(h / w);
    const float baseAspect = base_.y / base_.x;
    Vec2 logical = base_;
    // With a 720 x 1280 base, a 390 x 844 box has aspect 2.164 and the logical height becomes
    // 1558. The cap of 2.4 stops it at 1728.
    if (aspect > baseAspect) logical.y = std::round(base_.x * std::min(aspect, kMaxAspect));
    if (logical != logical_) {
        logical_ = logical;
        pending_.resized = true;
    }
}

// Finds the largest centred rectangle of the logical aspect in the drawing buffer. For a 720 x
// 1280 screen on 1920 x 1080 pixels the height fits first: 608 x 1080 at x 656, with bars left and
// right. A buffer narrower than the picture takes the other branch and gets its bars above and
// below.
Viewport WebCanvas::viewport() const {
    Viewport v;
    const float aspect = logical_.x / logical_.y;
    if (static_cast<float>(drawW_) / static_cast<float>(drawH_) > aspect) {
        v.height = drawH_;
        v.width = std::max(1, static_cast<int>(static_cast<float>(drawH_) * aspect + 0.5f));
    } else {
        v.width = drawW_;
        v.height = std::max(1, static_cast<int>(static_cast<float>(drawW_) / aspect + 0.5f));
    }
    v.x = (drawW_ - v.width) / 2;
    v.y = (drawH_ - v.height) / 2;
    return v;
}

// Goes from CSS units to drawing pixels, then to a fraction of the viewport, then to logical
// units. With the 608-pixel picture at x 656 and ratio 1, CSS x 960 gives (960 - 656) / 608 * 720
// = 360, the middle. Points on the bars are clamped to the nearest edge of the screen.
Vec2 WebCanvas::toLogical(float cssX, float cssY) const {
    const Viewport v = viewport();
    const float px = cssX * static_cast<float>(drawW_) / static_cast<float>(cssW_);
    const float py = cssY * static_cast<float>(drawH_) / static_cast<float>(cssH_);
    const float lx = (px - static_cast<float>(v.x)) / static_cast<float>(v.width) * logical_.x;
    const float ly = (py - static_cast<float>(v.y)) / static_cast<float>(v.height) * logical_.y;
    return glm::clamp(Vec2(lx, ly), Vec2(0.0f), logical_);
}

void WebCanvas::mouse(PointerAction action, float cssX, float cssY) {
    // While a finger steers, the mouse is ignored.
    if (finger_ >= 0 || hidden_) return;
    if (action == PointerAction::Down) {
        if (mouseDown_) return;
        mouseDown_ = true;
    } else if (action == PointerAction::Up) {
        // A release whose press was never taken, such as one begun outside the canvas, is dropped,
        // so an Up from the mouse follows its own Down. Moves are queued with or without a press.
        if (!mouseDown_) return;
        mouseDown_ = false;
    }
    last_ = toLogical(cssX, cssY);
    queue_.push_back({action, last_});
}

void WebCanvas::touch(int kind, long id, float cssX, float cssY) {
    if (hidden_) return;
    const Vec2 p = toLogical(cssX, cssY);
    if (id == finger_ || finger_ < 0) last_ = p;
    if (kind == EMSCRIPTEN_EVENT_TOUCHSTART) {
        // A second finger is ignored for its whole touch: its id never becomes finger_, so it does
        // not take over when the first one lifts.
        if (finger_ >= 0 || mouseDown_) return;
        finger_ = id;
        queue_.push_back({PointerAction::Down, p});
    } else if (id == finger_) {
        const bool ends = kind == EMSCRIPTEN_EVENT_TOUCHEND || kind == EMSCRIPTEN_EVENT_TOUCHCANCEL;
        if (ends) finger_ = -1;
        queue_.push_back({ends ? PointerAction::Up : PointerAction::Move, p});
    }
}

void WebCanvas::visibility(bool hidden) {
    // Repeated reports of one state stop here, so a departure gives one pause and at most one Up.
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (hidden) {
        // The release may never reach the page: end the press here.
        if (mouseDown_ || finger_ >= 0) {
            queue_.push_back({PointerAction::Up, last_});
        }
        mouseDown_ = false;
        finger_ = -1;
        pending_.paused = true;
    } else {
        // Leaving and returning between two pumps sets both flags; hidden() then gives the current
        // state.
        pending_.resumed = true;
    }
}

void WebCanvas::key(const char* code) {
    if (std::strcmp(code, "KeyM") == 0) pending_.toggleMute = true;
}

CanvasEvents WebCanvas::pump(Input& input, double gameTime) {
    // Queued points were converted as they arrived, so a new size affects only later ones.
    fitToPage();
    for (const Queued& q : queue_) input.push(PointerEvent{gameTime, q.action, q.at});
    queue_.clear();
    CanvasEvents out = pending_;
    pending_ = {};
    return out;
}

}  // namespace resort::gfx
