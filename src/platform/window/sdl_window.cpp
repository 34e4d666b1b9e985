/*
 * Opens the SDL window with its OpenGL ES 3.0 context, turns its events into game input and saves
 * its picture. The picture keeps the aspect of the configured size: viewport() centres it in the
 * drawable, and toLogical() maps window positions back into it. pump() drains SDL's queue through
 * handle(), which pushes pointer events to Input and gathers quit, pause, resume and mute for the
 * caller. Mouse and touch share one pointer, held by mouseDown_ or finger_, so a second press is
 * ignored until the first ends.
 */
#include "platform/window/sdl_window.h"

#include <SDL2/SDL.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/input.h"
#include "platform/window/gl.h"

namespace resort::gfx {

// Throws when the video system, window or context can't be had. The destructor doesn't run for an
// object whose constructor threw, so the later failures undo the earlier steps by hand.
Window::Window(const WindowConfig& config)
    : logical_(static_cast<float>(std::max(1, config.width)),
               static_cast<float>(std::max(1, config.height))) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers are handled as fingers, not twice
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("no video: ") + SDL_GetError());
    // These must be set before the window is created, since SDL picks its pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // Start no larger than the display allows, keeping the aspect.
    int w = config.width, h = config.height;
    SDL_Rect usable;
    if (!config.hidden && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 100 &&
        h > usable.h - 40) {
        // For a 720 by 1280 window on a display with 1000 usable points of height, k is 960 / 1280
        // = 0.75 and the window opens at 540 by 960.
        const float k = static_cast<float>(usable.h - 40) / static_cast<float>(h);
        w = std::max(1, static_cast<int>(static_cast<float>(w) * k));
        h = std::max(1, static_cast<int>(static_cast<float>(h) * k));
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.hidden || config.showLater) flags |= SDL_WINDOW_HIDDEN;
    window_ =
        SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        // Copied before the clean-up, whose own SDL calls could replace the message.
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot open a window: " + why);
    }
    SDL_SetWindowMinimumSize(window_, 90, 160);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        const std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("no OpenGL ES 3.0 context: " + why);
    }
    SDL_GL_MakeCurrent(window_, context_);
    // Waits for the display's refresh where the driver can, otherwise swaps at once.
    if (SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
}

