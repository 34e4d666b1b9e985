// The SDL2 audio device behind the engine's audio seam, and the game's synthesised sounds.
//
// Clips are made in code the first time a clip name is played, chosen by words in the name:
//   "walk"/"step"/"foot"        soft footsteps (0.5 s; loop it)
//   "pick"/"coin"/"collect"     a bright blip
//   "buy"/"purchase"/"cash"/"unlock"/"nova"   a cash-register chime
//   "door"/"turnstile"/"gate"   a swoosh and a click
//   "drop"/"kitchen"/"fish"/"sushi"           a soft thud
//   "loop"/"music"/"ambien"/"game"/"theme"/"bgm"/"sea"  the beach loop (8 s of waves and marimba; loop it)
// Any other name gets the blip. The device opens on demand (after the first frame); until it is open,
// or when there is no sound device, voices keep their state and nothing is heard.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace resort::gfx {

// The samples of the clip a name stands for (mono, -1..1, at `rate`).
std::vector<float> synthesiseClip(const std::string& name, int rate);

class SdlAudio : public Audio {
  public:
    static constexpr int kRate = 44100;

    SdlAudio() = default;
    ~SdlAudio() override;

    // Opens the default device; false (with one line on stderr) when there is none.
    bool openDevice();
    bool deviceOpen() const { return device_ != 0; }

    // Makes a clip's samples now rather than at its first play (the beach loop is some 15 ms of work).
    // Not thread-safe: called before the audio is handed to the engine, from any one thread.
    void prepare(const std::string& clip) { samplesFor(clip); }

    void setMuted(bool muted) override;

    VoiceId startVoice(const std::string& clip, float offset, bool loop, float volume) override;
    void stopVoice(VoiceId id) override;
    void pauseVoice(VoiceId id, bool paused) override;
    void setVoiceVolume(VoiceId id, float volume) override;
    void setDevicePaused(bool paused) override;

    // Mixes `frames` stereo frames into `out` (the device's callback; public for tests).
    void mix(float* out, int frames, int outRate);

  private:
    struct Playing {
        VoiceId id;
        std::shared_ptr<const std::vector<float>> samples;
        double position;  // in samples
        bool loop;
        float volume;
        bool paused;
    };
    std::shared_ptr<const std::vector<float>> samplesFor(const std::string& clip);
    static void callback(void* self, uint8_t* stream, int bytes);

    std::mutex mutex_;
    std::vector<Playing> playing_;
    std::vector<std::pair<std::string, std::shared_ptr<const std::vector<float>>>> cache_;
    uint32_t device_ = 0;
    int deviceRate_ = kRate;
    bool mixMuted_ = false;  // the mixer's copy, under the mutex
    bool devicePausedFlag_ = false;
};

}  // namespace resort::gfx
