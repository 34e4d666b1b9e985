/*
 * Keeps the audio device, the stored preference and the on-screen button agreed on whether the
 * sound is off. A press goes through toggleSound to setSoundMuted, which sets the device and saves
 * the choice. The button's update() then reads the device, so a change made elsewhere reaches its
 * picture too. applyStoredSound goes the other way, from preference to device.
 */
#include "platform/ui_sound.h"

#include <climits>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace resort {

void applyStoredSound(Engine& engine) {
    engine.audio().setMuted(engine.prefs().getInt(kAudioMutedKey) == 1);
}

void setSoundMuted(Engine& engine, bool muted) {
    engine.audio().setMuted(muted);
    engine.prefs().setInt(kAudioMutedKey, muted ? 1 : 0);
    engine.prefs().save();
}

void toggleSound(Engine& engine) {
    // Flips what the device reports now, not the stored number.
    setSoundMuted(engine, !engine.audio().muted());
}

void SoundButton::update() {
    Image* image = icon.get();
    if (!image) return;
    const char* wanted = engine().audio().muted() ? kSpriteOff : kSpriteOn;
    if (image->sprite != wanted) image->sprite = wanted;
}

GameObject& addSoundButton(Scene& scene) {
    GameObject& root = scene.createObject("SoundButton");
    Canvas& canvas = root.addComponent<Canvas>();
    canvas.sortingOrder = INT_MAX;

    GameObject& button = scene.createObject("Button", &root.transform());
    UiRect& rect = button.addComponent<UiRect>();
    rect.setAnchor(Vec2(1.0f));
    rect.pivot = Vec2(1.0f);
    // With anchor and pivot both at the top-right corner, the button spans 24 to 128 units in from
    // the top and right edges.
    rect.anchoredPosition = Vec2(-SoundButton::kMargin);
    rect.sizeDelta = Vec2(SoundButton::kSize);
    // A dark disc: the white speaker reads over sand and sea alike.
    Image& backdrop = button.addComponent<Image>();
    backdrop.sprite = "disc";
    backdrop.color = Color(0.0f, 0.0f, 0.0f, 0.38f);
    Button& press = button.addComponent<Button>();
    Engine& engine = scene.engine();
    // Holds the engine by reference, so the engine must outlive the button.
    press.onClick = [&engine] { toggleSound(engine); };

    GameObject& iconObject = scene.createObject("Icon", &button.transform());
    Image& icon = iconObject.addComponent<Image>();
    icon.color = Color(1.0f, 1.0f, 1.0f, 0.95f);
    SoundButton& sync = button.addComponent<SoundButton>();
    sync.icon = &icon;
    // Needs the icon linked first: update() does nothing without one.
    sync.update();
    return root;
}

}  // namespace resort
