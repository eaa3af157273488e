#pragma once

// Runs a piece of a test on its own thread and fails the test when it has not finished
// in time: a deadlock then reads as a failure instead of a hung test binary.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

inline bool FinishesWithin(std::chrono::milliseconds limit, std::function<void()> body) {
    std::packaged_task<void()> task(std::move(body));
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready) {
        // The body is stuck for good; nothing can join it, so end the binary loudly.
        std::fprintf(stderr, "test body did not finish in time (deadlock)\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    runner.join();
    done.get();
    return true;
}
