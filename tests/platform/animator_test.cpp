#include <gtest/gtest.h>

#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/render.h"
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

// The renderer poses and colours a character from what its Animator finds by name: today's names by
// default, others when the character names its parts differently, and found again once the tree changes.
TEST(Animator, FindsItsPosedPartsAndBodyByName) {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
    GameObject& hero = scene.createObject("Hero");
    Animator& a = hero.addComponent<Animator>();
    GameObject& body = scene.createObject("Body", &hero.transform());
    const MeshRenderer& skin = body.addComponent<MeshRenderer>();
    GameObject& model = scene.createObject("Model", &hero.transform());
    GameObject& leg = scene.createObject("LeftLeg", &model.transform());
    GameObject& arm = scene.createObject("ArmR", &model.transform());
    // A character carried by this one poses its own parts.
    GameObject& pet = scene.createObject("Pet", &model.transform());
    pet.addComponent<Animator>();
    scene.createObject("Head", &pet.transform());

    const auto partOf = [&](const GameObject& g) {
        for (const Animator::PosedPart& p : a.posedParts())
            if (p.transform == &g.transform()) return p.part;
        return PosePart::None;
    };
    EXPECT_EQ(a.posedParts().size(), 3u);
    EXPECT_EQ(partOf(model), PosePart::Model);
    EXPECT_EQ(partOf(leg), PosePart::LegL);
    EXPECT_EQ(partOf(arm), PosePart::ArmR);
    EXPECT_EQ(a.bodyRenderer(), &skin);

    // Renamed, re-parented and with other part names, it finds them again.
    a.leftLegPart = "Thigh";
    a.bodyPart = "Skin";
    leg.setName("Thigh");
    arm.transform().setParent(nullptr);
    EXPECT_EQ(partOf(leg), PosePart::LegL);
    EXPECT_EQ(partOf(arm), PosePart::None);
    EXPECT_EQ(a.bodyRenderer(), nullptr);
    body.setName("Skin");
    EXPECT_EQ(a.bodyRenderer(), &skin);
    scene.destroy(model);
    EXPECT_TRUE(a.posedParts().empty());
}
