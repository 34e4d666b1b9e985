/*
 * Turns time-stamped pointer events into one frame's button state. Sources and callers add to a
 * queue kept sorted by time; beginFrame() pumps the sources, clears the last frame's edges, takes
 * the due events off the front and passes them one by one to apply(), which offers a press to the
 * pointer target before the game sees it. The script functions at the end turn text into an event
 * list that a caller can push().
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/excerpt.h"
#include "platform/numtext.h"

namespace resort {

Input::~Input() = default;

void Input::setScreenSize(Vec2 size) {
    // Negated so that NaN, which fails every comparison, is rejected as well.
    if (!(size.x > 0.0f && size.y > 0.0f))
        throw std::invalid_argument("Input: the screen size must be positive");
    screenSize_ = size;
}

void Input::addSource(std::unique_ptr<PointerSource> source) {
    if (source) sources_.push_back(std::move(source));
}

void Input::push(const PointerEvent& event) {
    // Finds the first event strictly later, so an equal time goes in behind those already queued:
    // 2.0 pushed into 1.0, 2.0, 3.0 lands at index 2.
    const auto at = std::upper_bound(queue_.begin(), queue_.end(), event.time,
                                     [](double t, const PointerEvent& e) { return t < e.time; });
    queue_.insert(at, event);
}

void Input::push(const std::vector<PointerEvent>& events) {
    for (const PointerEvent& e : events) push(e);
}

void Input::beginFrame(double gameTime) {
    // Pumped before the due events are counted, so what a source queues here can still apply in
    // this frame.
    for (auto& s : sources_) s->pump(*this, gameTime);
    // Edges last one frame, so they are cleared even when nothing is due; the held state and
    // position carry over.
    down_ = false;
    up_ = false;
    size_t n = 0;
    while (n < queue_.size() && queue_[n].time <= gameTime + kTimeTolerance) ++n;
    if (n == 0) return;
    // Copied out first: a UI handler run by apply() may queue new events. The copy's storage is kept
    // for the next frame (taken while in use, so a nested frame would make its own).
    std::vector<PointerEvent> due = std::move(due_);
    due.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    // Removed before any is applied, so events pushed by a handler wait in the queue for a later
    // beginFrame(), even if their time has already come.
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    for (const PointerEvent& e : due) apply(e);
    due.clear();
    due_ = std::move(due);
}

void Input::apply(const PointerEvent& e) {
    position_ = e.position;
    switch (e.action) {
        case PointerAction::Move:
            break;
        case PointerAction::Down:
            if (buttonDown_) break;  // a repeated down without an up is only a move
            buttonDown_ = true;
            claimed_ = target_ && target_->pointerDown(e.position);
            if (!claimed_) {
                down_ = true;
                held_ = true;
                pressPosition_ = e.position;
            }
            break;
        case PointerAction::Up:
            // An up without a down before it still moves the pointer but makes no edge.
            if (!buttonDown_) break;
            buttonDown_ = false;
            if (claimed_) {
                // The release goes to the target set now; if that was cleared since the press, the
                // claim simply ends and the game still sees no up edge.
                claimed_ = false;
                if (target_) target_->pointerUp(e.position);
            } else {
                up_ = true;
                held_ = false;
            }
            break;
    }
}

namespace {

[[noreturn]] void fail(std::string_view source, int line, const std::string& what) {
    std::ostringstream s;
    s << excerpt(source, 200) << ':' << line << ": " << what;
    throw PointerScriptError(s.str());
}

// Scripts are written in one form everywhere ("6.5"), whatever the player's locale.
bool parseNumber(const std::string& token, double& out) {
    return numtext::parseNumber(token, out);
}

}  // namespace

// The first bad line throws, so a caller gets the whole script or nothing.
std::vector<PointerEvent> parsePointerScript(std::string_view text, std::string_view sourceName,
                                             Vec2 screen) {
    std::vector<PointerEvent> events;
    if (text.size() > kMaxPointerScriptBytes)
        throw PointerScriptError(excerpt(sourceName, 200) + ": longer than the limit of " +
                                 std::to_string(kMaxPointerScriptBytes) + " bytes");
    int lineNo = 0;
    double lastTime = 0.0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        start = end + 1;
        if (++lineNo > kMaxPointerScriptLines)
            fail(sourceName, lineNo,
                 "more lines than the limit of " + std::to_string(kMaxPointerScriptLines));
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::vector<std::string> tok;
        // Splitting on white space also drops the '\r' of a CRLF line end.
        for (std::string t; in >> t;) tok.push_back(t);
        if (tok.empty()) {
            if (end == text.size()) break;
            continue;
        }
        if (tok.size() != 4)
            fail(sourceName, lineNo,
                 "expected '<time> down|move|up X Y', got " + std::to_string(tok.size()) + " words");
        PointerEvent e;
        if (!parseNumber(tok[0], e.time) || e.time < 0.0)
            fail(sourceName, lineNo, "'" + excerpt(tok[0]) + "' is not a game time (seconds, 0 or more)");
        // Equal times pass, so a move and a down can share one moment and keep their order.
        if (e.time < lastTime)
            fail(sourceName, lineNo, "time " + excerpt(tok[0]) + " is earlier than the line before");
        lastTime = e.time;
        if (tok[1] == "down") {
            e.action = PointerAction::Down;
        } else if (tok[1] == "move") {
            e.action = PointerAction::Move;
        } else if (tok[1] == "up") {
            e.action = PointerAction::Up;
        } else {
            fail(sourceName, lineNo, "unknown action '" + excerpt(tok[1]) + "' (down, move or up)");
        }
        double x = 0;
        double y = 0;
        if (!parseNumber(tok[2], x) || !parseNumber(tok[3], y))
            fail(sourceName, lineNo,
                 "'" + excerpt(tok[2]) + " " + excerpt(tok[3]) + "' is not a screen point");
        // The far edges count as on the screen: x = 720 passes on a 720-pixel width, 720.5 does
        // not.
        if (x < 0 || y < 0 || x > screen.x || y > screen.y) {
            std::ostringstream s;
            s << "point (" << excerpt(tok[2]) << ", " << excerpt(tok[3]) << ") is off the " << screen.x << "x"
              << screen.y << " screen";
            fail(sourceName, lineNo, s.str());
        }
        e.position = Vec2(static_cast<float>(x), static_cast<float>(y));
        events.push_back(e);
        if (end == text.size()) break;
    }
    return events;
}

std::vector<PointerEvent> loadPointerScript(const std::string& path, Vec2 screen) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw PointerScriptError(excerpt(path, 200) + ": cannot open the pointer script");
    // Read in pieces up to one byte past the limit, so that an endless source (a device, a pipe) stops.
    std::string text;
    char chunk[1 << 16];
    // A short read marks the stream as failed, so the byte count decides: 100,000 bytes arrive as
    // 65,536, then 34,464, then 0. Text that passes the limit ends the loop and is rejected by
    // parsePointerScript().
    while (text.size() <= kMaxPointerScriptBytes && f.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, static_cast<size_t>(f.gcount()));
    // Reaching the end sets only the eof and fail bits; bad() singles out a real read error.
    if (f.bad()) throw PointerScriptError(excerpt(path, 200) + ": cannot read the pointer script");
    return parsePointerScript(text, path, screen);
}

}  // namespace resort
