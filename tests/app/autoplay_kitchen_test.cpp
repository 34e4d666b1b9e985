// The autoplay bot in a kitchen: through the pointer alone it gathers ingredients, drops them on the
// stacks, fetches the sushi made from them and serves it to seated customers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/state_dump.h"
#include "stations/kitchen/kitchen_area.h"
#include "stations/kitchen/sushi_spawn.h"
#include "support/game_harness.h"

namespace resort {
namespace {

TEST(AutoplayKitchen, GathersDropsFetchesAndServesSushi) {
    test::GameHarness game;
    game.load("kitchen_chain");
    game.object("Assistant1").setActive(false);  // the bot alone carries the sushi
    Autoplay bot(game.engine());
    bool gathered = false, dropped = false, fetched = false;
    // 10800 frames, three minutes of play at 60 frames a second.
    for (int i = 0; i < 60 * 180; ++i) {
        bot.step();
        game.engine().frame(test::GameHarness::kFrame);
        // The bot shows only its current task, so each flag is latched after every frame and stays
        // set once the task has been seen.
        gathered |= bot.task() == Autoplay::Task::gatherIngredients;
        dropped |= bot.task() == Autoplay::Task::dropIngredients;
        fetched |= bot.task() == Autoplay::Task::fetchSushi;
    }
    EXPECT_TRUE(gathered);
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(fetched);
    // A piece of sushi takes one ingredient of each of the three kinds, so six drops match the two
    // pieces expected below.
    EXPECT_GE(bot.tally().ingredientsDropped, 6);
    EXPECT_GE(bot.tally().sushiServed, 1);
    EXPECT_GE(game.get<SushiSpawn>("SushiMaker").made(), 2);
}

TEST(KitchenDump, TheStateDumpCountsWhatTheKitchenMadeAndWhatEachAssistantServed) {
    test::GameHarness game;
    game.load("kitchen_chain");
    KitchenArea& kitchen = game.get<KitchenArea>("Kitchen");
    // Kinds are numbered from 1. Each item is parented to its stack's object and also pushed on
    // the stack's list, giving every stack exactly one ingredient.
    for (int kind = 1; kind <= 3; ++kind) {
        GameObject& item = game.scene().createObject("I", &kitchen.StackObject(kind)->transform());
        kitchen.StackList(kind)->push(item);
    }
    game.run(6.0f);
    const std::string path = (std::filesystem::temp_directory_path() / "kitchen_dump_test.json").string();
    writeStateDump(game.engine(), path);
    std::ifstream in(path);
    const nlohmann::json dump = nlohmann::json::parse(in);
    // The dump is already parsed into memory, so the file can go before the checks, and a failed
    // check leaves nothing behind.
    std::filesystem::remove(path);
    EXPECT_EQ(dump["kitchen"]["sushiMade"], 1);
    EXPECT_EQ(dump["kitchen"]["ingredientsMade"], 3);
    // Each stack held one ingredient and the single piece of sushi used one of each: 1 - 1 = 0.
    EXPECT_EQ(dump["kitchen"]["stacks"], nlohmann::json::array({0, 0, 0}));
    // An assertion rather than an expectation, because indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(dump["assistants"].size(), 2u);
    EXPECT_EQ(dump["assistants"][0]["name"], "Assistant1");
    EXPECT_EQ(dump["assistants"][0]["active"], true);
    EXPECT_EQ(dump["assistants"][0]["served"], 0);
    // Inactive assistants are listed too, so the size of two does not mean that two are at work.
    EXPECT_EQ(dump["assistants"][1]["active"], false);
}

}  // namespace
}  // namespace resort
