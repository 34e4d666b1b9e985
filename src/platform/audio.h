// Sound: the audio device seam, the clip registry, and the AudioSource component that plays through it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

// A sound the game synthesises at start-up. `samples` may stay empty (silence of `length` seconds, all
// the headless build needs).
struct AudioClip {
    AudioClip() = default;
    AudioClip(std::string clipName, float seconds, std::vector<float> pcm = {}, int rate = 44100)
        : name(std::move(clipName)), length(seconds), sampleRate(rate), samples(std::move(pcm)) {}

    std::string name;
    float length = 1.0f;  // seconds
    int sampleRate = 44100;
    std::vector<float> samples;  // mono, -1..1
};

using VoiceId = uint32_t;

// The audio device. This class is also the headless backend: it keeps every voice's state and mixes
// nothing. A device backend derives from it, calls the base for the bookkeeping and plays the samples.
class Audio {
  public:
    // Unknown clips last this long.
    static constexpr float kDefaultClipLength = 1.0f;

    virtual ~Audio() = default;

    // Registering a name again replaces the clip.
    void addClip(AudioClip clip);
    const AudioClip* findClip(std::string_view name) const;
    float clipLength(std::string_view name) const;

    struct Voice {
        VoiceId id = 0;
        std::string clip;
        float offset = 0.0f;  // seconds into the clip where it started
        bool loop = false;
        float volume = 1.0f;
        bool paused = false;
    };
    // Starts a clip `offset` seconds in. Returns a non-zero id.
    virtual VoiceId startVoice(const std::string& clip, float offset, bool loop, float volume);
    virtual void stopVoice(VoiceId id);
    virtual void pauseVoice(VoiceId id, bool paused);
    virtual void setVoiceVolume(VoiceId id, float volume);
    // Every voice at once (the app went to the background).
    virtual void setDevicePaused(bool paused) { devicePaused_ = paused; }
    bool devicePaused() const { return devicePaused_; }
    // The player's sound switch: voices keep playing, silently.
    virtual void setMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    // Voices started and not yet stopped (a one-shot clip that ran out stays until its source notices).
    const std::vector<Voice>& voices() const { return voices_; }
    const Voice* findVoice(VoiceId id) const;
    int startCount() const { return starts_; }

  private:
    Voice* voice(VoiceId id);
    std::vector<AudioClip> clips_;
    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    int starts_ = 0;
    bool devicePaused_ = false;
    bool muted_ = false;
};

// Plays one clip at a time through the engine's audio device. Playback position follows game time; a clip
// that does not loop stops by itself after its length.
class AudioSource : public Behaviour {
  public:
    RESORT_COMPONENT(AudioSource)

    std::string clip;
    bool loop = false;
    // Plays when the object starts and each time it becomes active again.
    bool playOnAwake = false;

    float volume() const { return volume_; }
    void setVolume(float volume);

    // From the start of the clip (also after a pause).
    void play();
    // Holds the position; isPlaying() reads false until unPause() or play().
    void pause();
    void unPause();
    void stop();

    bool isPlaying() const;
    bool isPaused() const { return state_ == State::Paused; }
    // Seconds into the clip (0 when stopped).
    float time() const;
    int playCount() const { return plays_; }

    void visitFields(FieldVisitor& v) override;
    void start() override;
    void onActiveChanged(bool activeAndEnabled) override;
    void onDestroy() override;

  private:
    enum class State { Stopped, Playing, Paused };
    double now() const;
    // Seconds played, paused time excluded, not wrapped by the clip's length.
    double elapsed() const;
    void release();

    State state_ = State::Stopped;
    float volume_ = 1.0f;
    double startedAt_ = 0.0;   // game time the position was `resumeFrom_`
    double resumeFrom_ = 0.0;  // position at startedAt_
    VoiceId voice_ = 0;
    int plays_ = 0;
    bool awoken_ = false;
};

}  // namespace resort
