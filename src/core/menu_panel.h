// A menu panel that game code lower down opens and closes without knowing the menu: the hero's zones open
// the upgrade panel and the bonus wheel, the step tutorial closes the upgrade panel.
#pragma once

namespace resort {

class MenuPanel {
  public:
    // Slides the panel into view, takes over the camera and hides the joystick.
    virtual void OpenButton() = 0;
    // Slides it away and gives the hero back its movement.
    virtual void CloseButton() = 0;
    // Whether the panel is in view (or on its way there).
    virtual bool IsOpen() const = 0;

  protected:
    ~MenuPanel() = default;
};

}  // namespace resort
