// The SDL audio backend's mixer and the synthesised clips, without a sound device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/window/sdl_audio.h"

namespace resort::gfx {
namespace {

float peak(const std::vector<float>& s) {
    float p = 0.0f;
    for (float v : s) p = std::max(p, std::abs(v));
    return p;
}

TEST(SynthClips, EveryKindIsShortAudibleAndInRange) {
    struct Case {
        const char* name;
        float minSeconds, maxSeconds;
    };
    for (const Case& c : {Case{"walk", 0.4f, 0.6f}, Case{"pickup", 0.05f, 0.3f}, Case{"purchase", 0.3f, 1.0f},
                          Case{"door", 0.1f, 0.5f}, Case{"kitchenDrop", 0.1f, 0.4f},
                          Case{"gameLoop", 7.9f, 8.1f}, Case{"anything else", 0.05f, 0.3f}}) {
        SCOPED_TRACE(c.name);
        const std::vector<float> s = synthesiseClip(c.name, SdlAudio::kRate);
        const float seconds = static_cast<float>(s.size()) / SdlAudio::kRate;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        EXPECT_GT(peak(s), 0.05f);
        EXPECT_LE(peak(s), 1.0f);
    }
}

// The loop must not click where it wraps: its ends are close to each other.
TEST(SynthClips, TheLoopJoinsWithoutAClick) {
    const std::vector<float> s = synthesiseClip("music", SdlAudio::kRate);
    EXPECT_LT(std::abs(s.front() - s.back()), 0.05f);
}

TEST(SdlAudioMixer, PlaysPausesMutesAndKeepsTheSourcesBookkeeping) {
    SdlAudio audio;  // no device opened: mix() is driven by hand
    std::vector<float> out(2 * 512);
    audio.mix(out.data(), 512, SdlAudio::kRate);
    EXPECT_EQ(peak(out), 0.0f) << "silence with nothing playing";

    const VoiceId v = audio.startVoice("purchase", 0.0f, false, 1.0f);
    EXPECT_GT(audio.clipLength("purchase"), 0.3f)
        << "the synthesised length is what isPlaying() measures against";
    ASSERT_NE(audio.findVoice(v), nullptr);
    audio.mix(out.data(), 512, SdlAudio::kRate);
    EXPECT_GT(peak(out), 0.01f);

    audio.pauseVoice(v, true);
    audio.mix(out.data(), 512, SdlAudio::kRate);
    EXPECT_EQ(peak(out), 0.0f);
    audio.pauseVoice(v, false);

    audio.setMuted(true);
    audio.mix(out.data(), 512, SdlAudio::kRate);
    EXPECT_EQ(peak(out), 0.0f);
    audio.setMuted(false);

    audio.setVoiceVolume(v, 0.0f);
    audio.mix(out.data(), 512, SdlAudio::kRate);
    EXPECT_EQ(peak(out), 0.0f);

    audio.stopVoice(v);
    EXPECT_EQ(audio.findVoice(v), nullptr);
}

// The start-up makes the music ahead of its first play: the sources' bookkeeping has its length at once,
// and it sounds the same as one made when it starts.
TEST(SdlAudioMixer, AClipMadeAheadPlaysAsOneMadeAtItsStart) {
    SdlAudio ahead, atStart;
    ahead.prepare("beach-music");
    EXPECT_NEAR(ahead.clipLength("beach-music"), 8.0f, 0.01f);
    EXPECT_TRUE(ahead.voices().empty());
    ahead.startVoice("beach-music", 0.5f, true, 1.0f);
    atStart.startVoice("beach-music", 0.5f, true, 1.0f);
    std::vector<float> a(2 * 1024), b(2 * 1024);
    ahead.mix(a.data(), 1024, SdlAudio::kRate);
    atStart.mix(b.data(), 1024, SdlAudio::kRate);
    EXPECT_GT(peak(a), 0.01f);
    EXPECT_EQ(a, b);
}

// A one-shot clip ends by itself; a looping one keeps sounding past its length.
TEST(SdlAudioMixer, OneShotsEndAndLoopsWrap) {
    SdlAudio audio;
    audio.startVoice("pickup", 0.0f, false, 1.0f);
    audio.startVoice("walk", 0.0f, true, 1.0f);
    std::vector<float> out(2 * 4096);
    for (int i = 0; i < 12; ++i) audio.mix(out.data(), 4096, SdlAudio::kRate);  // ~1.1 s
    SdlAudio onlyPickup;
    onlyPickup.startVoice("pickup", 0.0f, false, 1.0f);
    std::vector<float> tail(2 * 4096);
    for (int i = 0; i < 12; ++i) onlyPickup.mix(tail.data(), 4096, SdlAudio::kRate);
    EXPECT_EQ(peak(tail), 0.0f) << "the blip is long over";
    EXPECT_GT(peak(out), 0.01f) << "the footsteps loop on";
}

}  // namespace
}  // namespace resort::gfx
