// Half an hour of the resort with both assistants hired (as the store of a player who hired them says):
// while the bot plays the kitchen, each assistant keeps going home, loading sushi and serving tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/autoplay.h"
#include "assistants/assistant.h"
#include "core/store_keys.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "stations/kitchen/sushi_spawn.h"
#include "support/game_harness.h"

namespace resort {
namespace {

namespace keys = storekeys;

// What the upgrade panel stores once a player has hired both assistants and closed it.
void seedTwoHires(PrefStore& prefs) {
    prefs.setInt(keys::TotalMoney, 2000);
    prefs.setInt(keys::upgradeSet, 1);
    prefs.setInt(keys::yourCapacityPrice, 150);
    prefs.setInt(keys::heroMaxStackNumber, 10);
    prefs.setInt(keys::yourSpeedPrice, 250);
    prefs.setFloat(keys::heroSpeed, 6.0f);
    prefs.setInt(keys::yourCapacityLevel, 1);
    prefs.setInt(keys::yourSpeedLevel, 1);
    prefs.setInt(keys::helperCapacityLevel, 1);
    prefs.setInt(keys::helperSpeedLevel, 1);
    prefs.setInt(keys::helperAddPrice, 2000);
    prefs.setInt(keys::helperAddCount, 2);
    prefs.setInt(keys::helperCapacityPrice, 500);
    prefs.setInt(keys::helperMaxDrinkStackNumber, 12);
    prefs.setInt(keys::helperSpeedPrice, 500);
    prefs.setFloat(keys::helperSpeed, 3.5f);
    prefs.save();
}

struct Watch {
    Ref<Assistant> helper;
    ObjectRef last;
    double lastChange = 0.0;
    double longestWalk = 0.0;  // longest time walking to one target
    int departures = 0;        // home to a table
    int tableArrivals = 0;
};

TEST(Scene2Assistants, TwoHiredAssistantsKeepCyclingForHalfAnHour) {
    test::GameHarness game(7);
    seedTwoHires(game.prefs());
    game.engine().loadSceneNow("Scene2");
    Autoplay bot(game.engine());
    auto play = [&](float seconds) {
        const int n = static_cast<int>(seconds * 60.0f);
        for (int i = 0; i < n; ++i) {
            bot.step();
            game.engine().frame(test::GameHarness::kFrame);
        }
    };
    play(1.0f);

    std::vector<Assistant*> helpers;
    game.scene().findObjectsOfType(helpers, true);
    ASSERT_EQ(helpers.size(), 2u);
    std::vector<Watch> watches;
    for (Assistant* a : helpers) {
        // Hired as the upgrade panel does when it restores "helperAddCount" (should it not have yet).
        if (!a->gameObject().activeSelf()) a->gameObject().setActive(true);
        watches.push_back(Watch{a, {}, 0.0, 0.0, 0, 0});
    }

    const int frames = 30 * 60 * 60;
    for (int f = 0; f < frames; ++f) {
        bot.step();
        game.engine().frame(test::GameHarness::kFrame);
        const double now = game.engine().time().time;
        for (Watch& w : watches) {
            Assistant& a = *w.helper;
            if (!(a.targetPoint == w.last)) {
                if (w.last == a.home && a.targetPoint && a.targetPoint->compareTag("WayPoint"))
                    ++w.departures;
                if (w.last && w.last->compareTag("WayPoint")) ++w.tableArrivals;
                w.last = a.targetPoint;
                w.lastChange = now;
            }
            if (a.isNavigate) w.longestWalk = std::max(w.longestWalk, now - w.lastChange);
        }
    }

    int made = 0;
    std::vector<SushiSpawn*> makers;
    game.scene().findObjectsOfType(makers, true);
    for (const SushiSpawn* m : makers) made += m->made();
    for (const Watch& w : watches) {
        const Assistant& a = *w.helper;
        std::printf("%s: %d trips out, %d tables reached, %d served, longest walk %.1f s, carrying %zu\n",
                    a.gameObject().name().c_str(), w.departures, w.tableArrivals, a.served(), w.longestWalk,
                    a.drinkList.size());
        EXPECT_TRUE(a.gameObject().activeInHierarchy());
        EXPECT_GE(w.departures, 2) << a.gameObject().name();
        EXPECT_GE(w.tableArrivals, 20) << a.gameObject().name();
        EXPECT_GE(a.served(), 15) << a.gameObject().name();
        EXPECT_LT(w.longestWalk, 60.0) << a.gameObject().name();
    }
    std::printf("sushi made: %d, by the bot: %d served, %d ingredients dropped\n", made,
                bot.tally().sushiServed, bot.tally().ingredientsDropped);
    EXPECT_GE(made, 100);
}

}  // namespace
}  // namespace resort
