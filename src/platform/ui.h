// The UI model: canvases of rectangles with labels, images and buttons, faded by canvas groups, and the
// per-scene Ui service that hit-tests pointer presses and clicks buttons.
//
// Layout follows the usual anchored-rectangle model: a UiRect sits in its parent's rectangle by its
// anchors (fractions of the parent), its pivot and its anchored position, in canvas units with y up.
// A canvas is reference-resolution units scaled to the screen. An object without a UiRect takes its
// parent's rectangle. Transform local scale (x, y) scales a rectangle about its pivot; rotation is
// ignored by layout and hit tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/registry.h"

namespace resort {

class Scene;

// A rectangle in screen pixels (top-left origin, y down).
struct ScreenRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    Vec2 center() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
};

class Canvas : public Component {
  public:
    RESORT_COMPONENT(Canvas)
    Vec2 referenceResolution{720.0f, 1280.0f};
    // 0 scales with the screen's width, 1 with its height, between: a blend in log space.
    float matchWidthOrHeight = 0.0f;
    // Canvases draw and take hits in this order, higher on top.
    int sortingOrder = 0;

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The canvas's size in canvas units (the screen divided by the scale factor).
    Vec2 size() const;

    void visitFields(FieldVisitor& v) override;
    void onAttach() override;
    void onDestroy() override;
};

class UiRect final : public Component {
  public:
    RESORT_COMPONENT(UiRect)
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchoredPosition{0.0f};  // pivot relative to the anchors' reference point, canvas units
    Vec2 sizeDelta{100.0f};       // size beyond the anchors' span (the full size when the anchors meet)

    void setAnchor(Vec2 anchor) { anchorMin = anchorMax = anchor; }
    // Size in this rectangle's own units.
    Vec2 size() const;
    ScreenRect screenRect() const;

    void visitFields(FieldVisitor& v) override;
};

class Label : public Component {
  public:
    RESORT_COMPONENT(Label)
    std::string text;
    Color color{0.196f, 0.196f, 0.196f, 1.0f};
    float fontSize = 14.0f;
    // 0 left, 1 centre, 2 right.
    int alignment = 1;

    void visitFields(FieldVisitor& v) override;
};

class Image : public Component {
  public:
    RESORT_COMPONENT(Image)
    std::string sprite;
    Color color{1.0f};
    // With `filled` set only fillAmount of the picture shows (a progress bar).
    bool filled = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1 (NaN reads as 0).
    void setFillAmount(float amount);

    void visitFields(FieldVisitor& v) override;

  private:
    float fillAmount_ = 1.0f;
};

// Multiplies the alpha of everything below it; can make a subtree ignore or refuse presses.
class CanvasGroup final : public Component {
  public:
    RESORT_COMPONENT(CanvasGroup)
    float alpha = 1.0f;
    bool interactable = true;    // false: buttons below do not click
    bool blocksRaycasts = true;  // false: buttons below are invisible to presses (they fall through)

    void visitFields(FieldVisitor& v) override;
};

// Maps a rectangle's local units (origin at its pivot, y up) to pixels of its canvas' surface.
struct UiFrame {
    Vec2 origin{0.0f};  // pixels of the local origin
    Vec2 scale{1.0f};   // pixels per local unit (y negative: screen y runs down)
    Vec2 rectMin{0.0f};
    Vec2 rectMax{0.0f};
    bool valid = false;  // false when no canvas is above
};

// A child's frame from its parent's: its UiRect placed by anchors, pivot and anchored position.
UiFrame childFrame(UiFrame parent, const GameObject& child);

// Where an object's rectangle lies on the screen (its parent's if it has no UiRect); empty off canvas.
ScreenRect screenRectOf(const GameObject& object);

// Alpha of an object after every canvas group above it (and on it).
float effectiveAlpha(const GameObject& object);

// Component of type T on the child at `path` ("priceImage/price", "Mask/Image"); null when either is missing.
template <class T>
T* childComponent(const GameObject& root, std::string_view path) {
    GameObject* g = root.findChild(path);
    return g ? g->getComponent<T>() : nullptr;
}

// A handler a scene file can name: "Type.Method" run on the Type component of the button's target.
using ButtonAction = void (*)(Component& target);
bool registerButtonAction(std::string_view typeName, std::string_view method, ButtonAction action);
ButtonAction findButtonAction(std::string_view typeName, std::string_view method);

class Button final : public Component {
  public:
    RESORT_COMPONENT(Button)
    // The usable flag: a button that is not interactable takes presses but does not click.
    bool interactable = true;
    // Run on click. Capture handles (ObjectRef, Ref), or objects that outlive the button, never raw
    // pointers to other objects.
    std::function<void()> onClick;
    // Set from the scene: on click, action "Type.Method" runs on the Type component of `target`.
    ObjectRef target;
    std::string action;

    // Interactable here and under every canvas group above, and active and enabled.
    bool isClickable() const;
    // Clicks when clickable: runs onClick, then the scene's action. Returns whether it clicked.
    bool click();
    int clickCount() const { return clicks_; }

    // Label on a child by name or path ("priceText", "priceImage/price").
    Label* label(std::string_view childPath) const { return childComponent<Label>(gameObject(), childPath); }
    // The button's own picture (its background), if any.
    Image* image() const;

    void visitFields(FieldVisitor& v) override;

  private:
    int clicks_ = 0;
};

// Per-scene UI service; the engine makes it the input's pointer target.
//
// The press rule: a press that starts over a button (active, enabled, on an active canvas, not under a
// group that lets presses fall through) belongs to the UI, whether or not the button is interactable.
// The game then sees no down edge, no held state and no up edge for that press. It clicks if, on release,
// the pointer is still over that same button and the button is clickable. A press that starts anywhere
// else belongs to the game, even if it is dragged over a button or released on one. Only buttons take
// presses; labels and images never do.
class Ui : public PointerTarget {
  public:
    explicit Ui(Scene& scene) : scene_(&scene) {}
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;
    ~Ui() override;

    // The topmost button that would take a press here (it may not be interactable); null for none.
    // Topmost: the canvas with the highest sortingOrder (later in the scene on ties), then the later
    // object in hierarchy order.
    Button* hitTest(Vec2 screenPoint) const;
    // A tap here: clicks the topmost button if it is clickable. Returns whether a button clicked.
    bool click(Vec2 screenPoint);
    // The button holding the current press, if any.
    Button* pressedButton() const { return pressed_.get(); }

    bool pointerDown(Vec2 screenPoint) override;
    void pointerUp(Vec2 screenPoint) override;

  private:
    friend class Canvas;
    Scene* scene_;
    std::vector<Canvas*> canvases_;  // in creation order
    Ref<Button> pressed_;
};

}  // namespace resort

// In a .cpp inside namespace resort: lets scene buttons name "Type.Method".
#define RESORT_BUTTON_ACTION(Type, Method)                                          \
    [[maybe_unused]] static const bool kButtonAction_##Type##_##Method =            \
        ::resort::registerButtonAction(#Type, #Method, [](::resort::Component& c) { \
            if (auto* t = dynamic_cast<Type*>(&c)) t->Method();                     \
        })
