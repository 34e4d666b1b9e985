// The bot and the water gun: it walks up to burning customers so the gun sprays them, and refills an
// empty tank in the pool first. Each seed is its own case: a run's route is chaotic, what the bot does
// about a burning customer is not.
#include <gtest/gtest.h>

#include <cmath>

#include "app/autoplay.h"
#include "core/game_manager.h"
#include "customers/npc.h"
#include "player/hero.h"
#include "support/game_harness.h"

namespace resort {
namespace {

struct Bot : test::GameHarness {
    explicit Bot(uint64_t seed) : GameHarness(seed), bot(engine()) { engine().loadSceneNow("Scene2"); }
    // Plays until `done` holds or `seconds` have passed; the game time it first held, or -1.
    template <class F>
    double playUntil(F done, float seconds) {
        const int n = static_cast<int>(std::ceil(seconds / kFrame));
        for (int i = 0; i < n; ++i) {
            bot.step();
            engine().frame(kFrame);
            if (done()) return engine().time().time;
        }
        return -1.0;
    }
    GameManager& gm() { return get<GameManager>("GameManager"); }
    Hero& hero() { return get<Hero>("Hero"); }
    int burnAll() {
        int n = 0;
        for (const ObjectRef& c : gm().customerList)
            if (Npc* npc = c ? c->getComponent<Npc>() : nullptr) {
                npc->burnRatio = 1.0f;
                ++n;
            }
        return n;
    }
    Autoplay bot;
};

class AutoplayGun : public ::testing::TestWithParam<uint64_t> {};

TEST_P(AutoplayGun, BurningCustomersAreCooledAndAnEmptyTankIsRefilled) {
    Bot g(GetParam());
    g.playUntil([] { return false; }, 60.0f);
    // The first minute's own sunburn may already have been cooled: only a new one counts.
    const int before = g.bot.tally().cooled;
    ASSERT_GT(g.burnAll(), 0);
    EXPECT_GT(g.playUntil([&] { return g.bot.tally().cooled > before; }, 40.0f), 0.0);

    // After a while tending the resort, with the tank empty and a customer burning, the bot fills it in the
    // pool before spraying again.
    g.playUntil([] { return false; }, 31.0f);
    g.hero().waterAmount = 0.0f;
    ASSERT_GT(g.burnAll(), 0);
    EXPECT_GT(g.playUntil([&] { return g.hero().waterAmount >= 0.99f; }, 60.0f), 0.0);
    // Then it cools someone: at once, or after the half minute it rests after each cooling, so a burning
    // customer never takes over the serving.
    const int cooled = g.bot.tally().cooled;
    EXPECT_GT(g.playUntil([&] { return g.bot.tally().cooled > cooled; }, 40.0f), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, AutoplayGun, ::testing::Range<uint64_t>(1, 9));

}  // namespace
}  // namespace resort
