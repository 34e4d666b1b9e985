#include "platform/assert.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine.h"
#include "platform/scene.h"

using namespace resort;

#if RESORT_ASSERTS_ON

// Misuse stops the program at the faulty call and says where and what.
TEST(AssertDeathTest, MisuseAbortsWithPlaceAndMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Engine engine;
    Scene& here = engine.setScene(std::make_unique<Scene>(engine, "Here"));
    Scene elsewhere(engine, "Elsewhere");
    GameObject& stranger = elsewhere.createObject("Stranger");
    EXPECT_DEATH(here.destroy(stranger),
                 "scene\\.cpp:[0-9]+: assertion failed: object belongs to another scene");
    EXPECT_DEATH(here.createObject("Child", &stranger.transform()), "parent belongs to another scene");
    GameObject& local = here.createObject("Local");
    EXPECT_DEATH(local.transform().setParent(&stranger.transform(), false),
                 "parent belongs to another scene");
}

#else

// Compiled out, the check costs nothing: its condition is never evaluated.
bool touch(int& n) {
    ++n;
    return false;
}

TEST(Assert, CompiledOutChecksDoNotEvaluate) {
    int evaluated = 0;
    RESORT_ASSERT(touch(evaluated), "never runs");
    EXPECT_EQ(evaluated, 0);
}

#endif
