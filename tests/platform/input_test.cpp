/*
 * Checks how pointer scripts become events and how those events become per-frame button state.
 * Text goes through parsePointerScript, or loadPointerScript for a file, and bad input surfaces as
 * PointerScriptError. The resulting events are pushed into an Input, where they wait until
 * beginFrame is called with a game time that reaches them; the edge, held and position queries
 * then describe that frame. Later cases drive the same queue through Engine::frame and through a
 * PointerSource that pushes events while being pumped.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/scene.h"

using namespace resort;

TEST(PointerScript, ParsesEventsCommentsAndBlankLines) {
    const auto events = parsePointerScript(
        "# steer right\n"
        "\n"
        "0.5 down 360 640\n"
        "  0.6   move 400.5 640   # drag\r\n"
        "0.6 up 720 1280\n");
    // Stops the test here on a wrong count, since the checks below index the vector. The sample
    // also shows that two events may share a time (0.6) and that a Windows line ending after a
    // comment does no harm.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].action, PointerAction::Down);
    EXPECT_DOUBLE_EQ(events[0].time, 0.5);
    EXPECT_EQ(events[1].action, PointerAction::Move);
    EXPECT_EQ(events[1].position, Vec2(400.5f, 640));
    EXPECT_EQ(events[2].action, PointerAction::Up);
    // The far corner itself is accepted, so the screen limits are inclusive; 721 in the next test
    // is the first whole x beyond them.
    EXPECT_EQ(events[2].position, Vec2(720, 1280));
}

TEST(PointerScript, BadLinesAreNamedInTheError) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"0 down 1 1\n1 tap 3 4", "bot.txt:2: unknown action 'tap'"},
        {"0 down 1", "bot.txt:1: expected"},
        {"0 down 1 2 3", "bot.txt:1: expected"},
        {"soon down 1 2", "bot.txt:1: 'soon' is not a game time"},
        {"-1 down 1 2", "bot.txt:1: '-1' is not a game time"},
        {"nan down 1 2", "bot.txt:1: 'nan' is not a game time"},
        {"#c\n\n2 down 1 2\n1 up 1 2", "bot.txt:4: time 1 is earlier"},
        {"0 move 12x 5", "bot.txt:1: '12x 5' is not a screen point"},
        {"0 move 721 5", "bot.txt:1: point (721, 5) is off the 720x1280 screen"},
        {"0 move 5 -1", "bot.txt:1: point (5, -1) is off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parsePointerScript(c.text, "bot.txt");
            // Reached only when the parser did not throw. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const PointerScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(loadPointerScript("/nonexistent/dir/script.txt"), PointerScriptError);
}

TEST(PointerScript, SizeLimitsAreCheckedWhileReading) {
    // One line past the line limit.
    std::string lines;
    lines.reserve(static_cast<size_t>(kMaxPointerScriptLines + 1) * 2);
    for (int i = 0; i <= kMaxPointerScriptLines; ++i) lines += "#\n";
    try {
        parsePointerScript(lines, "many.txt");
        ADD_FAILURE() << "no line limit";
    } catch (const PointerScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("limit"), std::string::npos) << e.what();
    }
    // An endless source stops at the byte limit instead of filling the memory.
    try {
        loadPointerScript("/dev/zero");
        ADD_FAILURE() << "read /dev/zero to the end";
    } catch (const PointerScriptError& e) {
        // The message has to state the byte limit itself, which tells this refusal apart from a
        // failure to open or read the source.
        EXPECT_NE(std::string(e.what()).find(std::to_string(kMaxPointerScriptBytes)), std::string::npos)
            << e.what();
    }
    // A huge word is cut and escaped, never echoed whole.
    const std::string word = std::string(1 << 20, 'x') + "\x1b[2J";
    try {
        parsePointerScript("0 " + word + " 1 1\n", "big.txt");
        ADD_FAILURE();
    } catch (const PointerScriptError& e) {
        const std::string what = e.what();
        EXPECT_LT(what.size(), 200u);
        // A raw escape byte in the message would let a script send control sequences to the
        // terminal that prints the error.
        EXPECT_EQ(what.find('\x1b'), std::string::npos);
    }
    // Two words of bytes that each escape to four characters still make one short line.
    const std::string bytes(100, '\xc5');
    try {
        parsePointerScript("0 down " + bytes + " " + bytes + "\n", "bytes.txt");
        ADD_FAILURE();
    } catch (const PointerScriptError& e) {
        // Escaped in full, each word would take 100 × 4 = 400 characters, 800 for both. Staying
        // under 300 means the cut has to allow for the escaped length, not just the count of input
        // bytes.
        EXPECT_LT(std::string(e.what()).size(), 300u) << e.what();
    }
}

TEST(PointerScript, LoadsAFile) {
    const std::string path = ::testing::TempDir() + "pointer_script_test.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(path) << "0.1 down 10 20\n0.2 up 10 20\n";
    EXPECT_EQ(loadPointerScript(path).size(), 2u);
}

TEST(Input, EdgesHeldStateAndPosition) {
    Input in;
    in.push(
        parsePointerScript("0.10 down 100 200\n"
                           "0.15 move 150 200\n"
                           "0.20 move 160 210\n"
                           "0.30 up 170 220\n"
                           "0.40 down 1 2\n"
                           "0.40 up 3 4\n"));

    in.beginFrame(0.05);
    EXPECT_FALSE(in.pointerDown() || in.pointerUp() || in.pointerHeld());

    in.beginFrame(0.1);  // exactly at the event's time
    EXPECT_TRUE(in.pointerDown());
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_FALSE(in.pointerUp());
    EXPECT_EQ(in.pointerPosition(), Vec2(100, 200));

    in.beginFrame(0.2 - 1e-9);  // a frame time summed from floats may fall a hair short
    EXPECT_FALSE(in.pointerDown());
    EXPECT_TRUE(in.pointerHeld());
    // Both moves, at 0.15 and 0.20, fall due in this one frame and the later one decides the
    // position, while the press position stays where the button went down.
    EXPECT_EQ(in.pointerPosition(), Vec2(160, 210));
    EXPECT_EQ(in.pressPosition(), Vec2(100, 200));

    // No event falls between the last frame and this one, so held has to carry over by itself.
    in.beginFrame(0.29);
    EXPECT_TRUE(in.pointerHeld());
    in.beginFrame(0.35);
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_EQ(in.pointerPosition(), Vec2(170, 220));

    in.beginFrame(0.45);  // a tap inside one frame: both edges, not held
    EXPECT_TRUE(in.pointerDown());
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_EQ(in.pressPosition(), Vec2(1, 2));
    EXPECT_EQ(in.pointerPosition(), Vec2(3, 4));

    in.beginFrame(0.5);
    EXPECT_FALSE(in.pointerDown() || in.pointerUp() || in.pointerHeld());
    EXPECT_EQ(in.pendingCount(), 0u);
}

// The three events share time 0.0 and so take effect in the order pushed. The first up finds no
// button held and gives no edge; the second down leaves the press position at (6, 6).
TEST(Input, StrayEventsKeepTheButtonConsistent) {
    Input in;
    in.push({0.0, PointerAction::Up, Vec2(5, 5)});  // up without a down
    in.push({0.0, PointerAction::Down, Vec2(6, 6)});
    in.push({0.0, PointerAction::Down, Vec2(7, 7)});  // a second down is only a move
    in.beginFrame(0.0);
    EXPECT_FALSE(in.pointerUp());
    EXPECT_TRUE(in.pointerDown());
    EXPECT_EQ(in.pressPosition(), Vec2(6, 6));
    in.push({0.0, PointerAction::Up, Vec2(8, 8)});  // pushed late: applied by the next frame
    in.beginFrame(0.02);
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointerHeld());
}

TEST(Input, EventsLandInTheEngineFrameWhoseTimeReachesThem) {
    Engine engine;
    engine.setScene(std::make_unique<Scene>(engine, "Test"));
    engine.input().push(parsePointerScript("0.5 down 360 640\n"));
    int pressFrame = -1;
    for (int f = 1; f <= 40; ++f) {
        engine.frame(1.0f / 60);
        if (engine.input().pointerDown()) pressFrame = f;
    }
    // Thirty steps of 1/60 s add up to 0.5 s, give or take float rounding. As pressFrame is
    // overwritten on every frame that reports a press, a repeated edge in frames 31 to 40 would
    // fail here too.
    EXPECT_EQ(pressFrame, 30);
}

namespace {
// Stays silent on the first pump and pushes a press on the second, stamped with the very time of
// the frame being started.
struct CountingSource : PointerSource {
    int pumps = 0;
    void pump(Input& input, double gameTime) override {
        if (++pumps == 2) input.push({gameTime, PointerAction::Down, Vec2(1, 1)});
    }
};
}  // namespace

TEST(Input, SourcesArePumpedBeforeEventsApply) {
    Input in;
    auto source = std::make_unique<CountingSource>();
    // Taken before the pointer is moved away, so the counter can still be read; it is valid only
    // while the Input keeps the source alive.
    CountingSource& s = *source;
    in.addSource(std::move(source));
    in.beginFrame(0.0);
    EXPECT_FALSE(in.pointerDown());
    in.beginFrame(0.1);
    EXPECT_TRUE(in.pointerDown());  // pushed by this frame's pump, due now
    EXPECT_EQ(s.pumps, 2);
}
