/*
 * Streams the mixer's output through one OpenAL source fed by a small ring of buffers.
 * openDevice() fills and queues them all, then pumpDevice() must be called regularly to refill
 * those already played. A null alContext_ means no device is open, and pumping then does nothing.
 */
#include "platform/web/web_audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdio>

namespace resort::gfx {

namespace {

constexpr ALenum kStereoFloat32 = 0x10011;  // AL_EXT_float32

}  // namespace

WebAudio::~WebAudio() {
    if (!alContext_) return;
    // The source goes before its buffers, because OpenAL refuses to delete a buffer still attached
    // to a source.
    alSourceStop(source_);
    alDeleteSources(1, &source_);
    alDeleteBuffers(kBuffers, buffers_);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(alContext_));
    alcCloseDevice(static_cast<ALCdevice*>(alDevice_));
}

bool WebAudio::openDevice() {
    if (alContext_) return true;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        std::fputs("audio: no sound in this browser\n", stderr);
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        std::fputs("audio: no sound in this browser (no audio context)\n", stderr);
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    // Stored only once both steps have worked, so after a failure the members stay null and a
    // later call can try again.
    alDevice_ = device;
    alContext_ = context;
    alGenSources(1, &source_);
    alGenBuffers(kBuffers, buffers_);
    scratch_.resize(static_cast<size_t>(kFrames) * 2);
    for (unsigned b : buffers_) fill(b);
    alSourceQueueBuffers(source_, kBuffers, buffers_);
    if (!paused_) alSourcePlay(source_);
    return true;
}

void WebAudio::fill(unsigned buffer) {
    // alBufferData copies the samples, so one scratch block serves all the buffers: 1024 frames of
    // 2 floats, 8192 bytes.
    mix(scratch_.data(), kFrames, kRate);
    alBufferData(buffer, kStereoFloat32, scratch_.data(),
                 static_cast<ALsizei>(scratch_.size() * sizeof(float)), kRate);
}

void WebAudio::pumpDevice() {
    // Without the pause check, the restart below would set a paused source playing again.
    if (!alContext_ || paused_) return;
    ALint done = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
    for (ALint i = 0; i < done; ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source_, 1, &b);
        fill(b);
        alSourceQueueBuffers(source_, 1, &b);
    }
    // A long frame (or a page that was away) lets the queue run dry, which stops the source.
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);
}

void WebAudio::setDevicePaused(bool paused) {
    SdlAudio::setDevicePaused(paused);
    // Remembered even with no device open, so that openDevice() knows whether to start playing.
    paused_ = paused;
    if (!alContext_) return;
    if (paused)
        alSourcePause(source_);
    else
        alSourcePlay(source_);
}

}  // namespace resort::gfx
