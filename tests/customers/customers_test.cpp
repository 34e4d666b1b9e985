// Customer creation and behaviour at each kind of waypoint, on the customers fixture's navigation mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "customers/npc.h"
#include "customers/spawn_spot.h"
#include "customers/wp_controller.h"
#include "platform/animator.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "stations/table.h"
#include "support/game_harness.h"

using namespace resort;
using resort::test::GameHarness;

namespace {

constexpr float kFrame = GameHarness::kFrame;

// Each test gets a fresh scene with the hero parked away from the zones, so that no purchase,
// delivery or pick-up by the hero disturbs what the customers do. The gm pointer stays valid
// because these tests do not reload the scene.
struct Customers : ::testing::Test {
    GameHarness game;
    GameManager* gm = nullptr;

    void SetUp() override {
        game.load("customers_resort");
        gm = &game.get<GameManager>("GameManager");
        game.place("Hero", Vec3(8, 0, 6));  // off every zone
        game.frames(1);
    }
    double now() { return game.engine().time().time; }
    // The condition is checked after each frame, so a returned time can be up to one frame late,
    // and a condition that already holds still costs one frame. Callers must test for a positive
    // result, since a timeout gives -1.
    double runUntil(const std::function<bool()>& done, float maxSeconds) {
        for (int i = 0; i < static_cast<int>(maxSeconds / kFrame); ++i) {
            game.frames(1);
            if (done()) return now();
        }
        return -1.0;
    }
    // The new customer is the last list entry. The returned reference is good only while that
    // customer exists, so tests that outlive it keep an ObjectRef instead.
    Npc& create(const std::string& wayPoint) {
        gm->CreateCustomer(game.object(wayPoint));
        return *gm->customerList.back()->getComponent<Npc>();
    }
    bool param(const Npc& npc, const char* name) {
        return npc.gameObject().getComponent<Animator>()->getBool(name);
    }
    // Waits for the customer to reach its target's zone (it stops acting on arrivals there).
    double arrive(Npc& npc, float maxSeconds = 20.0f) {
        // This works only at targets that clear isNavigate on arrival. At the entrance, or with
        // isJustStand set, the flag stays true and the wait would time out.
        return runUntil([&] { return !npc.isNavigate; }, maxSeconds);
    }
};

// A part that is absent counts as inactive.
bool active(const ObjectRef& part) {
    return part && part->activeSelf();
}

Color colourOf(const ObjectRef& part) {
    return part->getComponent<MeshRenderer>()->material(0).color();
}

// The comparison is exact, and a colour listed twice gives its first index. -1 means the colour
// did not come from this palette.
int paletteIndex(const std::vector<Vec4>& palette, const Color& c) {
    for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == c) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST_F(Customers, SpawnSpotsStepEveryFiveAndWrapOntoTheMesh) {
    const struct {
        // Five customers share a spot and there are ten spots, one unit apart from z = -22. For
        // customer 1234, 1234 / 5 = 246, 246 modulo 10 is 6, and -22 - 6 = -28. Customer 50 wraps
        // back to the first spot.
        int n;
        float z;
    } cases[] = {{0, -22},  {4, -22},  {5, -23},   {9, -23},   {10, -24},
                 {49, -31}, {50, -22}, {100, -22}, {1234, -28}};
    for (const auto& c : cases) EXPECT_EQ(SpawnSpots::at(c.n), Vec3(0, 0, c.z)) << "customer " << c.n;

    // Every spot a run can use is on the mesh and has a walk to the stations.
    Navigation& nav = game.scene().navigation();
    const Vec3 sunbed = game.object("Sunbed/WayPoint").transform().position();
    // Stepping by the customers per spot visits each spot once before the numbers wrap.
    for (int n = 0; n < SpawnSpots::kSpots * SpawnSpots::kCustomersPerSpot;
         n += SpawnSpots::kCustomersPerSpot) {
        Vec3 onMesh;
        ASSERT_TRUE(nav.samplePosition(SpawnSpots::at(n), 0.3f, onMesh)) << "customer " << n;
        // A positive length stands for a walkable route, which being on the mesh does not prove by
        // itself.
        EXPECT_GT(nav.pathLength(SpawnSpots::at(n), sunbed), 0.0f) << "customer " << n;
    }
}

TEST_F(Customers, CreatedAtTheSpotInOrder) {
    gm->customerTemplate = game.scene().findTemplate("Mannequin");
    GameObject& target = game.object("Sunbed/WayPoint");
    // No frame runs between creation and the checks, so the customers still stand where they were
    // made. Twelve of them reach the third spot.
    for (int i = 0; i < 12; ++i) gm->CreateCustomer(target);
    ASSERT_EQ(gm->customerList.size(), 12u);
    EXPECT_EQ(gm->cNum, 12);
    for (int i = 0; i < 12; ++i) {
        const GameObject& c = *gm->customerList[static_cast<size_t>(i)];
        EXPECT_EQ(c.transform().position(), SpawnSpots::at(i));
        // The expected direction is a yaw of -150 degrees, about (-0.5, 0, -0.87). The tolerance
        // absorbs float error from the rotation.
        EXPECT_LT(glm::distance(c.transform().forward(),
                                Vec3(std::sin(glm::radians(-150.0f)), 0, std::cos(glm::radians(-150.0f)))),
                  1e-4f);
        EXPECT_FALSE(c.getComponent<Npc>()->isTutorial);
    }
}

// The draws come in a fixed order: gender, clothing colour, hair colour, skin, the set-off delay, then
// the gender's own draws.
TEST_F(Customers, LooksFollowTheDrawOrder) {
    gm->customerTemplate = game.scene().findTemplate("Mannequin");
    GameObject& target = game.object("Sunbed/WayPoint");
    for (int i = 0; i < 40; ++i) {
        // This is a copy of the engine's generator, so the draws below predict what CreateCustomer
        // will get without using up the engine's own numbers.
        Random r = game.engine().random();
        const int gender = r.intInclusive(1, 2);
        // The draw has 17 outcomes for 15 colours. The modulo below sends 15 to colour 0 and 16 to
        // colour 1, which makes those two twice as likely.
        const int c = r.intInclusive(0, 16);
        const int d = r.intInclusive(0, 4);
        const int e = r.intInclusive(0, static_cast<int>(gm->bodyPalet.size()) - 1);
        // The value of the delay is not checked, but it has to be drawn here or the later
        // predictions would be one step off.
        r.real(0.0f, 1.0f);
        gm->CreateCustomer(target);
        const Npc& npc = *gm->customerList.back()->getComponent<Npc>();
        ASSERT_EQ(npc.gender, gender);
        EXPECT_EQ(colourOf(npc.body), gm->bodyPalet[static_cast<size_t>(e)]);
        if (gender == 1) {
            // Another draw taken only to stay in step; its result is not compared with anything.
            r.intInclusive(1, 3);
            // Hair entries 0 to 3 belong to men and 4 to 6 to women, which is why the two branches
            // draw from different ranges.
            const int h = r.intInclusive(0, 3);
            const int l = r.intInclusive(1, 5);
            EXPECT_TRUE(active(npc.hairList[static_cast<size_t>(h)]));
            EXPECT_EQ(colourOf(npc.hairList[static_cast<size_t>(h)]), gm->hairPalet[static_cast<size_t>(d)]);
            EXPECT_EQ(colourOf(npc.short1), gm->colorPalet[static_cast<size_t>(c % 15)]);
            EXPECT_EQ(active(npc.moustache1), l == 3);
        } else {
            const int g = r.intInclusive(1, 2);
            const int h = r.intInclusive(4, 6);
            EXPECT_TRUE(active(npc.hairList[static_cast<size_t>(h)]));
            const ObjectRef& suit = g == 1 ? npc.mayo1 : npc.mayo2;
            EXPECT_TRUE(active(suit));
            EXPECT_EQ(colourOf(suit), gm->colorPalet[static_cast<size_t>(c % 15)]);
        }
        // The engine's source moved exactly as far as the prediction.
        EXPECT_EQ(game.engine().random().next(), r.next());
    }
}

TEST_F(Customers, LooksOverManyCustomers) {
    gm->customerTemplate = game.scene().findTemplate("Mannequin");
    GameObject& target = game.object("Sunbed/WayPoint");
    // 3400 is 17 times 200, so each of the 17 colour draws is expected 200 times.
    constexpr int kCount = 3400;
    int men = 0, moustaches = 0;
    std::vector<int> clothing(15, 0);
    for (int i = 0; i < kCount; ++i) {
        gm->CreateCustomer(target);
        // Held as an ObjectRef by value, so it does not depend on the list, which may move its
        // entries as it grows.
        const ObjectRef customer = gm->customerList.back();
        const Npc& npc = *customer->getComponent<Npc>();
        int menHair = 0, womenHair = 0;
        for (int h = 0; h < 7; ++h)
            (h < 4 ? menHair : womenHair) += active(npc.hairList[static_cast<size_t>(h)]);
        EXPECT_FALSE(active(npc.tshirt1));
        EXPECT_GE(paletteIndex(gm->bodyPalet, colourOf(npc.body)), 0);
        ObjectRef clothes;
        if (npc.gender == 1) {
            ++men;
            EXPECT_EQ(menHair, 1);
            EXPECT_EQ(womenHair, 0);
            EXPECT_TRUE(active(npc.short1));
            EXPECT_FALSE(active(npc.mayo1) || active(npc.mayo2));
            clothes = npc.short1;
            if (active(npc.moustache1)) {
                ++moustaches;
                for (int h = 0; h < 4; ++h) {
                    if (active(npc.hairList[static_cast<size_t>(h)])) {
                        EXPECT_EQ(colourOf(npc.moustache1), colourOf(npc.hairList[static_cast<size_t>(h)]));
                    }
                }
            }
        } else {
            ASSERT_EQ(npc.gender, 2);
            EXPECT_EQ(menHair, 0);
            EXPECT_EQ(womenHair, 1);
            // Exactly one of the two suits must be on: both or neither would fail.
            EXPECT_NE(active(npc.mayo1), active(npc.mayo2));
            EXPECT_FALSE(active(npc.short1) || active(npc.moustache1));
            clothes = active(npc.mayo1) ? npc.mayo1 : npc.mayo2;
        }
        const int colour = paletteIndex(gm->colorPalet, colourOf(clothes));
        ASSERT_GE(colour, 0);
        ++clothing[static_cast<size_t>(colour)];
        // Destroying each customer at once keeps the scene small over thousands of rounds. The
        // list entry stays behind, as checked at the end.
        game.scene().destroy(*customer);
        if (i % 100 == 99) game.frames(1);  // lets the scene release what was destroyed
    }
    // The margins allow for chance. With 3400 draws the share of men has a standard deviation of
    // about 0.009, so 0.04 is more than four of them.
    EXPECT_NEAR(men / double(kCount), 0.5, 0.04);
    EXPECT_NEAR(moustaches / double(men), 0.2, 0.03);
    // Each of colours 2..14 is expected kCount / 17 times, colours 0 and 1 twice that.
    const double expected = kCount / 17.0;
    // Counts are divided by the expected 200, so the margin of 0.3 means 60 customers either way.
    for (int i = 0; i < 15; ++i)
        EXPECT_NEAR(clothing[static_cast<size_t>(i)] / expected, i < 2 ? 2.0 : 1.0, 0.3) << "colour " << i;
    // Destroyed customers stay listed as empty entries; creation carries on after them.
    EXPECT_EQ(gm->customerList.size(), size_t(kCount));
    EXPECT_FALSE(gm->customerList.front());
    gm->CreateCustomer(target);
    EXPECT_EQ(gm->cNum, kCount + 1);
    EXPECT_TRUE(gm->customerList.back());
}

TEST_F(Customers, SlideCycle) {
    Npc& npc = create("Slide/WayPoint");
    const Vec3 top = game.object("Slide/WayPoint/p1").transform().position();
    const Vec3 bottom = game.object("Slide/WayPoint/p2").transform().position();
    const GameObject& body = npc.gameObject();
    // Nothing sends the customer back between rounds; it has to walk to the slide again by itself,
    // so later cycles also check that the earlier one left it in a working state.
    for (int cycle = 0; cycle < 3; ++cycle) {
        const double entered = arrive(npc);
        ASSERT_GT(entered, 0.0) << "cycle " << cycle;
        EXPECT_FALSE(npc.gameObject().getComponent<NavAgent>()->enabled());
        const double slideOn = runUntil([&] { return param(npc, "slide"); }, 3.0f);
        // Timed steps take effect on a frame, hence a margin of one frame plus a little for
        // rounding.
        EXPECT_NEAR(slideOn - entered, 2.0, kFrame + 1e-6);
        EXPECT_LT(glm::distance(body.transform().position(), top), 0.01f);
        // 2.71 s falls after the customer has reached the bottom but before 2.75 s, when it starts
        // walking and leaves that position.
        runUntil([&] { return now() >= entered + 2.71; }, 1.0f);
        EXPECT_NEAR(body.transform().eulerAngles().y, 180.0f, 0.5f);
        EXPECT_LT(glm::distance(body.transform().position(), bottom), 0.01f);
        const double slideOff = runUntil([&] { return !param(npc, "slide"); }, 1.0f);
        EXPECT_NEAR(slideOff - entered, 2.75, kFrame + 1e-6);
        EXPECT_TRUE(npc.isNavigate);
        EXPECT_TRUE(param(npc, "walk"));
        // With the agent still off it could not walk back, and the next cycle would time out.
        EXPECT_TRUE(npc.gameObject().getComponent<NavAgent>()->enabled());
    }
}

TEST_F(Customers, EntryFeePaidOnce) {
    Npc& npc = create("Entrance/WayPoint");
    GameObject& entrance = game.object("Entrance/WayPoint");
    const float before = gm->MoneyAmount();
    // The wait is for the payment, not for arrive, because the entrance leaves isNavigate true.
    ASSERT_GT(runUntil([&] { return npc.enterPaid(); }, 20.0f), 0.0);
    EXPECT_FLOAT_EQ(gm->MoneyAmount(), before + Npc::kEntryFee);
    EXPECT_TRUE(npc.isNavigate);  // stays with its destination unchanged
    GameObject* effect = npc.gameObject().findChild("MoneyFx");
    ASSERT_NE(effect, nullptr);
    EXPECT_NEAR(effect->transform().position().y - npc.transform().position().y, 1.75f, 1e-4f);
    // The raw pointer cannot tell that the effect was destroyed; the ObjectRef turns false when it
    // is.
    const ObjectRef effectRef(effect);
    game.run(1.0f + kFrame);
    EXPECT_FALSE(effectRef);

    // Taken out of the zone and sent in again: no second fee, no second effect.
    npc.gameObject().getComponent<NavAgent>()->warp(entrance.transform().position() + Vec3(0, 0, 5));
    npc.Target(entrance);
    bool left = false, back = false;
    for (int i = 0; i < 600 && !back; ++i) {
        game.frames(1);
        const float d = glm::distance(npc.transform().position(), entrance.transform().position());
        // Coming back counts only after the customer has been more than 2 units away. Without
        // that, standing near the entrance at the start would pass as a return.
        left = left || d > 2.0f;
        back = left && d < 0.5f;
    }
    ASSERT_TRUE(back);
    EXPECT_FLOAT_EQ(gm->MoneyAmount(), before + Npc::kEntryFee);
    EXPECT_EQ(npc.gameObject().findChild("MoneyFx"), nullptr);
}

TEST_F(Customers, StopIgnoresArrivalsUntilExit) {
    Npc& npc = create("Corner/WayPoint");
    ASSERT_GT(arrive(npc), 0.0);
    EXPECT_TRUE(param(npc, "walk"));

    // Sent to a sunbed it walks there but does not sit.
    Table& sunbed = game.get<Table>("Sunbed");
    npc.Target(game.object("Sunbed/WayPoint"));
    // A fixed wait is needed because the customer ignores this arrival, so there is no event to
    // wait for. The distance check below proves that it did get there.
    game.run(12.0f);
    EXPECT_LT(
        glm::distance(npc.transform().position(), game.object("Sunbed/WayPoint").transform().position()),
        0.5f);
    EXPECT_FALSE(param(npc, "sit"));
    EXPECT_FALSE(sunbed.isCustomer);

    // Exit makes it act on arrivals again: sent out through the entrance, it pays there.
    const float before = gm->MoneyAmount();
    npc.Exit(game.object("Entrance/WayPoint"));
    // An exiting customer is removed 10 s after it sets off. The 9 s limit ends before that, so
    // npc is not read after its object is gone.
    ASSERT_GT(runUntil([&] { return npc.enterPaid(); }, 9.0f), 0.0);
    EXPECT_FLOAT_EQ(gm->MoneyAmount(), before + Npc::kEntryFee);
}

TEST_F(Customers, JustStandIgnoresSunbedsAndSlides) {
    for (const char* target : {"Sunbed/WayPoint", "Slide/WayPoint"}) {
        Npc& npc = create(target);
        // Set before any frame runs, so the flag is in place long before the customer reaches the
        // zone.
        npc.isJustStand = true;
        game.run(12.0f);
        const GameObject& point = game.object(target);
        EXPECT_LT(glm::distance(npc.transform().position(), point.transform().position()), 0.5f) << target;
        EXPECT_TRUE(npc.isNavigate) << target;
        EXPECT_TRUE(param(npc, "walk")) << target;
        EXPECT_FALSE(param(npc, "sit") || param(npc, "slide")) << target;
        EXPECT_EQ(npc.mode(), Npc::NPCMode::wander) << target;
        EXPECT_TRUE(npc.gameObject().getComponent<NavAgent>()->enabled()) << target;
        game.scene().destroy(npc.gameObject());
    }
    EXPECT_FALSE(game.get<Table>("Sunbed").isCustomer);
}

TEST_F(Customers, ActsOnlyOnItsOwnTaggedTarget) {
    // Made directly from the template instead of through the manager, so it has no target of its
    // own and the test can set one for each case.
    GameObject& customer =
        game.scene().instantiate(game.scene().findTemplate("Customer"), Vec3(5, 0, 5), kIdentityRotation);
    Npc& npc = *customer.getComponent<Npc>();
    game.frames(1);
    Collider& decoy = *game.object("Decoy").getComponent<Collider>();
    Collider& corner = *game.object("Corner/WayPoint").getComponent<Collider>();

    npc.targetPoint = game.object("Decoy");  // has a kind but no "WayPoint" tag
    // The zone events are called by hand to separate the two conditions. Here the zone is the
    // target but lacks the tag; next the target is tagged but another zone is entered; last both
    // agree, and only then does the customer stop.
    npc.onZoneEnter(decoy);
    EXPECT_TRUE(npc.isNavigate);
    npc.targetPoint = game.object("Corner/WayPoint");
    npc.onZoneEnter(decoy);
    EXPECT_TRUE(npc.isNavigate);
    npc.onZoneEnter(corner);
    EXPECT_FALSE(npc.isNavigate);
}

TEST_F(Customers, ExitRemovesTheCustomerTenSecondsAfterLeaving) {
    Npc& npc = create("Sunbed/WayPoint");
    const ObjectRef customer(npc.gameObject());
    ASSERT_GT(runUntil([&] { return game.get<Table>("Sunbed").isCustomer; }, 15.0f), 0.0);
    // Taken when Exit is called, while the 10 s count from the moment the customer sets off, up to
    // 1 s later. That gives the range of 10 to 11 s below.
    const double sent = now();
    npc.Exit(game.object("exitPoint"));
    const double gone = runUntil([&] { return !customer; }, 12.0f);
    EXPECT_GE(gone - sent, 10.0);
    EXPECT_LE(gone - sent, 11.0 + kFrame);
}

// A station's completion may name a customer that has gone, and the list keeps destroyed entries: the
// serving still pays, calls the next customer and touches nothing freed.
TEST_F(Customers, ServingCompletesAfterTheCustomerIsGone) {
    Table& sunbed = game.get<Table>("Sunbed");
    Npc& npc = create("Sunbed/WayPoint");
    ASSERT_GT(runUntil([&] { return sunbed.isCustomer; }, 15.0f), 0.0);
    // Started by hand, so the serving is under way without the hero bringing a drink.
    sunbed.DrinkStart();
    game.scene().destroy(npc.gameObject());
    game.run(sunbed.drinkSpeed + 0.1f);
    EXPECT_FALSE(sunbed.isDrink);
    // The first entry is the destroyed customer, and the second is the one called when the serving
    // finished.
    EXPECT_EQ(gm->customerList.size(), 2u);
    EXPECT_FALSE(gm->customerList[0]);
    ASSERT_TRUE(gm->customerList[1]);

    // A customer told to leave and destroyed before it sets off, and one whose exit point goes away.
    Npc& second = *gm->customerList[1]->getComponent<Npc>();
    second.Exit(game.object("exitPoint"));
    // Exit has only scheduled the departure at this point, so the delayed step comes due after its
    // customer is gone and must do nothing.
    game.scene().destroy(second.gameObject());
    Npc& third = create("Sunbed/WayPoint");
    const ObjectRef thirdRef(third.gameObject());
    third.Exit(game.object("exitPoint"));
    // The third customer loses its destination before it sets off, yet it must still be removed on
    // time.
    game.scene().destroy(game.object("exitPoint"));
    // Covers the longest case: up to 1 s before setting off plus 10 s until removal.
    game.run(11.5f);
    EXPECT_FALSE(thirdRef);
}

// Sent away between arriving and sitting, the customer still sits down where it is but starts no station:
// the station is the one of its target at that moment, and the target is the exit by then.
TEST_F(Customers, SentAwayBeforeSittingStartsNoStation) {
    Table& sunbed = game.get<Table>("Sunbed");
    Npc& npc = create("Sunbed/WayPoint");
    ASSERT_GT(arrive(npc), 0.0);
    // A seed whose first delay is short enough for the customer to leave inside the 0.22 s.
    uint64_t seed = 1;
    while (Random(seed).real(0.0f, 1.0f) > 0.1f) ++seed;
    // Reseeding has to come directly before Exit, because the delay must be the first number drawn
    // from the new seed.
    game.engine().random().reseed(seed);
    npc.Exit(game.object("exitPoint"));
    // 0.12 s is past the delay of at most 0.1 s but short of the 0.22 s at which the customer
    // sits, so the target changes in between.
    game.run(0.12f);
    ASSERT_EQ(npc.targetName, "exitPoint");
    // Another full sitting delay takes the time since arrival past 0.22 s, whatever the first part
    // used up.
    game.run(Npc::kSitDelay);
    EXPECT_EQ(npc.mode(), Npc::NPCMode::sunbath);
    EXPECT_FALSE(sunbed.isCustomer);
    // The pile appears when a station's customer sits down, so a hidden pile confirms that the
    // sunbed was not started.
    EXPECT_FALSE(game.object("Sunbed/Pile").activeSelf());
}
