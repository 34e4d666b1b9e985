/*
 * Turns clip names into sound and mixes the playing voices for the device. Starting a voice
 * fetches its clip's mono samples, synthesised at first use unless the registered clip carries its
 * own, caches them and lists the voice in playing_. SDL's audio thread then calls callback(),
 * where mix() adds the listed voices up, while the game starts, stops and changes them from its
 * side. The mutex guards playing_ and mixMuted_ between the two. Voice calls also go to the base
 * class, so they work with no device open.
 */
#include "platform/window/sdl_audio.h"

#ifndef __EMSCRIPTEN__
#include <SDL2/SDL.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace resort::gfx {

namespace {

constexpr float kTwoPi = 6.28318530718f;

enum class Kind { Walk, Pick, Buy, Door, Drop, Loop };

// The first matching group wins, so the order of the tests is part of the rule: "doorstep" is a
// Walk because "step" is tried before "door", and a name containing "game" is a Loop even if "buy"
// is in it too. Matching ignores case and finds words inside longer ones.
Kind kindOf(const std::string& name) {
    std::string s = name;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto has = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (s.find(w) != std::string::npos) return true;
        return false;
    };
    if (has({"walk", "step", "foot"})) return Kind::Walk;
    if (has({"loop", "music", "ambien", "game", "theme", "bgm", "sea"})) return Kind::Loop;
    if (has({"buy", "purchase", "cash", "unlock", "nova"})) return Kind::Buy;
    if (has({"door", "turnstile", "gate"})) return Kind::Door;
    if (has({"drop", "kitchen", "fish", "sushi"})) return Kind::Drop;
    return Kind::Pick;
}

// A small deterministic noise source, so every run sounds the same.
struct Noise {
    uint32_t state = 0x12345678u;
    float next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly; divided by 2^23 they run from 0 to just under 2, so
        // the result lies in -1 up to but not including 1.
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

// Adds an eighth of a second of falling tone and low-passed noise to what is already in the
// buffer, cut off at the buffer's end.
void thud(std::vector<float>& out, int rate, float at, float pitch, float gain, Noise& noise) {
    const int start = static_cast<int>(at * static_cast<float>(rate));
    const int len = rate / 8;
    float lp = 0.0f;
    for (int i = 0; i < len && start + i < static_cast<int>(out.size()); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float env = std::exp(-t * 38.0f);
        lp += (noise.next() - lp) * 0.08f;
        // The phase pitch * (t - 2t²) gives a momentary pitch of pitch * (1 - 4t): a thud at 140
        // Hz has fallen to 70 Hz when it ends at 0.125 s.
        const float tone = std::sin(kTwoPi * pitch * t * (1.0f - t * 2.0f));
        out[static_cast<size_t>(start + i)] += gain * env * (0.6f * tone + 1.6f * lp);
    }
}

// Adds a struck tone: a fundamental with two weaker partials at 2.76 and 5.4 times its frequency,
// which are not whole multiples and so sound like metal or wood rather than a string.
void bell(std::vector<float>& out, int rate, float at, float freq, float gain, float decay) {
    const int start = static_cast<int>(at * static_cast<float>(rate));
    for (int i = start; i < static_cast<int>(out.size()); ++i) {
        const float t = static_cast<float>(i - start) / static_cast<float>(rate);
        // The second factor ramps up over the first 2.5 ms, so the strike doesn't click.
        const float env = std::exp(-t * decay) * std::min(1.0f, t * 400.0f);
        // The envelope starts at zero, so without the test on t the loop would stop at its first
        // sample.
        if (env < 1e-4f && t > 0.01f) break;
        out[static_cast<size_t>(i)] +=
            gain * env *
            (std::sin(kTwoPi * freq * t) + 0.35f * std::sin(kTwoPi * freq * 2.76f * t) +
             0.15f * std::sin(kTwoPi * freq * 5.4f * t));
    }
}

}  // namespace

