/*
 * Audio keeps the clips and the list of started voices; an AudioSource steers one voice in it by
 * id. The source never asks the voice how far it has got: it works out its position from the
 * engine clock and the clip's length. play(), pause(), unPause() and stop() therefore change the
 * source's own timing and the voice together.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/scene.h"

namespace resort {

RESORT_REGISTER_COMPONENT(AudioSource);

// ---- Audio ----

void Audio::addClip(AudioClip clip) {
    // A clip with a known name is replaced in place, so each name has a single entry.
    for (AudioClip& c : clips_)
        if (c.name == clip.name) {
            c = std::move(clip);
            return;
        }
    clips_.push_back(std::move(clip));
}

const AudioClip* Audio::findClip(std::string_view name) const {
    for (const AudioClip& c : clips_)
        if (c.name == name) return &c;
    return nullptr;
}

float Audio::clipLength(std::string_view name) const {
    const AudioClip* c = findClip(name);
    // An unknown clip, or one without a positive length, counts as kDefaultClipLength long.
    return c && c->length > 0.0f ? c->length : kDefaultClipLength;
}

Audio::Voice* Audio::voice(VoiceId id) {
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const Audio::Voice* Audio::findVoice(VoiceId id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

VoiceId Audio::startVoice(const std::string& clip, float offset, bool loop, float volume) {
    Voice v;
    v.id = nextId_++;
    // Id 0 is skipped when the counter wraps, because AudioSource uses 0 for having no voice.
    if (nextId_ == 0) nextId_ = 1;
    v.clip = clip;
    v.offset = offset;
    v.loop = loop;
    v.volume = volume;
    voices_.push_back(v);
    ++starts_;
    return v.id;
}

void Audio::stopVoice(VoiceId id) {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; }),
                  voices_.end());
}

void Audio::pauseVoice(VoiceId id, bool paused) {
    if (Voice* v = voice(id)) v->paused = paused;
}

void Audio::setVoiceVolume(VoiceId id, float volume) {
    if (Voice* v = voice(id)) v->volume = volume;
}

// ---- AudioSource ----

void AudioSource::visitFields(FieldVisitor& v) {
    v("clip", clip);
    v("loop", loop);
    v("playOnAwake", playOnAwake);
    // Passed through a local so that a value written by the visitor goes through the limits in
    // setVolume().
    float vol = volume_;
    v("volume", vol);
    setVolume(vol);
}

double AudioSource::now() const {
    return engine().time().time;
}

// Started at 10 s and paused at 12, a source keeps 2 in resumeFrom_. Resumed at 20, it reports 2 +
// (21 - 20) = 3 at 21.
double AudioSource::elapsed() const {
    switch (state_) {
        case State::Stopped:
            return 0.0;
        case State::Paused:
            return resumeFrom_;
        case State::Playing:
            return resumeFrom_ + (now() - startedAt_);
    }
    return 0.0;
}

void AudioSource::setVolume(float volume) {
    // NaN and infinities become silence; clamp alone would let NaN through.
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (voice_) engine().audio().setVoiceVolume(voice_, volume_);
}

void AudioSource::release() {
    if (voice_) engine().audio().stopVoice(voice_);
    voice_ = 0;
}

void AudioSource::play() {
    // Ends the previous voice first, so a source has at most one and playing again starts over.
    release();
    if (clip.empty()) {
        state_ = State::Stopped;
        return;
    }
    state_ = State::Playing;
    startedAt_ = now();
    resumeFrom_ = 0.0;
    ++plays_;
    voice_ = engine().audio().startVoice(clip, 0.0f, loop, volume_);
}

void AudioSource::pause() {
    if (!isPlaying()) return;
    // Read while the state is still Playing; once it is Paused, elapsed() just returns
    // resumeFrom_.
    resumeFrom_ = elapsed();
    state_ = State::Paused;
    engine().audio().pauseVoice(voice_, true);
}

void AudioSource::unPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    startedAt_ = now();
    engine().audio().pauseVoice(voice_, false);
}

void AudioSource::stop() {
    release();
    state_ = State::Stopped;
    resumeFrom_ = 0.0;
}

// A one-shot that has run out keeps the state Playing, so ask this method and not state_ whether
// it still sounds.
bool AudioSource::isPlaying() const {
    if (state_ != State::Playing) return false;
    return loop || elapsed() < engine().audio().clipLength(clip);
}

float AudioSource::time() const {
    if (state_ == State::Stopped) return 0.0f;
    const double len = engine().audio().clipLength(clip);
    const double e = elapsed();
    // A looping 2 s clip reads 1 after 5 s; a one-shot past its end reads 0.
    if (loop) return static_cast<float>(std::fmod(e, len));
    if (e >= len) return 0.0f;
    return static_cast<float>(e);
}

void AudioSource::start() {
    if (playOnAwake && !awoken_) play();
    awoken_ = true;
}

void AudioSource::onActiveChanged(bool activeAndEnabled) {
    if (!activeAndEnabled) {
        // Switching off stops rather than pauses, so a later activation starts the clip from its
        // beginning.
        stop();
        return;
    }
    // Before start() has run awoken_ is false, which leaves the first play to start() and avoids
    // starting the clip twice.
    if (playOnAwake && awoken_) play();
}

void AudioSource::onDestroy() {
    // Without this a looping voice would stay in the list after its source is gone.
    release();
}

}  // namespace resort
