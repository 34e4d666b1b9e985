/*
 * Follows messages of several levels through the level filter to the two places they can land, the
 * in-memory capture and the log file, then reads the file back to compare.
 */
#include "platform/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_dir.h"

namespace log = resort::log;

TEST(Log, LevelsFilterAndReachSinkAndFile) {
    const resort::test::TempDir dir("log");
    const std::string path = dir.file("game.log");
    {
        // The inner scope matters: the level changed below is restored when the capture is
        // destroyed, which the check after the block relies on.
        log::Capture capture;
        ASSERT_TRUE(log::toFile(path));
        log::debug("d1");
        log::setLevel(log::Level::warn);
        log::info("hidden");
        log::warn("w1");
        log::error("e1");
        ASSERT_TRUE(log::toFile(""));
        log::error("not in the file");
        // The four are d1, w1, e1 and the last error: ending the file output does not stop the
        // capture from receiving messages.
        ASSERT_EQ(capture.lines().size(), 4u);
        EXPECT_EQ(capture.lines()[0], std::make_pair(log::Level::debug, std::string("d1")));
        EXPECT_EQ(capture.lines()[1].first, log::Level::warn);
        EXPECT_EQ(capture.lines()[2].first, log::Level::error);
        EXPECT_EQ(capture.count("hidden"), 0);
    }
    EXPECT_EQ(log::level(), log::Level::info);  // the capture put the level back

    std::ifstream in(path);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("[debug] d1"), std::string::npos);
    EXPECT_NE(text.find("[warning] w1"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_EQ(text.find("not in the file"), std::string::npos);
    // A path under a plain file cannot be made into a log file.
    EXPECT_FALSE(log::toFile(path + "/under-a-file.log"));
}
