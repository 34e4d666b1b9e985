/*
 * Sends guests from a PoolGuests component to a hand-built slide and checks how many have set off
 * at each moment. The fixture stores the pool level before loading the scene, then links a slide
 * table to the guest component. The test then changes the slide's bought flag or the stored level,
 * advances game time and reads the running total.
 */
#include "menus/pool_guests.h"

#include <gtest/gtest.h>

#include "core/store_keys.h"
#include "menus/menus_harness.h"
#include "stations/table.h"

namespace resort {
namespace {

using test::MenusGame;

struct PoolGame : MenusGame {
    Table* slide = nullptr;
    PoolGuests* guests = nullptr;
    void startWithSlide(int levels) {
        prefs().setInt(storekeys::ShopSecim3, levels);
        load("menus");
        GameObject& station = scene().createObject("WaterSlide");
        GameObject& point = scene().createObject("WayPoint", &station.transform());
        slide = &station.addComponent<Table>();
        slide->tip = 4;
        slide->wayPoint = point;
        guests = &scene().createObject("Pool").addComponent<PoolGuests>();
        guests->slide = slide;
        run(0.2f);
    }
};

TEST(PoolGuests, EachPoolLevelSendsOneGuestOnceTheSlideIsOpen) {
    PoolGame g;
    g.startWithSlide(2);
    g.run(3.0f);
    EXPECT_EQ(g.guests->sent(), 0) << "the slide is not bought yet";

    g.slide->isBuy = true;
    g.frames(1);
    EXPECT_EQ(g.guests->sent(), 1);
    EXPECT_EQ(g.gm().cNum, 1);
    g.run(0.5f);
    EXPECT_EQ(g.guests->sent(), 1) << "guests set off a second apart";
    // 0.5 s and 0.6 s add up to 1.1 s, just past the one-second gap.
    g.run(0.6f);
    EXPECT_EQ(g.guests->sent(), 2);

    // A level bought in play brings its guest too; the store's count never sends more than four.
    g.prefs().setInt(storekeys::ShopSecim3, 50);
    g.run(10.0f);
    EXPECT_EQ(g.guests->sent(), 4);
    EXPECT_EQ(g.gm().cNum, 4);
}

}  // namespace
}  // namespace resort
