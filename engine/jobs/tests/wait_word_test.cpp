#include "engine/jobs/wait_word.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/jobs/tests/bounded_wait.h"

namespace {

using namespace std::chrono_literals;

// The setter comes before the waiter sleeps, or well after, when the waiter sleeps in the kernel
// and only the set's wake-up brings it back.
TEST(WaitWord, ASleeperGoesOnWithTheValueSetWhetherTheSetCameBeforeOrAfterItSlept) {
    struct Case {
        std::chrono::milliseconds setAfter;
        uint32_t value;
    };
    for (const Case& c : {Case{0ms, WaitWord::kFirstSetValue}, Case{30ms, WaitWord::kFirstSetValue + 7}}) {
        WaitWord word;
        EXPECT_EQ(word.Value(), 0u);
        if (c.setAfter == 0ms) word.Set(c.value);
        std::thread setter([&] {
            if (c.setAfter == 0ms) return;
            std::this_thread::sleep_for(c.setAfter);
            word.Set(c.value);
        });
        uint32_t seen = 0;
        FinishesWithin(10s, [&] { seen = word.SleepUntilSet(); });
        setter.join();
        EXPECT_EQ(seen, c.value);
        EXPECT_EQ(word.Value(), c.value);
    }
}

}  // namespace