// The noise source starts afresh in each call, so a name and rate always give the same samples.
std::vector<float> synthesiseClip(const std::string& name, int rate) {
    Noise noise;
    const float r = static_cast<float>(rate);
    std::vector<float> out;
    switch (kindOf(name)) {
        case Kind::Walk:
            out.assign(static_cast<size_t>(r * 0.5f), 0.0f);
            thud(out, rate, 0.0f, 140.0f, 0.35f, noise);
            thud(out, rate, 0.25f, 120.0f, 0.3f, noise);
            break;
        case Kind::Pick: {
            out.assign(static_cast<size_t>(r * 0.15f), 0.0f);
            float phase = 0.0f;
            for (size_t i = 0; i < out.size(); ++i) {
                const float t = static_cast<float>(i) / r;
                // The phase is summed step by step because the frequency changes, from 900 Hz to
                // 1500 Hz at 0.15 s; multiplying the current frequency by t would make the pitch
                // rise twice as fast.
                phase += kTwoPi * (900.0f + 4000.0f * t) / r;
                out[i] = 0.35f * std::exp(-t * 22.0f) * std::min(1.0f, t * 300.0f) *
                         (std::sin(phase) + 0.25f * std::sin(phase * 2.0f));
            }
            break;
        }
        case Kind::Buy:
            out.assign(static_cast<size_t>(r * 0.7f), 0.0f);
            bell(out, rate, 0.0f, 1318.5f, 0.25f, 7.0f);
            bell(out, rate, 0.09f, 1760.0f, 0.25f, 6.0f);
            thud(out, rate, 0.0f, 200.0f, 0.15f, noise);
            break;
        case Kind::Door: {
            out.assign(static_cast<size_t>(r * 0.35f), 0.0f);
            float lp = 0.0f;
            for (size_t i = 0; i < out.size(); ++i) {
                const float t = static_cast<float>(i) / r;
                // The filter opens as the swoosh goes on, its coefficient rising from 0.05 to
                // about 0.14, so the noise grows brighter. The half sine below fades it in and out
                // over the clip's 0.35 s.
                lp += (noise.next() - lp) * (0.05f + 0.25f * t);
                out[i] = 0.5f * std::sin(3.14159f * t / 0.35f) * lp;
            }
            thud(out, rate, 0.28f, 600.0f, 0.12f, noise);
            break;
        }
        case Kind::Drop:
            out.assign(static_cast<size_t>(r * 0.25f), 0.0f);
            thud(out, rate, 0.0f, 90.0f, 0.5f, noise);
            bell(out, rate, 0.01f, 520.0f, 0.05f, 25.0f);
            break;
        case Kind::Loop: {
            // Eight seconds that loop without a seam: waves swelling twice, a marimba line over them.
            out.assign(static_cast<size_t>(r * 8.0f), 0.0f);
            float lp = 0.0f, lp2 = 0.0f;
            for (size_t i = 0; i < out.size(); ++i) {
                const float t = static_cast<float>(i) / r;
                lp += (noise.next() - lp) * 0.02f;
                lp2 += (lp - lp2) * 0.1f;
                // One swell takes 4 s: lowest at 0, 4 and 8 s, highest at 2 and 6 s, so the level
                // is the same at both ends of the loop.
                const float swell = 0.5f - 0.5f * std::cos(kTwoPi * t / 4.0f);
                out[i] = 0.5f * lp2 * (0.3f + swell);
            }
            const float notes[] = {523.3f, 659.3f, 784.0f, 880.0f, 784.0f, 659.3f, 587.3f, 659.3f,
                                   523.3f, 587.3f, 659.3f, 784.0f, 659.3f, 587.3f, 523.3f, 392.0f};
            // A note every half second with each fourth one left out. The last, k = 14, starts at
            // 7 s and has decayed to about 0.0001 of its strength by the end, so the cut there is
            // not heard.
            for (int k = 0; k < 16; ++k)
                if (k % 4 != 3) bell(out, rate, static_cast<float>(k) * 0.5f, notes[k], 0.06f, 9.0f);
            break;
        }
    }
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
    return out;
}

// The browser build keeps the synthesis and the mixer and streams them through a device of its own.
#ifndef __EMSCRIPTEN__
SdlAudio::~SdlAudio() {
    // Closing the device ends the callbacks, which use this object's mutex and voices, so it has
    // to come before the members are destroyed.
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SdlAudio::openDevice() {
    if (device_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio: no sound (%s)\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    // Only the rate may differ from what was asked; SDL converts the rest, so the callback can
    // rely on stereo floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        std::fprintf(stderr, "audio: no sound device (%s)\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    deviceRate_ = have.freq > 0 ? have.freq : kRate;
    // SDL opens a device paused, so no callback runs before deviceRate_ is set above. A pause
    // asked for before the device was open takes effect here.
    SDL_PauseAudioDevice(device_, devicePausedFlag_ ? 1 : 0);
    return true;
}

void SdlAudio::callback(void* self, uint8_t* stream, int bytes) {
    auto* audio = static_cast<SdlAudio*>(self);
    audio->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)),
               audio->deviceRate_);
}
#else
SdlAudio::~SdlAudio() = default;
bool SdlAudio::openDevice() {
    return false;
}
#endif

