/*
 * Exercises audio playback from both ends: the state a source reports, and the list of voices the
 * engine's audio service holds for it. Each test gets a fresh engine and scene, sets up sources by
 * clip name, then moves playback on by stepping engine frames. A voice leaves the list when its
 * source is stopped or its object is destroyed.
 */
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/scene.h"

using namespace resort;

namespace {
struct AudioScene : ::testing::Test {
    Engine engine;
    // Must stay declared after engine, because members initialise in declaration order and this
    // one uses it. The engine takes ownership of the scene, so only a reference is kept.
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
    void run(float seconds) {
        // Adding 0.5 rounds to the nearest whole frame, as the cast alone would cut a product just
        // under an integer: 0.7 s gives 35 frames.
        for (int i = 0; i < static_cast<int>(seconds * 50.0f + 0.5f); ++i) engine.frame(0.02f);
    }
};
}  // namespace

TEST_F(AudioScene, PlayPauseResumeAndStop) {
    engine.audio().addClip({"walk", 0.5f});
    AudioSource& s = scene.createObject("Hero").addComponent<AudioSource>();
    s.clip = "walk";
    s.loop = true;
    EXPECT_FALSE(s.isPlaying());

    s.play();
    EXPECT_TRUE(s.isPlaying());
    ASSERT_EQ(engine.audio().voices().size(), 1u);
    EXPECT_TRUE(engine.audio().voices()[0].loop);
    run(0.7f);
    EXPECT_TRUE(s.isPlaying());  // looping past its length
    // 0.7 s into a 0.5 s loop is 0.2 s into the second pass.
    EXPECT_NEAR(s.time(), 0.2f, 1e-3f);

    s.pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    EXPECT_TRUE(engine.audio().voices()[0].paused);
    run(1.0f);
    EXPECT_NEAR(s.time(), 0.2f, 1e-3f);  // held
    s.unPause();
    EXPECT_TRUE(s.isPlaying());
    run(0.1f);
    EXPECT_NEAR(s.time(), 0.3f, 1e-3f);

    s.pause();
    s.play();  // from the start
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.0f, 1e-6f);
    EXPECT_EQ(engine.audio().voices().size(), 1u);  // the old voice was let go
    // Only the two play() calls count; resuming with unPause() does not.
    EXPECT_EQ(s.playCount(), 2);

    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(engine.audio().voices().empty());
}

TEST_F(AudioScene, OneShotsEndAfterTheirLength) {
    engine.audio().addClip({"coin", 0.3f});
    AudioSource& coin = scene.createObject("a").addComponent<AudioSource>();
    coin.clip = "coin";
    AudioSource& unknown = scene.createObject("b").addComponent<AudioSource>();
    unknown.clip = "not-synthesised";
    coin.play();
    unknown.play();
    // 14 frames reach 0.28 s, just short of the 0.3 s clip; the next two reach 0.32 s and end it.
    run(0.28f);
    EXPECT_TRUE(coin.isPlaying());
    run(0.04f);
    EXPECT_FALSE(coin.isPlaying());
    EXPECT_TRUE(unknown.isPlaying());
    run(0.7f);  // unknown clips last a second
    EXPECT_FALSE(unknown.isPlaying());
    coin.pause();  // pausing a finished clip changes nothing
    EXPECT_FALSE(coin.isPaused());

    AudioSource& silent = scene.createObject("c").addComponent<AudioSource>();
    silent.play();  // no clip: nothing plays
    EXPECT_FALSE(silent.isPlaying());
}

TEST_F(AudioScene, PlayOnAwakeStartsAndDeactivationStops) {
    GameObject& o = scene.createObject("music");
    AudioSource& s = o.addComponent<AudioSource>();
    s.clip = "sea";
    s.loop = true;
    s.playOnAwake = true;
    EXPECT_FALSE(s.isPlaying());
    engine.frame(0.02f);  // started
    EXPECT_TRUE(s.isPlaying());
    o.setActive(false);
    EXPECT_FALSE(s.isPlaying());
    o.setActive(true);
    EXPECT_TRUE(s.isPlaying());
    // Reactivating the object counts as a second play, not a resume.
    EXPECT_EQ(s.playCount(), 2);
    scene.destroy(o);
    EXPECT_TRUE(engine.audio().voices().empty());
}

// gcc 12 at -O3 takes the short string assignment below for an overlapping copy (-Wrestrict), a known
// false positive.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST_F(AudioScene, VolumeIsClampedAndReachesTheVoice) {
    AudioSource& s = scene.createObject("a").addComponent<AudioSource>();
    s.clip = "x";
    s.setVolume(2.0f);
    EXPECT_EQ(s.volume(), 1.0f);
    s.play();
    s.setVolume(0.25f);
    EXPECT_EQ(engine.audio().voices()[0].volume, 0.25f);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
