// Linked into every test binary: a test still running after its time limit (most likely a
// deadlock) ends the binary as a failure that names it, well before the test runner's own
// timeout would stop it with no word of which test hung.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/test_time_limit.h"

namespace {

constexpr std::chrono::seconds kTestTimeLimit{240};

class TestWatchdog : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        watcher_ = std::thread([this] { Watch(); });
    }

    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard<std::mutex> hold(mutex_);
        name_ = std::string(test.test_suite_name()) + "." + test.name();
        deadline_ = std::chrono::steady_clock::now() + kTestTimeLimit;
        limit_ = kTestTimeLimit;
        armed_ = true;
        changed_.notify_one();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> hold(mutex_);
        armed_ = false;
        changed_.notify_one();
    }

    void Shorten(std::chrono::seconds limit) {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!armed_) return;
        deadline_ = std::min(deadline_, std::chrono::steady_clock::now() + limit);
        limit_ = limit;
        changed_.notify_one();
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            ending_ = true;
            changed_.notify_one();
        }
        if (watcher_.joinable()) watcher_.join();
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> hold(mutex_);
        while (!ending_) {
            if (!armed_) {
                changed_.wait(hold);
                continue;
            }
            if (changed_.wait_until(hold, deadline_) != std::cv_status::timeout || !armed_) continue;
            if (std::chrono::steady_clock::now() < deadline_) continue;
            std::fprintf(stderr, "%s did not finish within %lld s (a hang): failed\n", name_.c_str(),
                         static_cast<long long>(limit_.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
    }

    std::thread watcher_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string name_;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::seconds limit_ = kTestTimeLimit;
    bool armed_ = false;
    bool ending_ = false;
};

TestWatchdog* g_watchdog = nullptr;

void ShortenRunningTest(std::chrono::seconds limit) {
    if (g_watchdog != nullptr) g_watchdog->Shorten(limit);
}

// Registered before main runs; the test framework owns and deletes the listener.
const bool g_watchdogRegistered = [] {
    g_watchdog = new TestWatchdog;
    ::testing::UnitTest::GetInstance()->listeners().Append(g_watchdog);
    SetTestTimeLimitHook(&ShortenRunningTest);
    return true;
}();

}  // namespace
