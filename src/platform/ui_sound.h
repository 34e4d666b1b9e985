// The sound on/off switch: the stored setting the M key and the on-screen button share, and the button,
// a speaker in the top-right corner of the play screen (crossed out while the sound is off).
#pragma once

#include "platform/object.h"

namespace resort {

class Engine;
class Image;
class Scene;

// Preference key of the setting (integer 1 off, 0 or absent on).
inline constexpr const char* kAudioMutedKey = "audioMuted";

// Gives the engine's audio device the stored setting (again after a new device is installed).
void applyStoredSound(Engine& engine);
// Turns the sound off or on and saves the choice at once.
void setSoundMuted(Engine& engine, bool muted);
void toggleSound(Engine& engine);

// Keeps the button's picture in step with the setting, whoever changed it.
class SoundButton : public Behaviour {
  public:
    static constexpr const char* kSpriteOn = "speaker";
    static constexpr const char* kSpriteOff = "speaker muted";
    // Canvas units of the reference screen (720 wide): about a fingertip on a phone.
    static constexpr float kSize = 104.0f;
    static constexpr float kMargin = 24.0f;

    Ref<Image> icon;

    void start() override { update(); }
    void update() override;
};

// Adds the button to a scene on a canvas of its own above every other; returns its root object
// ("SoundButton"). The press on it is the interface's, so it never steers the hero.
GameObject& addSoundButton(Scene& scene);

}  // namespace resort
