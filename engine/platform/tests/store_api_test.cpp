/*
 * Uses the store as a game would: register callbacks, start the store, cause an event or ask for a
 * ticket, wait for delivery and unregister. Callbacks run on the store's dispatch thread, so the
 * tests call WaitForCallbacks before they read results, and the counters are atomic. StoreStandIn
 * arranges failures, tickets and events, and its Reset surrounds each test. Callback objects live
 * on the test's stack and must be unregistered before they go out of scope.
 */
#include "engine/platform/store_api.h"

#include <gtest/gtest.h>

#include <chrono>

#include <atomic>

#include "engine/core/log.h"
#include "engine/core/test_time_limit.h"
#include "engine/jobs/threads.h"
#include "engine/platform/store.h"

namespace {

// Counts deliveries and keeps the last overlay state, where -1 means that none has arrived. The
// payload comes untyped, so its size decides whether it is read as OverlayActivated.
struct CountingCallback : StoreCallback {
    void Run(const void* payload, uint32_t size) override {
        if (size == sizeof(OverlayActivated))
            lastActive = static_cast<const OverlayActivated*>(payload)->active;
        // Raised after `lastActive` is stored, so a thread that sees the new count also sees the
        // state that came with it.
        runs.fetch_add(1);
    }
    std::atomic<int32_t> runs{0};
    std::atomic<int32_t> lastActive{-1};
};

class StoreApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store joins its threads: a join that never returns fails the test within this.
        LimitCurrentTestTime(std::chrono::seconds(30));
        SetLogQuiet(true);
        StoreStandIn::Reset();
        // A directory that is not expected to exist keeps the tests away from the user's own saved
        // statistics.
        setenv("XDG_DATA_HOME", "/nonexistent-store-api-test", 1);
    }
    void TearDown() override { StoreStandIn::Reset(); }
};

TEST_F(StoreApiTest, CallbacksReachOnlyRegisteredObjectsOfTheirId) {
    CountingCallback overlay;
    CountingCallback ticket;
    StoreApi::RegisterCallback(&overlay, kOverlayActivatedCallbackId);
    StoreApi::RegisterCallback(&ticket, kAuthTicketResponseCallbackId);
    EXPECT_EQ(overlay.flags & StoreCallback::kRegistered, StoreCallback::kRegistered);
    EXPECT_FALSE(StoreStandIn::PostOverlayActivated(true));  // nothing is delivered before Init

    ASSERT_TRUE(StoreApi::Init());
    EXPECT_TRUE(StoreStandIn::PostOverlayActivated(true));
    StoreApi::WaitForCallbacks();
    EXPECT_EQ(overlay.runs.load(), 1);
    EXPECT_EQ(overlay.lastActive.load(), 1);
    EXPECT_EQ(ticket.runs.load(), 0);

    StoreApi::UnregisterCallback(&overlay);
    EXPECT_EQ(overlay.flags & StoreCallback::kRegistered, 0);
    StoreStandIn::PostOverlayActivated(false);
    // Waiting gives a wrongly delivered event time to arrive, without which the unchanged count
    // would prove nothing.
    StoreApi::WaitForCallbacks();
    EXPECT_EQ(overlay.runs.load(), 1);
    StoreApi::UnregisterCallback(&ticket);
}

TEST_F(StoreApiTest, RefusedStartLeavesEveryInterfaceMissing) {
    StoreStandIn::SetInitFails(true);
    EXPECT_FALSE(StoreApi::Init());
    EXPECT_FALSE(StoreApi::IsRunning());
    EXPECT_EQ(StoreApi::User(), nullptr);
    EXPECT_EQ(StoreApi::Utils(), nullptr);
    EXPECT_EQ(StoreApi::UserStats(), nullptr);
}

// With no thread for its callbacks the store does not start, and says why in one line.
TEST_F(StoreApiTest, WithoutAThreadForItsCallbacksTheStoreDoesNotStart) {
    ScopedLogCapture log;
    SetThreadLimitForTests(0);
    const bool started = StoreApi::Init();
    // The limit is lifted before the first check, so the later start in this test can get its
    // thread.
    SetThreadLimitForTests(-1);
    EXPECT_FALSE(started);
    EXPECT_FALSE(StoreApi::IsRunning());
    EXPECT_TRUE(log.Contains("store platform: cannot start: no thread to deliver its callbacks"));
    EXPECT_TRUE(StoreApi::Init()) << "a later start with threads to spare works";
    StoreApi::Shutdown();
}

TEST_F(StoreApiTest, TicketIsCutToTheCallersCapacityAndAnsweredOnTheDispatchThread) {
    CountingCallback response;
    StoreApi::RegisterCallback(&response, kAuthTicketResponseCallbackId);
    ASSERT_TRUE(StoreApi::Init());
    StoreStandIn::SetAuthTicket(64, true);
    uint8_t buffer[16] = {};
    // Starts at 99 to show that the call writes it. A 64 byte ticket meets a 16 byte buffer, so
    // the length becomes 16 and the handle is still non-zero.
    uint32_t length = 99;
    EXPECT_NE(StoreApi::User()->GetAuthSessionTicket(buffer, sizeof(buffer), &length, nullptr), 0u);
    EXPECT_EQ(length, 16u);
    StoreApi::WaitForCallbacks();
    EXPECT_EQ(response.runs.load(), 1);

    StoreStandIn::SetAuthTicket(64, false);
    EXPECT_EQ(StoreApi::User()->GetAuthSessionTicket(buffer, sizeof(buffer), &length, nullptr), 0u);
    StoreApi::WaitForCallbacks();
    EXPECT_EQ(response.runs.load(), 1);  // no handle, no answer
    StoreApi::UnregisterCallback(&response);
}

}  // namespace
