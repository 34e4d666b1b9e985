/*
 * Drives canvases, buttons, images and labels in a small scene and checks layout, hit testing and
 * how presses are shared between the interface and the game. The fixture places rectangles in
 * canvas units, y up from the centre, while taps and screen rectangles use pixels with y down.
 * Clicks come either straight from scene.ui().click or as timed pointer events that take effect as
 * engine.frame runs. Buttons are also bound to component methods by name, both in code and from
 * scene JSON.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/scene_loader.h"
#include "platform/ui.h"

using namespace resort;

namespace {

// Builds one engine, scene and canvas for a test. Positions below assume a screen of 720 by 1280,
// whose centre is (360, 640). The canvas must stay declared after the scene, because makeCanvas
// uses the scene during construction.
struct UiScene : ::testing::Test {
    Engine engine;
    Scene& scene = engine.setScene(std::make_unique<Scene>(engine, "Test"));
    GameObject& canvas = makeCanvas("Canvas", 0);

    GameObject& makeCanvas(const char* name, int order) {
        GameObject& c = scene.createObject(name);
        c.addComponent<Canvas>().sortingOrder = order;
        return c;
    }
    // A rectangle anchored at the canvas centre: `centre` in canvas units from there, y up.
    GameObject& rect(const char* name, GameObject& parent, Vec2 centre, Vec2 size) {
        GameObject& o = scene.createObject(name, &parent.transform());
        auto& r = o.addComponent<UiRect>();
        r.anchoredPosition = centre;
        r.sizeDelta = size;
        return o;
    }
    Button& button(const char* name, GameObject& parent, Vec2 centre, Vec2 size, int* clicks) {
        auto& b = rect(name, parent, centre, size).addComponent<Button>();
        b.onClick = [clicks] { ++*clicks; };
        return b;
    }
    // Only queues the press and the release, 0.05 s or three frames apart; they take effect when
    // the engine is run past those times. The tests keep the events in time order from one tap to
    // the next.
    void tap(Vec2 down, Vec2 up, double at) {
        engine.input().push({at, PointerAction::Down, down});
        engine.input().push({at + 0.05, PointerAction::Up, up});
    }
    // The small margin keeps rounding in the summed frame times from adding a frame when the clock
    // lands a hair below t.
    void runTo(double t) {
        while (engine.time().time + 1e-9 < t) engine.frame(1.0f / 60);
    }
};

}  // namespace

TEST_F(UiScene, FindsLabelsAndImagesByChildPath) {
    int clicks = 0;
    Button& shop = button("shopButton1", canvas, Vec2(0), Vec2(300, 120), &clicks);
    GameObject& priceImage = rect("priceImage", shop.gameObject(), Vec2(0), Vec2(50));
    rect("price", priceImage, Vec2(0), Vec2(50)).addComponent<Label>().text = "100$";
    rect("priceText", shop.gameObject(), Vec2(0), Vec2(50)).addComponent<Label>();
    GameObject& mask = rect("Mask", shop.gameObject(), Vec2(0), Vec2(50));
    rect("Image", mask, Vec2(0), Vec2(50)).addComponent<Image>().color = Color(1, 1, 1, 0.2f);
    shop.gameObject().addComponent<Image>().sprite = "panel";

    ASSERT_NE(childComponent<Label>(shop.gameObject(), "priceImage/price"), nullptr);
    EXPECT_EQ(childComponent<Label>(shop.gameObject(), "priceImage/price")->text, "100$");
    EXPECT_EQ(shop.label("priceText"), shop.gameObject().findChild("priceText")->getComponent<Label>());
    EXPECT_FLOAT_EQ(childComponent<Image>(shop.gameObject(), "Mask/Image")->color.a, 0.2f);
    EXPECT_EQ(shop.image()->sprite, "panel");
    EXPECT_EQ(childComponent<Label>(shop.gameObject(), "Mask/price"), nullptr);
    EXPECT_EQ(childComponent<Label>(shop.gameObject(), "Mask"), nullptr);  // there, but no label
    EXPECT_EQ(shop.label("levelText"), nullptr);
}

TEST_F(UiScene, AnchorsPivotAndCanvasScaleGiveScreenRects) {
    engine.input().setScreenSize(Vec2(1440, 2560));  // twice the reference: scale 2
    GameObject& panel = scene.createObject("panel", &canvas.transform());
    auto& r = panel.addComponent<UiRect>();
    r.setAnchor(Vec2(0.5f, 0.0f));  // bottom centre
    r.pivot = Vec2(0.5f, 0.0f);
    r.anchoredPosition = Vec2(0, 100);
    r.sizeDelta = Vec2(200, 100);
    ScreenRect s = r.screenRect();
    // At scale 2 the panel is 400 by 200 pixels and its bottom edge is 200 above the screen's
    // bottom. Screen y grows downwards, so min is the top: 2560 - 200 - 200.
    EXPECT_EQ(s.min, Vec2(1440 / 2 - 200, 2560 - 400));
    EXPECT_EQ(s.max, Vec2(1440 / 2 + 200, 2560 - 200));

    // Stretched anchors with a margin, and a child placed in the parent's top-right corner.
    r.anchorMin = Vec2(0, 0);
    r.anchorMax = Vec2(1, 0.5f);
    r.sizeDelta = Vec2(-40, 0);
    r.anchoredPosition = Vec2(0);
    // The anchors span the full width and half the height of the 720 by 1280 canvas, and sizeDelta
    // is added to that span: 720 - 40 = 680 and 1280 / 2 + 0 = 640.
    EXPECT_EQ(r.size(), Vec2(680, 640));
    GameObject& corner = scene.createObject("corner", &panel.transform());
    auto& c = corner.addComponent<UiRect>();
    c.setAnchor(Vec2(1, 1));
    c.pivot = Vec2(1, 1);
    c.sizeDelta = Vec2(10, 10);
    s = c.screenRect();
    EXPECT_EQ(s.max.x, 1440.0f - 40.0f);  // 20 canvas units of margin, doubled
    EXPECT_EQ(s.min.y, 1280.0f);          // the panel's top is the screen's middle
    EXPECT_EQ(s.size(), Vec2(20, 20));

    corner.transform().setLocalScale(Vec3(2, 2, 1));  // about its pivot, the top-right corner
    s = c.screenRect();
    EXPECT_EQ(s.max.x, 1440.0f - 40.0f);
    // The right edge stays put and the rectangle grows to the left and down: 10 units * local
    // scale 2 * canvas scale 2 = 40.
    EXPECT_EQ(s.size(), Vec2(40, 40));
}

TEST_F(UiScene, TopmostButtonTakesTheClickAndInteractableGatesIt) {
    int below = 0, above = 0, other = 0;
    Button& under = button("under", canvas, Vec2(0), Vec2(200), &below);
    Button& over = button("over", canvas, Vec2(0), Vec2(100), &above);  // later sibling: on top
    const Vec2 centre(360, 640);

    EXPECT_EQ(scene.ui().hitTest(centre), &over);
    EXPECT_TRUE(scene.ui().click(centre));
    EXPECT_EQ(scene.ui().hitTest(Vec2(360 + 80, 640)), &under);  // outside the small one
    EXPECT_FALSE(scene.ui().click(Vec2(10, 10)));
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);

    over.interactable = false;  // still on top: the press stops there and clicks nothing
    EXPECT_FALSE(scene.ui().click(centre));
    EXPECT_EQ(below, 0);
    EXPECT_EQ(above, 1);

    // A group that lets presses fall through uncovers the button beneath.
    over.gameObject().addComponent<CanvasGroup>().blocksRaycasts = false;
    EXPECT_TRUE(scene.ui().click(centre));
    EXPECT_EQ(below, 1);

    // A non-interactable group above disables the buttons below it.
    under.gameObject().addComponent<CanvasGroup>().interactable = false;
    EXPECT_FALSE(scene.ui().click(centre));
    EXPECT_EQ(below, 1);

    // A higher canvas wins over a later object of a lower one; an inactive one takes nothing.
    GameObject& top = makeCanvas("Top", 5);
    button("popup", top, Vec2(0), Vec2(50), &other);
    EXPECT_TRUE(scene.ui().click(centre));
    EXPECT_EQ(other, 1);
    top.setActive(false);
    // Still not interactable, yet hitTest returns it: hitTest tells which button lies under the
    // point, and interactable decides whether a click fires.
    EXPECT_EQ(scene.ui().hitTest(centre), &under);
}

TEST_F(UiScene, PressesOverButtonsBelongToTheUi) {
    int clicks = 0;
    Button& b = button("close", canvas, Vec2(0, 400), Vec2(200, 100), &clicks);  // screen y 190..290
    const Vec2 on(360, 240);
    const Vec2 off(360, 900);
    bool gameSawDown = false, gameSawUp = false, gameSawHeld = false;
    // Samples the input after each single frame and gathers it with |=, because a down or up seen
    // in one frame could be gone by the next.
    auto watch = [&](double t) {
        while (engine.time().time + 1e-9 < t) {
            engine.frame(1.0f / 60);
            gameSawDown |= engine.input().pointerDown();
            gameSawUp |= engine.input().pointerUp();
            gameSawHeld |= engine.input().pointerHeld();
        }
    };

    tap(on, on, 0.1);  // on the button: a click, and nothing for the game
    watch(0.3);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(gameSawDown || gameSawUp || gameSawHeld);

    tap(on, off, 0.4);  // dragged off before release: no click, still not the game's
    watch(0.6);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(gameSawDown || gameSawUp || gameSawHeld);

    tap(off, on, 0.7);  // starts on the world: the game's, even released over the button
    watch(0.9);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(gameSawDown && gameSawUp);

    gameSawDown = gameSawUp = false;
    b.interactable = false;  // a greyed-out button still keeps the press from the game
    tap(on, on, 1.0);
    watch(1.2);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(gameSawDown || gameSawUp);
    EXPECT_EQ(b.clickCount(), 1);
}

TEST_F(UiScene, AClickMayDestroyItsOwnButton) {
    int clicks = 0;
    Button& b = button("once", canvas, Vec2(0), Vec2(100), &clicks);
    // The handler is stored in the button it destroys. It counts first and destroys last, so it
    // uses none of its captures once the button is gone.
    b.onClick = [this, ref = ObjectRef(b.gameObject()), &clicks] {
        ++clicks;
        scene.destroy(ref);
    };
    tap(Vec2(360, 640), Vec2(360, 640), 0.0);
    runTo(0.2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(scene.ui().hitTest(Vec2(360, 640)), nullptr);
}

namespace {
// Gives buttons bound by name something to call: closed counts how often the method was reached.
// The scene JSON test at the end uses it too, through its registered type name.
struct UiTestPanel : Component {
    RESORT_COMPONENT(UiTestPanel)
    int closed = 0;
    void CloseButton() { ++closed; }
};
// Makes the method reachable through a string made of the class name, a dot and the method name,
// the form that b.action takes below.
RESORT_BUTTON_ACTION(UiTestPanel, CloseButton);
RESORT_REGISTER_COMPONENT(UiTestPanel);
}  // namespace

TEST_F(UiScene, SceneButtonsNameTheirHandlers) {
    int clicks = 0;
    Button& b = button("exit", canvas, Vec2(0), Vec2(100), &clicks);
    GameObject& panelObject = scene.createObject("UpgradePanel", &canvas.transform());
    UiTestPanel& panel = panelObject.addComponent<UiTestPanel>();
    b.target = ObjectRef(panelObject);
    b.action = "UiTestPanel.CloseButton";
    EXPECT_TRUE(b.click());
    EXPECT_EQ(panel.closed, 1);
    EXPECT_EQ(clicks, 1);  // the code's handler runs too
    scene.destroy(panelObject);
    EXPECT_TRUE(b.click());  // a vanished target is reported, not followed
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiScene, FillAmountAndAlpha) {
    GameObject& o = rect("bar", canvas, Vec2(0), Vec2(10));
    Image& img = o.addComponent<Image>();
    img.setFillAmount(1.5f);
    EXPECT_EQ(img.fillAmount(), 1.0f);
    img.setFillAmount(-0.5f);
    EXPECT_EQ(img.fillAmount(), 0.0f);
    // NaN fails ordered comparisons, so a clamp made of plain comparisons could hand it through;
    // the stored amount must still be a usable number.
    img.setFillAmount(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(img.fillAmount(), 0.0f);
    img.setFillAmount(0.25f);
    EXPECT_EQ(img.fillAmount(), 0.25f);

    canvas.addComponent<CanvasGroup>().alpha = 0.5f;
    o.addComponent<CanvasGroup>().alpha = 0.5f;
    EXPECT_FLOAT_EQ(effectiveAlpha(o), 0.25f);
}

TEST(UiSceneFile, ButtonsLabelsAndHandlersLoadFromTheScene) {
    Engine engine;
    Scene& scene = engine.setScene(loadSceneFromString(engine, R"({
      "objects": [
        { "name": "Canvas", "components": [ { "type": "Canvas", "sortingOrder": 2 } ],
          "children": [
            { "name": "UpgradePanel", "components": [ { "type": "UiTestPanel" },
                { "type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] } ],
              "children": [
                { "name": "exitButton",
                  "components": [ { "type": "UiRect", "anchoredPosition": [0, 0], "sizeDelta": [100, 100] },
                                  { "type": "Image", "sprite": "close", "color": "#FFFFFF80", "fillAmount": 3 },
                                  { "type": "Button", "target": "Canvas/UpgradePanel", "action": "UiTestPanel.CloseButton" } ],
                  "children": [ { "name": "priceText",
                                  "components": [ { "type": "Label", "text": "$150", "fontSize": 30 } ] } ] } ] } ] }
      ]
    })",
                                                       "ui.json"));
    GameObject* panel = scene.find("Canvas/UpgradePanel");
    ASSERT_NE(panel, nullptr);
    Button* exit = childComponent<Button>(*panel, "exitButton");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->label("priceText")->text, "$150");
    // The last two hex digits of the colour are alpha: 80 is 128 of 255. The fillAmount of 3 in
    // the JSON is limited just as in the setter and ends at 1.
    EXPECT_FLOAT_EQ(exit->image()->color.a, 128.0f / 255.0f);
    EXPECT_EQ(exit->image()->fillAmount(), 1.0f);
    // The panel is stretched over the whole canvas and the button has no offset, so it sits on the
    // screen centre, and the click reaches CloseButton by way of target and action.
    EXPECT_TRUE(scene.ui().click(Vec2(360, 640)));
    EXPECT_EQ(panel->getComponent<UiTestPanel>()->closed, 1);
}
