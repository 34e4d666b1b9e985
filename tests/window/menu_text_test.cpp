// Menu texts fit their boxes at every value the game can reach: the painter shrinks a line that is too
// wide down to 60 % of its size, never further, so the widest texts must fit at that size.
#include <gtest/gtest.h>
#include <stb/stb_truetype.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "menus/menus_harness.h"

namespace resort {
namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kSmallest = 0.6f;

class Font {
  public:
    Font() {
        std::ifstream in(kFont, std::ios::binary);
        data_.assign(std::istreambuf_iterator<char>(in), {});
        ok_ = !data_.empty() && stbtt_InitFont(&info_, data_.data(), 0) != 0;
    }
    bool ok() const { return ok_; }
    float width(const std::string& text, float pixels) const {
        const float scale = stbtt_ScaleForPixelHeight(&info_, pixels);
        float w = 0.0f;
        for (const char c : text) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&info_, c, &advance, &bearing);
            w += static_cast<float>(advance) * scale;
        }
        return w;
    }

  private:
    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
    bool ok_ = false;
};

// Every label under the menus: its text at the smallest size fits its box, and the box lies inside the
// button it belongs to.
void expectTextsFit(test::MenusGame& g, const Font& font, const std::string& when) {
    std::vector<Label*> labels;
    g.object("Menus").getComponentsInChildren(labels, true);
    for (const Label* l : labels) {
        const GameObject& o = l->gameObject();
        const ScreenRect box = screenRectOf(o);
        const float pixels = l->fontSize;  // the fixture's canvas is 720 units wide on a 720-pixel screen
        EXPECT_LE(font.width(l->text, pixels) * kSmallest, box.size().x + 0.5f)
            << when << ": \"" << l->text << "\" in " << o.name();
        for (const Transform* up = o.transform().parent(); up; up = up->parent())
            if (up->gameObject().getComponent<Button>()) {
                const ScreenRect b = screenRectOf(up->gameObject());
                EXPECT_TRUE(b.contains(box.min) && b.contains(box.max))
                    << when << ": " << o.name() << " leaves " << up->gameObject().name();
                break;
            }
    }
}

TEST(MenuTexts, FitAtTheLargestPricesLevelsAndWaits) {
    const Font font;
    if (!font.ok()) GTEST_SKIP() << "no font at " << kFont;
    test::MenusGame g;
    g.start(1.0e12f);
    for (GameObject* panel :
         {&g.object("Menus/UpgradePanel"), &g.object("Menus/ShopPanel"), &g.object("Menus/WheelPanel")})
        panel->getComponent<UiRect>()->anchoredPosition.y = -300.0f;
    g.object("Menus/RewardPanel").setActive(true);

    Upgrade& u = g.upgrade();
    // The widest price each line shows before it ends at "MAX", and levels far beyond any real play.
    u.yourCapacityPrice = 2'147'483'550;
    u.yourSpeedPrice = 1'195'742'250;
    u.helperAddPrice = 1000;
    u.helperCapacityPrice = 2'097'152'000;
    u.helperSpeedPrice = 2'097'152'000;
    u.yourCapacityLevel = u.yourSpeedLevel = u.helperCapacityLevel = u.helperSpeedLevel = 21'474'837;
    u.ControlButton();
    expectTextsFit(g, font, "largest prices");

    for (int bought = 0; bought <= 9; ++bought) {
        g.prefs().setInt("ShopSecim1", bought);
        g.prefs().setInt("ShopSecim3", bought);
        g.shop().ShopSetup();
        expectTextsFit(g, font, "power-ups bought " + std::to_string(bought));
    }

    g.prefs().setString("sysString", toBinaryText(localFromUtc(ticksFromCivil(2024, 1, 1))));
    g.bonus().clock = [] { return localFromUtc(ticksFromCivil(2024, 1, 1) + kCalendarTicksPerSecond); };
    g.bonus().OpenButton();
    expectTextsFit(g, font, "next spin");
}

}  // namespace
}  // namespace resort
