// The game's sound in the browser: the same synthesised clips and mixer as the desktop build, streamed
// through emscripten's OpenAL (Web Audio underneath). The browser has no audio thread for us, so the
// main loop tops up a short queue of mixed buffers once a frame. Browsers start sound only after the
// player's first touch or click; until then the queue is kept but silent.
#pragma once

#include <vector>

#include "platform/window/sdl_audio.h"

namespace resort::gfx {

class WebAudio : public SdlAudio {
  public:
    WebAudio() = default;
    ~WebAudio() override;

    // Creates the OpenAL context and source; false (with one console line) when there is no sound.
    bool openDevice();
    // Mixes and queues what the source has used up since the last call.
    void pumpDevice();
    void setDevicePaused(bool paused) override;

  private:
    static constexpr int kBuffers = 6;
    static constexpr int kFrames = 1024;  // per buffer: about 23 ms
    void fill(unsigned buffer);

    void* alDevice_ = nullptr;
    void* alContext_ = nullptr;
    unsigned source_ = 0;
    unsigned buffers_[kBuffers] = {};
    std::vector<float> scratch_;
    bool paused_ = false;
};

}  // namespace resort::gfx
