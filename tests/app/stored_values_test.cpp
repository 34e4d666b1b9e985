// Stored progress that no play can produce is dropped at start-up, and the player is shown when
// progress cannot be saved.
#include <gtest/gtest.h>

#include <limits>

#include "app/save_notice.h"
#include "app/stored_values.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace resort {
namespace {

TEST(StoredValues, ImpossibleNumbersCountAsAbsentWithOneWarning) {
    PrefStore prefs;
    // Four values to be dropped: an infinite balance, a negative count, a helper count of 5 and a
    // negative speed.
    prefs.setFloat("TotalMoney", std::numeric_limits<float>::infinity());
    prefs.setInt("ShopSecim1", -3);
    prefs.setInt("helperAddCount", 5);
    prefs.setFloat("heroSpeed", -1.0f);
    // What play can produce stays.
    prefs.setInt("ShopSecim3", 4);
    // Zero is a valid level, so the test below asks whether the key is still there and not only
    // what it reads as.
    prefs.setInt("helperCapacityLevel", 0);
    prefs.setFloat("helperSpeed", 3.5f);
    prefs.setInt("Sunbed2", 1);
    // Has to exist before the call, or the warning would not be captured.
    resort::log::Capture log;
    EXPECT_EQ(dropImpossibleValues(prefs), 4);
    EXPECT_FALSE(prefs.hasKey("TotalMoney"));
    EXPECT_FALSE(prefs.hasKey("ShopSecim1"));
    EXPECT_FALSE(prefs.hasKey("helperAddCount"));
    EXPECT_FALSE(prefs.hasKey("heroSpeed"));
    EXPECT_EQ(prefs.getInt("ShopSecim3"), 4);
    EXPECT_TRUE(prefs.hasKey("helperCapacityLevel"));
    EXPECT_EQ(prefs.getFloat("helperSpeed"), 3.5f);
    EXPECT_EQ(prefs.getInt("Sunbed2"), 1);
    ASSERT_EQ(log.lines().size(), 1u);
    // The names follow the order of the check, not of storing: helperAddCount was set before
    // heroSpeed but comes last. The ASSERT above makes the index in the message valid.
    EXPECT_EQ(log.count("TotalMoney, ShopSecim1, heroSpeed, helperAddCount"), 1) << log.lines()[0].second;

    // A balance beyond what the power-up shop can count is as impossible as an infinite one.
    prefs.setFloat("TotalMoney", 1e12f);
    EXPECT_EQ(dropImpossibleValues(prefs), 1);
    prefs.setFloat("TotalMoney", 10310.0f);
    EXPECT_EQ(dropImpossibleValues(prefs), 0);
}

TEST(SaveNotice, ShownOnTopWhileSavesFailAndHiddenAfter) {
    Engine engine;
    auto owned = std::make_unique<Scene>(engine, "notice");
    // The engine takes ownership in the next step, so this reference is taken first and is good
    // while the engine keeps the scene.
    Scene& scene = *owned;
    engine.setScene(std::move(owned));
    showSaveProblem(scene, "");
    EXPECT_EQ(scene.find(kSaveNoticeName), nullptr) << "nothing is made while saves work";

    showSaveProblem(scene, "progress can't be saved: disk full; the game keeps trying");
    GameObject* notice = scene.find(kSaveNoticeName);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->activeSelf());
    ASSERT_NE(notice->getComponent<Canvas>(), nullptr);
    EXPECT_GE(notice->getComponent<Canvas>()->sortingOrder, 1000);
    const Label* label = notice->findChild("Text")->getComponent<Label>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "progress can't be saved: disk full; the game keeps trying");

    showSaveProblem(scene, "");
    // The notice is switched off and not destroyed, so the pointer found earlier can still be used
    // here.
    EXPECT_FALSE(notice->activeSelf());
}

}  // namespace
}  // namespace resort
