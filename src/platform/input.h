// Pointer input: a time-ordered queue of pointer events (scripted, a bot, or the window's mouse and
// touch), turned each frame into the primary button's down and up edges, held state and position.
//
// Screen coordinates are pixels with the origin at the top-left corner and y growing downwards, on a
// screen of screenSize() pixels (720 x 1280 portrait by default).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace resort {

enum class PointerAction { Down, Move, Up };

struct PointerEvent {
    double time = 0.0;  // game time at which the event happens; events in the past apply next frame
    PointerAction action = PointerAction::Move;
    Vec2 position{0.0f};
};

class Input;

// Where events come from (a script, the window's event loop). Pumped at the start of every frame.
class PointerSource {
  public:
    virtual ~PointerSource() = default;
    // Queue the events known by this game time (at least every event due by it).
    virtual void pump(Input& input, double gameTime) = 0;
};

// Whoever gets the first say on a press (the UI). A claimed press is hidden from the game: no down edge,
// no held state and no up edge for it, wherever the pointer goes until it is released.
class PointerTarget {
  public:
    virtual ~PointerTarget() = default;
    // Return true to claim the press that starts here.
    virtual bool pointerDown(Vec2 screenPoint) = 0;
    // The claimed press ends here.
    virtual void pointerUp(Vec2 screenPoint) = 0;
};

class Input {
  public:
    static constexpr float kDefaultWidth = 720.0f;
    static constexpr float kDefaultHeight = 1280.0f;
    // Events this close to the frame's time belong to the frame (frame times are sums of floats).
    static constexpr double kTimeTolerance = 1e-6;

    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input();

    // Pumps the sources, applies every event due by this game time in order and computes the edges.
    void beginFrame(double gameTime);

    // Queues one event; events with equal times keep the order they were pushed in.
    void push(const PointerEvent& event);
    void push(const std::vector<PointerEvent>& events);
    void addSource(std::unique_ptr<PointerSource> source);
    // Events queued and not yet applied.
    size_t pendingCount() const { return queue_.size(); }

    // The primary button went down / up this frame (both can be true: a tap inside one frame).
    bool pointerDown() const { return down_; }
    bool pointerUp() const { return up_; }
    // The button is held at the end of this frame's events.
    bool pointerHeld() const { return held_; }
    // Where the pointer is (the last applied event's position).
    Vec2 pointerPosition() const { return position_; }
    // Where this frame's press happened (valid when pointerDown()).
    Vec2 pressPosition() const { return pressPosition_; }

    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 size);

    // The UI installs itself here; null for none. The input never owns it.
    void setPointerTarget(PointerTarget* target) { target_ = target; }
    PointerTarget* pointerTarget() const { return target_; }

  private:
    void apply(const PointerEvent& e);

    std::vector<PointerEvent> queue_;  // sorted by time
    std::vector<PointerEvent> due_;    // spare storage for the events a frame applies
    std::vector<std::unique_ptr<PointerSource>> sources_;
    PointerTarget* target_ = nullptr;
    Vec2 screenSize_{kDefaultWidth, kDefaultHeight};
    Vec2 position_{kDefaultWidth * 0.5f, kDefaultHeight * 0.5f};
    Vec2 pressPosition_{0.0f};
    bool down_ = false;
    bool up_ = false;
    bool held_ = false;
    bool buttonDown_ = false;  // the physical button, claimed or not
    bool claimed_ = false;     // the current press belongs to the pointer target
};

// A pointer script: one event a line, "<game time> down X Y", "<game time> move X Y" or
// "<game time> up X Y", with X and Y in screen pixels; '#' starts a comment; blank lines are skipped.
struct PointerScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Longest script read: about a quarter million events, far more than any replay needs, and a bound on
// what a wrong file (a device, a log) can make the game read or hold.
inline constexpr size_t kMaxPointerScriptBytes = 16u << 20;
inline constexpr int kMaxPointerScriptLines = 1'000'000;
// Throws PointerScriptError "<sourceName>:<line>: <what is wrong>" (one line, words from the script cut
// and escaped). Times must not go backwards, points must lie on a screen of `screen` pixels, and the
// text must keep within the limits above.
std::vector<PointerEvent> parsePointerScript(std::string_view text, std::string_view sourceName = "script",
                                             Vec2 screen = Vec2(Input::kDefaultWidth, Input::kDefaultHeight));
// Reads and parses a file, reading no more than the limit; a missing file is a PointerScriptError too.
std::vector<PointerEvent> loadPointerScript(const std::string& path,
                                            Vec2 screen = Vec2(Input::kDefaultWidth, Input::kDefaultHeight));

}  // namespace resort
