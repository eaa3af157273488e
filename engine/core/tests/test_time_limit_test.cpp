#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/test_time_limit.h"

// Run on its own by the test TestTimeLimit.AHangFailsWithinItsLimit: the watchdog every test
// binary links must end this hang as a failure that names it, well inside the runner's timeout.
TEST(TestTimeLimit, DISABLED_AHangPastItsLimit) {
    LimitCurrentTestTime(std::chrono::seconds(1));
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