void SdlAudio::mix(float* out, int frames, int outRate) {
    // The buffer is cleared first, so that the early return for muted leaves silence. Muted voices
    // don't advance and go on later from where they were.
    std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
    std::lock_guard<std::mutex> lock(mutex_);
    if (mixMuted_) return;
    // Clip samples to move per output frame: 1 when the rates agree, 44100 / 48000 = 0.91875 on a
    // 48 kHz device.
    const double step = static_cast<double>(kRate) / static_cast<double>(std::max(1, outRate));
    for (Playing& p : playing_) {
        if (p.paused || !p.samples || p.samples->empty()) continue;
        const std::vector<float>& s = *p.samples;
        const double len = static_cast<double>(s.size());
        for (int i = 0; i < frames; ++i) {
            if (p.position >= len) {
                if (!p.loop) break;
                // Keeps the fraction past the end, so the loop's timing doesn't drift, and also
                // brings a start offset longer than the clip back into range. Empty clips were
                // passed over above, so len isn't zero.
                p.position = std::fmod(p.position, len);
            }
            const float v = s[static_cast<size_t>(p.position)] * p.volume;
            out[2 * i] += v;
            out[2 * i + 1] += v;
            p.position += step;
        }
    }
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // One-shot voices that ran out stay listed until their source stops them; drop their samples' work.
}

// Runs without the mutex: mix() never touches cache_, so a slow synthesis doesn't hold up the
// audio thread.
std::shared_ptr<const std::vector<float>> SdlAudio::samplesFor(const std::string& clip) {
    for (const auto& [name, samples] : cache_)
        if (name == clip) return samples;
    std::shared_ptr<const std::vector<float>> samples;
    if (const AudioClip* c = findClip(clip); c && !c->samples.empty())
        samples = std::make_shared<const std::vector<float>>(c->samples);
    else
        samples = std::make_shared<const std::vector<float>>(synthesiseClip(clip, kRate));
    if (!findClip(clip)) {
        AudioClip registered;
        registered.name = clip;
        registered.sampleRate = kRate;
        registered.length = static_cast<float>(samples->size()) / static_cast<float>(kRate);
        addClip(std::move(registered));  // the length is what the sources' bookkeeping needs
    }
    cache_.emplace_back(clip, samples);
    return samples;
}

VoiceId SdlAudio::startVoice(const std::string& clip, float offset, bool loop, float volume) {
    // Fetched first, so that a clip made here is registered with its length before the base class
    // starts the voice.
    auto samples = samplesFor(clip);
    const VoiceId id = Audio::startVoice(clip, offset, loop, volume);
    std::lock_guard<std::mutex> lock(mutex_);
    playing_.push_back(
        {id, std::move(samples), static_cast<double>(std::max(0.0f, offset)) * kRate, loop, volume, false});
    return id;
}

void SdlAudio::stopVoice(VoiceId id) {
    Audio::stopVoice(id);
    std::lock_guard<std::mutex> lock(mutex_);
    playing_.erase(
        std::remove_if(playing_.begin(), playing_.end(), [id](const Playing& p) { return p.id == id; }),
        playing_.end());
}

void SdlAudio::pauseVoice(VoiceId id, bool paused) {
    Audio::pauseVoice(id, paused);
    std::lock_guard<std::mutex> lock(mutex_);
    for (Playing& p : playing_)
        if (p.id == id) p.paused = paused;
}

void SdlAudio::setVoiceVolume(VoiceId id, float volume) {
    Audio::setVoiceVolume(id, volume);
    std::lock_guard<std::mutex> lock(mutex_);
    for (Playing& p : playing_)
        if (p.id == id) p.volume = volume;
}

void SdlAudio::setDevicePaused(bool paused) {
    Audio::setDevicePaused(paused);
    // Remembered even with no device, for openDevice() to apply.
    devicePausedFlag_ = paused;
#ifndef __EMSCRIPTEN__
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
#endif
}

void SdlAudio::setMuted(bool muted) {
    Audio::setMuted(muted);
    std::lock_guard<std::mutex> lock(mutex_);
    mixMuted_ = muted;
}

}  // namespace resort::gfx
