#include <gtest/gtest.h>

#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/scene.h"

using namespace resort;

TEST(Animator, BoolsAndSpeed) {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
    Animator& a = scene.createObject("Hero").addComponent<Animator>();
    EXPECT_FALSE(a.getBool("walk"));
    a.setBool("walk", true);
    a.setBool("swim", false);
    a.setBool("walk", true);
    EXPECT_TRUE(a.getBool("walk"));
    EXPECT_FALSE(a.getBool("swim"));
    a.setBool("walk", false);
    EXPECT_FALSE(a.getBool("walk"));
    EXPECT_EQ(a.bools().size(), 2u);
    EXPECT_EQ(a.speed, 1.0f);
}

TEST(Animator, TriggersLastUntilConsumedOrTheEndOfTheNextFrame) {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
    Animator& a = scene.createObject("Npc").addComponent<Animator>();
    engine.frame(0.02f);

    a.setTrigger("work");  // during frame 1
    EXPECT_TRUE(a.isTriggerSet("work"));
    engine.frame(0.02f);  // frame 2 still sees it
    EXPECT_TRUE(a.isTriggerSet("work"));
    engine.frame(0.02f);  // gone in frame 3
    EXPECT_FALSE(a.isTriggerSet("work"));
    EXPECT_FALSE(a.consumeTrigger("work"));

    a.setTrigger("work");
    EXPECT_TRUE(a.consumeTrigger("work"));
    EXPECT_FALSE(a.consumeTrigger("work"));  // once
    a.setTrigger("work");
    a.resetTrigger("work");
    EXPECT_FALSE(a.isTriggerSet("work"));
    EXPECT_EQ(a.triggerCount("work"), 3);
    EXPECT_EQ(a.triggerCount("idle"), 0);
}
