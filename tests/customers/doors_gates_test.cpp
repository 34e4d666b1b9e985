// Doors open for the hero alone; turnstile arms turn by quarter turns relative to where they are.
#include <gtest/gtest.h>

#include "customers/door.h"
#include "customers/gate.h"
#include "platform/audio.h"
#include "platform/tween.h"
#include "support/game_harness.h"

using namespace resort;
using resort::test::GameHarness;

namespace {

// Both suites below are aliases of this one type, so each test gets a freshly loaded scene with
// the hero at (8, 0, 6), where the doors stay shut.
struct Fixture : ::testing::Test {
    GameHarness game;
    void SetUp() override {
        game.load("customers_resort");
        game.place("Hero", Vec3(8, 0, 6));
        game.frames(1);
    }
    float wingX(const char* wing) {
        return game.object(std::string("Door/") + wing).transform().localPosition().x;
    }
    int doorSounds() { return game.get<AudioSource>("Door").playCount(); }
};

using Doors = Fixture;
using Turnstiles = Fixture;

// For unit quaternions the angle is 2 * acos|dot|: a quarter turn gives a dot of 0.7071, that is
// 45 degrees, doubled to 90. The absolute value is needed because q and -q are the same rotation,
// and the cap at 1 keeps rounding from making acos return NaN.
float angleBetween(const Quat& a, const Quat& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

}  // namespace

TEST_F(Doors, OpenWhileTheHeroIsInTheZone) {
    game.place("Hero", Vec3(15, 0, 5));
    // The wings are compared with their end positions, so the run has to outlast their movement;
    // the 0.05 s is the margin.
    game.run(0.3f + 0.05f);
    EXPECT_FLOAT_EQ(wingX("Left"), -Door::kOpenX);
    EXPECT_FLOAT_EQ(wingX("Right"), Door::kOpenX);
    EXPECT_EQ(doorSounds(), 1);

    game.place("Hero", Vec3(15, 0, 9));
    game.run(0.2f + 0.05f);
    EXPECT_FLOAT_EQ(wingX("Left"), -Door::kClosedX);
    EXPECT_FLOAT_EQ(wingX("Right"), Door::kClosedX);
    EXPECT_EQ(doorSounds(), 2);
}

TEST_F(Doors, OthersPassWithoutOpeningThem) {
    game.place("Walker", Vec3(15, 0, 5));
    game.run(0.5f);
    game.place("Walker", Vec3(15, 0, 12));
    game.run(0.5f);
    EXPECT_FLOAT_EQ(wingX("Left"), -Door::kClosedX);
    EXPECT_FLOAT_EQ(wingX("Right"), Door::kClosedX);
    // The sound count also catches doors that opened and shut again while the walker passed, which
    // the final wing positions cannot show.
    EXPECT_EQ(doorSounds(), 0);
}

TEST_F(Turnstiles, QuarterTurnsAboutTheArmsOwnForwardAxis) {
    Gate& gate = game.get<Gate>("Turnstiles");
    const char* arms[] = {"Turnstiles/A", "Turnstiles/B", "Turnstiles/C"};
    const float signs[] = {1.0f, 1.0f, -1.0f};
    Quat start[3];
    for (int i = 0; i < 3; ++i) start[i] = game.object(arms[i]).transform().localRotation();

    gate.OpenGate();
    game.run(Gate::kTurnTime + 0.02f);
    for (int i = 0; i < 3; ++i) {
        // Multiplying on the right turns the arm in its own frame; with the factors swapped it
        // would turn about its parent's axis.
        const Quat expected = start[i] * angleAxis(signs[i] * 90.0f, Vec3(0, 0, 1));
        EXPECT_LT(angleBetween(game.object(arms[i]).transform().localRotation(), expected), 0.05f) << arms[i];
    }
    gate.OpenGate();  // twice without closing: a half turn in all
    game.run(Gate::kTurnTime + 0.02f);
    for (int i = 0; i < 3; ++i) {
        // The signs drop out here, since 180 and -180 degrees end in the same rotation.
        const Quat expected = start[i] * angleAxis(180.0f, Vec3(0, 0, 1));
        EXPECT_LT(angleBetween(game.object(arms[i]).transform().localRotation(), expected), 0.05f) << arms[i];
    }
    gate.CloseGate();
    // Both closes come before a frame has run and share a single turn time, so their quarter turns
    // must add up: 180 - 90 - 90 = 0.
    gate.CloseGate();
    game.run(Gate::kTurnTime + 0.02f);
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(angleBetween(game.object(arms[i]).transform().localRotation(), start[i]), 0.05f) << arms[i];
}

TEST_F(Turnstiles, CloseRightAfterOpenKeepsTheArmsWhereTheyWere) {
    Gate& gate = game.get<Gate>("Turnstiles");
    const Quat start = game.object("Turnstiles/B").transform().localRotation();
    gate.OpenGate();
    gate.CloseGate();
    // Looking after every frame also catches an arm that swings out and comes back.
    for (int i = 0; i < 40; ++i) {
        game.frames(1);
        EXPECT_LT(angleBetween(game.object("Turnstiles/B").transform().localRotation(), start), 0.05f);
    }
}

TEST_F(Turnstiles, EmptyListsDoNothing) {
    Gate& gate = game.object("GameManager").addComponent<Gate>();
    const size_t before = game.scene().tweens().activeCount();
    gate.OpenGate();
    gate.CloseGate();
    EXPECT_EQ(game.scene().tweens().activeCount(), before);
}
