/*
 * Works out where interface rectangles land on the screen and turns pointer presses into button
 * clicks. Layout is not cached: a size or screen rectangle query climbs the parents to a root
 * canvas, then places each rectangle inside its parent's on the way back down. Hit tests carry the
 * same frames downwards from each root canvas, using the list that canvases join on attach and
 * leave on destroy. A press stores the button under it, and the release clicks that button if it
 * is still the one hit. A click runs the button's own callback first, then a handler looked up in
 * a table by "Type.Method".
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <string>

#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/scene.h"

namespace resort {

RESORT_REGISTER_COMPONENT(Canvas);
RESORT_REGISTER_COMPONENT(UiRect);
RESORT_REGISTER_COMPONENT(Label);
RESORT_REGISTER_COMPONENT(Image);
RESORT_REGISTER_COMPONENT(CanvasGroup);
RESORT_REGISTER_COMPONENT(Button);

// ---- fields ----

void Canvas::onAttach() {
    scene().ui().canvases_.push_back(this);
}

// The list holds raw pointers that hitTest dereferences, so a canvas must leave it here. Erasing
// this way keeps the others in creation order, which decides ties in sortingOrder.
void Canvas::onDestroy() {
    auto& list = scene().ui().canvases_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Canvas::visitFields(FieldVisitor& v) {
    v("referenceResolution", referenceResolution);
    v("matchWidthOrHeight", matchWidthOrHeight);
    v("sortingOrder", sortingOrder);
}

void UiRect::visitFields(FieldVisitor& v) {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
}

void Label::visitFields(FieldVisitor& v) {
    v("text", text);
    v("color", color);
    v("fontSize", fontSize);
    v("alignment", alignment);
}

void Image::visitFields(FieldVisitor& v) {
    v("sprite", sprite);
    v("color", color);
    v("filled", filled);
    // The visitor works on a copy, so whatever value it leaves there passes through the clamp in
    // setFillAmount.
    float amount = fillAmount_;
    v("fillAmount", amount);
    setFillAmount(amount);
}

void CanvasGroup::visitFields(FieldVisitor& v) {
    v("alpha", alpha);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts);
}

void Button::visitFields(FieldVisitor& v) {
    v("interactable", interactable);
    v("target", target);
    v("action", action);
}

void Image::setFillAmount(float amount) {
    // NaN fails the comparison and takes the 0 branch; clamping with min and max alone could let
    // it through.
    fillAmount_ = amount >= 0.0f ? std::min(amount, 1.0f) : 0.0f;
}

// ---- layout ----

float Canvas::scaleFactor() const {
    const Vec2 screen = engine().input().screenSize();
    // A reference side of zero or less cannot be divided by, so one canvas unit becomes one pixel.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float logW = std::log2(screen.x / referenceResolution.x);
    const float logH = std::log2(screen.y / referenceResolution.y);
    // Blending logarithms gives a weighted geometric mean. With the width at twice the reference
    // and the height equal to it, logW is 1 and logH is 0, so a match of 0.5 gives 2^0.5, about
    // 1.41.
    return std::exp2(logW + (logH - logW) * m);
}

Vec2 Canvas::size() const {
    return engine().input().screenSize() / scaleFactor();
}

namespace {

// `r` is g's rectangle (null for none).
UiFrame placeRect(UiFrame f, const UiRect* r, const GameObject& g) {
    // Without a UiRect the parent's frame passes through untouched, so the object's own local
    // scale has no effect either.
    if (!f.valid || !r) return f;
    const Vec2 span = f.rectMax - f.rectMin;
    const Vec2 aMin = f.rectMin + r->anchorMin * span;
    const Vec2 aMax = f.rectMin + r->anchorMax * span;
    const Vec2 size = (aMax - aMin) + r->sizeDelta;
    // In a 720x1280 parent whose rectMin is 0, the default centre anchors make aMin and aMax both
    // (360, 640). The size is then just sizeDelta, 100x100, and the pivot sits at (360, 640).
    const Vec2 pivotAt = aMin + (aMax - aMin) * r->pivot + r->anchoredPosition;
    const Vec3 ls = g.transform().localScale();
    // pivotAt is in the parent's units, so the origin must move before this object's local scale
    // is multiplied in.
    f.origin += f.scale * pivotAt;
    f.scale *= Vec2(ls.x, ls.y);
    // The rectangle is stored relative to its pivot, which is why local scale grows it about that
    // point: a centred 100x100 one runs from -50 to 50.
    f.rectMin = -r->pivot * size;
    f.rectMax = (Vec2(1.0f) - r->pivot) * size;
    return f;
}

}  // namespace

UiFrame childFrame(UiFrame f, const GameObject& g) {
    return placeRect(f, g.getComponent<UiRect>(), g);
}

namespace {

using Frame = UiFrame;

// The search starts at the parent, so an object's own canvas does not count, while a disabled
// canvas above does. A nested canvas is therefore laid out as an ordinary child.
bool underCanvas(const GameObject& g) {
    for (const Transform* t = g.transform().parent(); t; t = t->parent())
        if (t->gameObject().getComponent<Canvas>()) return true;
    return false;
}

// The frame of a root canvas, or nothing when `g` is not one.
Frame canvasFrame(const GameObject& g) {
    const Canvas* c = g.getComponent<Canvas>();
    if (!c || !c->enabled() || underCanvas(g)) return Frame{};
    const float sf = c->scaleFactor();
    Frame f;
    // Local y runs up from the bottom edge. On a 1440x2560 screen with a 720x1280 reference the
    // factor is 2, so y = 0 maps to pixel 2560 and y = 1280 to pixel 0.
    f.origin = Vec2(0.0f, c->engine().input().screenSize().y);
    f.scale = Vec2(sf, -sf);
    f.rectMax = c->size();
    f.valid = true;
    return f;
}

Frame frameOf(const GameObject& g) {
    // The canvas test comes first, so a UiRect on a root canvas is ignored. If the climb ends
    // without a canvas, the invalid frame is handed back down unchanged.
    if (Frame f = canvasFrame(g); f.valid) return f;
    const Transform* p = g.transform().parent();
    return p ? childFrame(frameOf(p->gameObject()), g) : Frame{};
}

ScreenRect toScreen(const Frame& f) {
    const Vec2 a = f.origin + f.scale * f.rectMin;
    const Vec2 b = f.origin + f.scale * f.rectMax;
    // The negative y scale, or a negative local scale, swaps the corners; min and max put them
    // back in order for contains().
    return ScreenRect{glm::min(a, b), glm::max(a, b)};
}

}  // namespace

Vec2 UiRect::size() const {
    const Frame f = frameOf(gameObject());
    return f.valid ? f.rectMax - f.rectMin : sizeDelta;
}

ScreenRect UiRect::screenRect() const {
    return screenRectOf(gameObject());
}

ScreenRect screenRectOf(const GameObject& object) {
    const Frame f = frameOf(object);
    return f.valid ? toScreen(f) : ScreenRect{};
}

float effectiveAlpha(const GameObject& object) {
    float a = 1.0f;
    // Starts at the object itself and skips disabled groups: a 0.5 group inside another 0.5 group
    // gives 0.25.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (const CanvasGroup* g = t->gameObject().getComponent<CanvasGroup>(); g && g->enabled())
            a *= g->alpha;
    return a;
}

// ---- buttons ----

namespace {
std::map<std::string, ButtonAction, std::less<>>& actions() {
    // Handlers register from static initialisers, whose order across source files is not fixed; a
    // function-local table is built on first use, whichever comes first.
    static std::map<std::string, ButtonAction, std::less<>> table;
    return table;
}
std::string actionKey(std::string_view type, std::string_view method) {
    return std::string(type) + "." + std::string(method);
}
}  // namespace

bool registerButtonAction(std::string_view typeName, std::string_view method, ButtonAction action) {
    // Registering the same key again replaces the earlier handler.
    actions()[actionKey(typeName, method)] = action;
    return true;
}

ButtonAction findButtonAction(std::string_view typeName, std::string_view method) {
    const auto it = actions().find(actionKey(typeName, method));
    return it == actions().end() ? nullptr : it->second;
}

bool Button::isClickable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (const CanvasGroup* g = t->gameObject().getComponent<CanvasGroup>();
            g && g->enabled() && !g->interactable)
            return false;
    return true;
}

Image* Button::image() const {
    return gameObject().getComponent<Image>();
}

bool Button::click() {
    if (!isClickable()) return false;
    ++clicks_;
    // Handles: either handler may destroy this button.
    const ObjectRef self(gameObject());
    const ObjectRef to = target;
    // Target and action are copied before onClick runs, so the scene's action is the one set at
    // the moment of the click even if the callback changes them.
    const std::string act = action;
    if (onClick) {
        // Running a copy keeps the callable alive if it reassigns onClick or destroys the button
        // while executing.
        const std::function<void()> fn = onClick;
        fn();
    }
    if (act.empty()) return true;
    // "Shop.open" splits into type "Shop" and method "open". Without a dot the type stays empty
    // and matches only components whose typeName is empty. Both views point into act, which must
    // outlive them.
    const size_t dot = act.find('.');
    const std::string_view type =
        dot == std::string::npos ? std::string_view() : std::string_view(act).substr(0, dot);
    const std::string_view method =
        dot == std::string::npos ? std::string_view(act) : std::string_view(act).substr(dot + 1);
    if (to) {
        for (const auto& c : to->components()) {
            if (type.empty() ? c->typeName().empty() : c->typeName() != type) continue;
            if (ButtonAction fn = findButtonAction(c->typeName(), method)) {
                fn(*c);
                // Leaves at once, since the handler may have changed the component list being
                // iterated.
                return true;
            }
        }
    }
    std::cerr << "button " << (self ? self->name() : std::string("(destroyed)")) << ": action '" << act
              << "' has no handler on its target\n";
    return true;
}

// ---- Ui ----

Ui::~Ui() {
    Input& in = scene_->engine().input();
    // Clears the pointer target only if it is still this one, so another Ui installed since then
    // stays in place. The scene and its engine must still be usable here.
    if (in.pointerTarget() == this) in.setPointerTarget(nullptr);
}

namespace {

bool blocksPresses(const GameObject& g) {
    const CanvasGroup* c = g.getComponent<CanvasGroup>();
    return !(c && c->enabled() && !c->blocksRaycasts);
}

// What a hit test asks of one object: the first component of each kind, as getComponent finds them.
// A press walks every object of every canvas, so the components are looked at once, by name before
// any cast; the kinds are final, so a name that matches and casts is exactly what getComponent finds.
struct HitParts {
    const UiRect* rect = nullptr;
    const CanvasGroup* group = nullptr;
    Button* button = nullptr;
};

template <class T>
void take(T*& slot, Component& c, std::string_view name, std::string_view typeName) {
    if (!slot && name == typeName)
        if (T* t = dynamic_cast<T*>(&c)) slot = t;
}

HitParts hitParts(const GameObject& g) {
    HitParts h;
    for (const auto& c : g.components()) {
        const std::string_view name = c->typeName();
        // These literals must equal what typeName() returns for each kind; otherwise the part
        // stays null and hit tests act as if the component were absent.
        take(h.rect, *c, name, "UiRect");
        take(h.group, *c, name, "CanvasGroup");
        take(h.button, *c, name, "Button");
    }
    return h;
}

// Depth first in hierarchy order, so a later hit lies on top of an earlier one. `frame` is g's own.
void hitWalk(const GameObject& g, const HitParts& parts, const Frame& frame, Vec2 p, Button*& top) {
    // Returning here drops the whole subtree, so a group further down cannot turn presses back on.
    if (parts.group && parts.group->enabled() && !parts.group->blocksRaycasts) return;
    // Children are visited afterwards and may overwrite top, so a button inside another button
    // wins. Interactable is not checked, because such a button still takes the press.
    if (parts.button && parts.button->enabled() && toScreen(frame).contains(p)) top = parts.button;
    for (const Transform* c : g.transform().children()) {
        const GameObject& child = c->gameObject();
        if (child.destroyed() || !child.activeSelf()) continue;
        const HitParts childParts = hitParts(child);
        hitWalk(child, childParts, placeRect(frame, childParts.rect, child), p, top);
    }
}

}  // namespace

Button* Ui::hitTest(Vec2 p) const {
    std::vector<Canvas*> canvases;
    for (Canvas* c : canvases_)
        if (c->isActiveAndEnabled() && !underCanvas(c->gameObject())) canvases.push_back(c);
    // Ascending order lets a higher canvas overwrite the hit of a lower one; stability keeps
    // creation order on ties, so the later canvas wins.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    Button* top = nullptr;
    for (Canvas* c : canvases) {
        const GameObject& g = c->gameObject();
        // Groups above the canvas still decide whether its presses fall through.
        bool open = true;
        for (const Transform* t = g.transform().parent(); t; t = t->parent())
            if (!blocksPresses(t->gameObject())) open = false;
        if (open && !g.destroyed() && g.activeSelf()) hitWalk(g, hitParts(g), canvasFrame(g), p, top);
    }
    return top;
}

bool Ui::click(Vec2 p) {
    Button* b = hitTest(p);
    return b && b->click();
}

bool Ui::pointerDown(Vec2 p) {
    Button* b = hitTest(p);
    // A press that misses stores an empty reference, replacing any earlier button.
    pressed_ = Ref<Button>(b);
    return b != nullptr;
}

void Ui::pointerUp(Vec2 p) {
    const Ref<Button> pressed = pressed_;
    // Cleared before the click, so a handler that asks for pressedButton() finds none.
    pressed_.reset();
    // The first test also covers a press that began on no button: a release over nothing would
    // otherwise compare null with null and match.
    if (pressed && hitTest(p) == pressed.get()) pressed->click();
}

}  // namespace resort
