/*
 * Races eight threads to one initialisation guard and checks that a single thread builds the value
 * while the others wait for it. The winner must call the end function, which releases the waiters.
 */
#include "engine/core/static_init.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(StaticInitGuardTest, ExactlyOneThreadBuildsAndTheOthersSeeItBuilt) {
    uint8_t guard = 0;
    std::atomic<int> builders{0};
    int value = 0;  // plain on purpose: the guard must order the write before every read
    std::atomic<int> sawUnbuilt{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            if (StaticInitGuardBegin(&guard)) {
                builders.fetch_add(1);
                // Holds the build open so the other threads arrive while it is unfinished.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                value = 42;
                StaticInitGuardEnd(&guard);
            }
            if (value != 42) sawUnbuilt.fetch_add(1);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(builders.load(), 1);
    EXPECT_EQ(sawUnbuilt.load(), 0);
    // Once built, the guard answers false at once to later callers.
    EXPECT_FALSE(StaticInitGuardBegin(&guard));
}

}  // namespace