Window::~Window() {
    // The context goes before the window it was made for, and both before the video system.
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// The largest rectangle of the logical aspect that fits the drawable. A 1600 by 1280 drawable with
// a 720 by 1280 picture is too wide, so the height is filled, the width is 720 and x is 440. With
// no drawable size it returns the default Viewport, whose sides aren't zero, so toLogical() can
// divide by them.
Viewport Window::viewport() const {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    Viewport v;
    const float aspect = logical_.x / logical_.y;
    if (dw <= 0 || dh <= 0) return v;
    if (static_cast<float>(dw) / static_cast<float>(dh) > aspect) {
        v.height = dh;
        v.width = std::max(1, static_cast<int>(static_cast<float>(dh) * aspect + 0.5f));
    } else {
        v.width = dw;
        v.height = std::max(1, static_cast<int>(static_cast<float>(dw) / aspect + 0.5f));
    }
    v.x = (dw - v.width) / 2;
    v.y = (dh - v.height) / 2;
    return v;
}

// In an 800 by 640 window with a 1600 by 1280 drawable, the point (400, 320) becomes pixel (800,
// 640) and, less the 440 pixel bar, logical (360, 640) of 720 by 1280. Points on the bars are
// clamped to the picture's edge; with no window size the answer is the centre.
Vec2 Window::toLogical(float windowX, float windowY) const {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (ww <= 0 || wh <= 0) return logical_ * 0.5f;
    // Window points to drawable pixels (high DPI), then into the letterboxed picture (GL's y is up,
    // the viewport's offset is symmetric so it does not matter here).
    const float px = windowX * static_cast<float>(dw) / static_cast<float>(ww);
    const float py = windowY * static_cast<float>(dh) / static_cast<float>(wh);
    const Viewport v = viewport();
    const float lx = (px - static_cast<float>(v.x)) / static_cast<float>(v.width) * logical_.x;
    const float ly = (py - static_cast<float>(v.y)) / static_cast<float>(v.height) * logical_.y;
    return glm::clamp(Vec2(lx, ly), Vec2(0.0f), logical_);
}

void Window::handle(const SDL_Event& e, Input& input, double t, WindowEvents& out) {
    auto pointer = [&](PointerAction a, Vec2 p) { input.push(PointerEvent{t, a, p}); };
    // Ends a held press at the last known position, so the game isn't left with a pointer down.
    // Several events can announce the same change, and background_ lets only the first report a
    // pause.
    auto goBackground = [&] {
        if (mouseDown_ || finger_ >= 0) pointer(PointerAction::Up, input.pointerPosition());
        mouseDown_ = false;
        finger_ = -1;
        if (!background_) out.paused = true;
        background_ = true;
    };
    auto goForeground = [&] {
        if (background_) out.resumed = true;
        background_ = false;
    };
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            out.quit = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            goBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            // A window that is still minimised or hidden stays in the background until its own
            // restored or shown event.
            if (!minimised_) goForeground();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                minimised_ = true;
                goBackground();
            } else if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                       e.window.event == SDL_WINDOWEVENT_SHOWN ||
                       e.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
                minimised_ = false;
                goForeground();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouseDown_) {
                // The release may never come to us: end the press here.
                mouseDown_ = false;
                pointer(PointerAction::Up, input.pointerPosition());
            }
            break;
        case SDL_KEYDOWN:
            // Key repeats are skipped, or holding M would switch the sound on and off.
            if (e.key.repeat == 0 && e.key.keysym.sym == SDLK_m) out.toggleMute = true;
            if (e.key.keysym.sym == SDLK_AC_BACK) out.quit = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || finger_ >= 0)
                break;
            mouseDown_ = true;
            pointer(PointerAction::Down,
                    toLogical(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            // A release whose press was already ended, by lost focus or by going to the
            // background, is dropped here, so there is no second Up.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                break;
            mouseDown_ = false;
            pointer(PointerAction::Up,
                    toLogical(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            // Moves are passed on with no button held as well, but not while a finger has the
            // pointer.
            if (e.motion.which == SDL_TOUCH_MOUSEID || finger_ >= 0) break;
            pointer(PointerAction::Move,
                    toLogical(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            // SDL gives finger positions as fractions of the window, while toLogical() takes
            // window points: 0.5 across an 800 point window is 400.
            const Vec2 p =
                toLogical(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
            const long long id = static_cast<long long>(e.tfinger.fingerId);
            // The first finger owns the pointer until it lifts; the others match neither branch
            // and are ignored.
            if (e.type == SDL_FINGERDOWN && finger_ < 0 && !mouseDown_) {
                finger_ = id;
                pointer(PointerAction::Down, p);
            } else if (id == finger_) {
                if (e.type == SDL_FINGERUP) finger_ = -1;
                pointer(e.type == SDL_FINGERUP ? PointerAction::Up : PointerAction::Move, p);
            }
            break;
        }
        default:
            break;
    }
}

// Events drained together all carry the same game time. The flags add up over the whole drain, so
// one result can hold both a pause and a resume.
WindowEvents Window::pump(Input& input, double gameTime) {
    WindowEvents out;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, input, gameTime, out);
    return out;
}

void Window::waitEvent() {
    // With no event to fill in, SDL leaves what arrived in the queue for the next pump(). The wait
    // ends after 250 ms even if nothing comes.
    SDL_WaitEventTimeout(nullptr, 250);
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

void Window::show() {
    SDL_ShowWindow(window_);
}

// Reads the framebuffer, so it needs the context current and has to come after drawing and before
// swap(), which leaves the back buffer's contents undefined.
bool Window::writePng(const std::string& path) const {
    const Viewport v = viewport();
    std::vector<uint8_t> pixels(static_cast<size_t>(v.width) * static_cast<size_t>(v.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(v.x, v.y, v.width, v.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (reportGlError("reading the picture back")) return false;
    // GL's rows run from the bottom.
    const size_t row = static_cast<size_t>(v.width) * 4;
    std::vector<uint8_t> flipped(pixels.size());
    // Output row 0 comes from GL's row height - 1, the top of the picture.
    for (int y = 0; y < v.height; ++y)
        std::copy_n(&pixels[static_cast<size_t>(v.height - 1 - y) * row], row,
                    &flipped[static_cast<size_t>(y) * row]);
    // Blending can leave any alpha in the framebuffer; 255 makes the saved picture opaque.
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return stbi_write_png(path.c_str(), v.width, v.height, 4, flipped.data(), static_cast<int>(row)) != 0;
}

}  // namespace resort::gfx
