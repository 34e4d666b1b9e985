// The menus in the resort itself: the upgrade desk and the bonus spot open their panels, which close
// again by a tap; the power-up button opens the shop.
#include <gtest/gtest.h>

#include "core/store_keys.h"
#include "menus/menus_harness.h"
#include "menus/pool_guests.h"

namespace resort {
namespace {

struct Resort : test::MenusGame {
    explicit Resort(float balance) {
        prefs().setFloat(storekeys::TotalMoney, balance);
        engine().loadSceneNow("Scene2");
        run(0.3f);
    }
    // Stands the hero a step beside a spot, then walks it in and lifts the finger.
    void walkOnto(const std::string& spot) {
        const Vec3 at = object(spot).transform().position();
        place("Hero", at + Vec3(-1.5f, 0.05f, 0.0f));
        frames(2);
        press(Vec2(360, 640));
        drag(Vec2(460, 640));
        run(1.5f / hero().speed);
        release();
        frames(3);
    }
};

TEST(ResortMenus, TheUpgradeDeskAndTheBonusSpotOpenTheirPanels) {
    Resort g(1000.0f);
    g.walkOnto("UpgradeDesk/UpgradeZone");
    ASSERT_TRUE(g.upgrade().IsOpen());
    EXPECT_FALSE(g.hero().isMove);
    EXPECT_EQ(g.priority("MenuCameras/UpgradeCam"), 100);
    g.run(0.3f);
    const int capacity = g.hero().maxStackNumber;
    g.tap("Menus/UpgradePanel/Capacity");
    EXPECT_EQ(g.hero().maxStackNumber, capacity + 10);
    EXPECT_FLOAT_EQ(g.gm().MoneyAmount(), 850.0f);
    g.tap("Menus/UpgradePanel/Close");
    EXPECT_FALSE(g.upgrade().IsOpen());
    EXPECT_TRUE(g.hero().isMove);

    g.walkOnto("WheelOfFortune/BonusZone");
    ASSERT_TRUE(g.bonus().IsOpen());
    EXPECT_EQ(g.priority("MenuCameras/WheelCam"), 100);
    g.run(0.3f);
    g.tap("Menus/WheelPanel/Close");
    EXPECT_FALSE(g.bonus().IsOpen());

    g.tap("Menus/ShopOpen");
    EXPECT_TRUE(g.shop().IsOpen());
    EXPECT_EQ(g.text("Menus/ShopPanel/WaterGun/title"), "Level 2 Water Gun");
}

}  // namespace
}  // namespace resort

namespace resort {
namespace {

TEST(ResortMenus, PoolLevelsBringGuestsToTheWaterSlideAfterARestart) {
    for (const int levels : {0, 2}) {
        test::GameHarness g;
        g.prefs().setInt("WaterSlide", 1);
        g.prefs().setInt(storekeys::ShopSecim3, levels);
        g.engine().loadSceneNow("Scene2");
        g.run(8.0f);
        const PoolGuests& guests = g.get<PoolGuests>("PoolGuests");
        EXPECT_EQ(guests.sent(), levels);
    }
}

}  // namespace
}  // namespace resort
