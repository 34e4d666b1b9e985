// Test support: runs a check in a child process, clear of the driver's allocations in the sanitizer
// build's leak check; the child prints what failed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace resort::test {

inline void expectPassesInChild(std::string (*check)()) {
    EXPECT_EXIT(
        {
            const std::string failures = check();
            std::fputs(failures.c_str(), stderr);
            std::fflush(stderr);
            _exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace resort::test
