// Customers lying in the sun burn slowly unless a shade covers them; water cools them again.
#include <gtest/gtest.h>

#include <functional>

#include "core/game_manager.h"
#include "customers/npc.h"
#include "customers/sun_shade.h"
#include "platform/render.h"
#include "stations/table.h"
#include "support/game_harness.h"

namespace resort {
namespace {

using test::GameHarness;

// A round shade as an open parasol casts.
struct RoundShade : Component, SunShade {
    float radius = 2.5f;
    bool open = true;
    // Height is ignored and the rim counts as shade: with a radius of 2.5, an offset of x 1.5 and
    // z 2 gives 2.25 + 4 = 6.25, equal to the radius squared.
    bool Shades(const Vec3& point) const override {
        const Vec3 d = point - transform().position();
        return open && d.x * d.x + d.z * d.z <= radius * radius;
    }
};

struct Beach : GameHarness {
    Beach() {
        // Comes before load(), so that the money is already stored when the scene starts.
        prefs().setFloat("TotalMoney", 100.0f);
        load("customers_resort");
    }
    GameManager& gm() { return get<GameManager>("GameManager"); }
    // The sunbed's first customer, once it has sat down.
    Npc* seated(float maxSeconds = 30.0f) {
        Table& sunbed = get<Table>("Sunbed");
        // Steps frame by frame so that the caller gets the customer in the frame it is first seen
        // seated, with hardly any burn yet; the result is null if maxSeconds pass without one.
        for (int i = 0; i < static_cast<int>(maxSeconds / kFrame); ++i) {
            frames(1);
            if (sunbed.isCustomer && sunbed.customer) return sunbed.customer->getComponent<Npc>();
        }
        return nullptr;
    }
};

TEST(Sunburn, ACustomerInTheSunBurnsAfterAboutHalfAMinute) {
    Beach g;
    Npc* npc = g.seated();
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->mode(), Npc::NPCMode::sunbath);
    const Color skin = npc->body->getComponent<MeshRenderer>()->material(0).color();
    const float start = npc->burnRatio;
    EXPECT_LT(start, 0.05f);

    g.run(10.0f);
    EXPECT_NEAR(npc->burnRatio - start, 10.0f * Npc::kBurnRate, 0.01f);
    EXPECT_FALSE(npc->isBurning());

    // Waits the time left at the known rate, computed from the present ratio, plus 0.1 s to be
    // past the threshold.
    g.run((Npc::kBurnAt - npc->burnRatio) / Npc::kBurnRate + 0.1f);
    EXPECT_TRUE(npc->isBurning());
    EXPECT_EQ(npc->mode(), Npc::NPCMode::burn);
    const Color burnt = npc->body->getComponent<MeshRenderer>()->material(0).color();
    // Red less green has to grow, so a skin that only became brighter by the same amount in both
    // would not pass.
    EXPECT_GT(burnt.r - burnt.g, skin.r - skin.g);

    // Hits of water take it back below the cooled mark, to lying in the sun again, and it tips once.
    const float before = g.gm().MoneyAmount();
    npc->Cool(0.15f);
    EXPECT_TRUE(npc->isBurning()) << "one hit is not enough";
    npc->Cool(0.15f);
    EXPECT_EQ(npc->mode(), Npc::NPCMode::sunbath);
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), before + Npc::kCoolTip);
    // The customer is no longer burning, so this hit must not tip again; it only drives the ratio
    // to its floor.
    npc->Cool(1.0f);
    EXPECT_FLOAT_EQ(npc->burnRatio, 0.0f) << "never below zero";
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), before + Npc::kCoolTip);
    g.frames(1);
    EXPECT_EQ(npc->body->getComponent<MeshRenderer>()->material(0).color(), skin) << "the skin is as it was";
}

TEST(Sunburn, AnOpenShadeOverTheSunbedKeepsTheSunOff) {
    Beach g;
    GameObject& parasol = g.scene().createObject("Parasol");
    parasol.transform().setPosition(g.object("Sunbed/WayPoint").transform().position());
    RoundShade& shade = parasol.addComponent<RoundShade>();
    Npc* npc = g.seated();
    ASSERT_NE(npc, nullptr);
    g.run(1.0f);
    // The base is read after a second under the shade, so burn gathered before that does not
    // count.
    const float shaded = npc->burnRatio;
    g.run(20.0f);
    EXPECT_FLOAT_EQ(npc->burnRatio, shaded);

    shade.open = false;
    g.run(10.0f);
    // One of the ten seconds is left as slack.
    EXPECT_GT(npc->burnRatio, shaded + 9.0f * Npc::kBurnRate);
}

TEST(Sunburn, ACustomerWalkingOffNoLongerBurnsAndKeepsItsRatio) {
    Beach g;
    Npc* npc = g.seated();
    ASSERT_NE(npc, nullptr);
    g.run(5.0f);
    npc->Exit(g.object("exitPoint"));
    // The ratio is read only 1.5 s after the customer is told to leave; from then on it must not
    // change.
    g.run(1.5f);
    const float leaving = npc->burnRatio;
    g.run(3.0f);
    EXPECT_FLOAT_EQ(npc->burnRatio, leaving);
    EXPECT_EQ(npc->mode(), Npc::NPCMode::wander);
}

}  // namespace
}  // namespace resort
