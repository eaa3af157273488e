/*
 * Runs a SteamPlatform layer under the store service and checks what comes out. The fixture
 * installs the layer as the platform object of a StorePlatform registered as service 31; a test
 * scripts the store's answers through StoreStandIn, then starts or updates the service. Answers
 * arrive on other threads (callback dispatch, ticket worker, server-time thread), so tests drain
 * the callbacks or poll the layer's atomics before they assert. The scripted answers, service
 * registration, tick source and environment are shared by the whole process, hence the resets
 * around each test.
 */
#include "platform/steam/steam_platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/test_time_limit.h"
#include "engine/core/time.h"
#include "engine/platform/os.h"
#include "engine/platform/store.h"
#include "options/frame_state.h"
#include "options/session_state.h"

namespace {

constexpr uint64_t kSecond = 1000000000ull;  // engine ticks

// Polls every millisecond for up to five seconds and returns false on timeout, so the caller's
// assertion reports the failure. A condition that already holds returns at once, without sleeping.
bool WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Service 31 driving a layer of the test's own, with the store's statistics in a temporary
// data directory.
class SteamPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store joins its threads: a join that never returns fails the test within this.
        LimitCurrentTestTime(std::chrono::seconds(30));
        SetLogQuiet(true);
        StoreStandIn::Reset();
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/steam-platform-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataHome_ = pattern;
        setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
        store_ = StorePlatform::Construct(storeBlock_);
        StorePlatform::SetStartRecord(store_, StoreStartRecord{4242, {}});
        StorePlatform::SetPlatformObject(store_, &layer_);
        ServiceLocator::Register(kStoreServiceId, store_, sizeof(StorePlatform));
    }

    // Shutdown comes first, while the service is still registered and the layer alive, because the
    // threads it joins use both. Some tests have already shut the store down themselves, so a
    // second call has to be harmless.
    void TearDown() override {
        StorePlatform::Shutdown(store_);
        ServiceLocator::Register(kStoreServiceId, nullptr, 0);
        SetManualTicks(false);
        StoreStandIn::Reset();
        unsetenv("GAME_STORE_PLATFORM_OVERRIDE");
        std::filesystem::remove_all(dataHome_);
    }

    void StartStore() { StorePlatform::Start(store_, false, 0, nullptr); }

    // One update step, then everything it set off: the store's answer and the worker.
    void UpdateAndSettle() {
        // The order matters: the update requests the ticket, the drained callback may start the
        // worker, and only the worker's result moves the state on from pending. Draining the
        // callbacks alone would leave the submission still running.
        StorePlatform::Update(store_);
        StoreApi::WaitForCallbacks();
        ASSERT_TRUE(WaitFor([&] { return layer_.ticketState.load() != PlatformBase::kTicketPending; }));
    }

    std::string dataHome_;
    // Raw aligned storage, since Construct builds the object in place.
    alignas(StorePlatform) unsigned char storeBlock_[sizeof(StorePlatform)];
    StorePlatform* store_ = nullptr;
    // GoogleTest makes a new fixture object for each test, so the ticket attempts and thread
    // counts start from zero.
    SteamPlatform layer_;
};

TEST_F(SteamPlatformTest, FailedInitialisationLeavesTheLayerInert) {
    StoreStandIn::SetInitFails(true);
    // The services core outlives a single test, so the count is compared with its value from
    // before the start.
    const uint64_t steps = GetPlatformServicesCore()->StepCount();
    StartStore();
    EXPECT_EQ(StorePlatform::GetState(store_), kStoreStateUnavailable);
    EXPECT_EQ(layer_.initialised, 0);
    EXPECT_FALSE(layer_.Start());
    EXPECT_FALSE(layer_.IsServerTimeThreadRunning());
    // With a mode set, mode 0 can't be the reason why no ticket is asked for below.
    layer_.SetAuthTicketMode(true);
    StorePlatform::Update(store_);
    EXPECT_EQ(layer_.ticketState.load(), PlatformBase::kTicketNone);
    EXPECT_EQ(GetPlatformServicesCore()->StepCount(), steps);
}

TEST_F(SteamPlatformTest, InitialisationHandsTheEngineTheTableAndReadsTheUser) {
    StoreStandIn::SetUser(42, "Ada");
    StoreStandIn::SetLanguage("french");
    setenv("GAME_STORE_PLATFORM_OVERRIDE", "1", 1);
    const int32_t releases = StoreApi::ReleaseCallCount();
    StartStore();
    ASSERT_EQ(StorePlatform::GetState(store_), kStoreStateActive);
    EXPECT_EQ(StoreApi::ReleaseCallCount() - releases, 2) << "initialisation and start each give it back";
    const PlatformInterfaceTable* table = GetPlatformInterfaceTable();
    // Slots are numbered from 1 and the array from 0, hence the subtraction; entries[12] below is
    // therefore the unused slot 13.
    EXPECT_EQ(table->entries[kRegisterCallbackSlot - 1],
              reinterpret_cast<PlatformTableEntry>(&StoreApi::RegisterCallback));
    EXPECT_EQ(table->entries[kUnregisterCallbackSlot - 1],
              reinterpret_cast<PlatformTableEntry>(&StoreApi::UnregisterCallback));
    EXPECT_EQ(table->entries[12], nullptr);
    EXPECT_EQ(layer_.languageId, 2);
    // The override variable set above shows in the second flag only.
    EXPECT_EQ(layer_.platformFlag, 0);
    EXPECT_EQ(layer_.platformOrOverrideFlag, 1);
    // 4242 comes from the start record given in SetUp.
    EXPECT_EQ(layer_.gameId, 4242u);
    EXPECT_STREQ(layer_.displayName, "Ada");
    EXPECT_STREQ(layer_.userIdText, "42");
    EXPECT_TRUE(layer_.IsUserIdValid());
    EXPECT_TRUE(layer_.IsLoggedOn());
    EXPECT_NE(StoreApi::Utils()->WarningMessageHook(), nullptr);
    EXPECT_EQ(layer_.QueryFurtherInterface(), 0);
    EXPECT_TRUE(GetPlatformServicesCore()->IsStarted());

    StorePlatform::Shutdown(store_);
    EXPECT_FALSE(StoreApi::IsRunning());
    EXPECT_FALSE(GetPlatformServicesCore()->IsStarted());
}

TEST_F(SteamPlatformTest, StartingTwiceMakesOneServerTimeThreadWhichShutdownJoins) {
    StartStore();
    ASSERT_TRUE(layer_.IsServerTimeThreadRunning());
    // A repeated Start succeeds and counts as a step, but must reuse the running thread: two
    // steps, one thread.
    EXPECT_TRUE(layer_.Start());
    EXPECT_EQ(layer_.ServerTimeThreadsStarted(), 1);
    EXPECT_EQ(layer_.StartSteps(), 2);

    StorePlatform::Shutdown(store_);
    EXPECT_FALSE(layer_.IsServerTimeThreadRunning());
    EXPECT_EQ(layer_.threadHandle.impl, nullptr);
    EXPECT_EQ(ActiveThreadBodyCount(), 0);
}

TEST_F(SteamPlatformTest, ServerTimeIsReadAtStartThenOnlyAfterTheRefreshIntervalAndOnlyGrows) {
    constexpr uint64_t kStart = 1000 * kSecond;
    // Manual ticks are switched on before the start so that the first stamp comes from them. They
    // begin at 1000 seconds because the wait below takes a stamp of 0 as not yet written.
    SetManualTicks(true, kStart);
    StoreStandIn::SetServerTime(4000000000u);  // past 2096: beyond a float's whole seconds
    StartStore();
    // The stamp is written after the time: wait for both, not read between the two stores.
    ASSERT_TRUE(WaitFor(
        [&] { return layer_.serverTime.load() == 4000000000u && layer_.serverTimeStamp.load() != 0; }));
    const GameTime stamp = layer_.serverTimeStamp.load();
    EXPECT_EQ(stamp, FrameState::PlatformTime());

    // Exactly the interval is not more than it: no read.
    StoreStandIn::SetServerTime(4000000500u);
    AdvanceManualTicks(SteamPlatform::kServerTimeRefreshUnits * kSecond);
    // The thread's sleep is 2 ms, so 20 ms gives it several rounds in which a read made too early
    // would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(layer_.serverTime.load(), 4000000000u);
    EXPECT_EQ(layer_.GetServerTime(), 4000000000 + SteamPlatform::kServerTimeRefreshUnits);

    // A single tick past the interval is enough to make the next read due.
    AdvanceManualTicks(1);
    ASSERT_TRUE(WaitFor(
        [&] { return layer_.serverTime.load() == 4000000500u && layer_.serverTimeStamp.load() != stamp; }));
    const GameTime newStamp = layer_.serverTimeStamp.load();

    // An equal or earlier store time is never taken, and keeps the stamp.
    AdvanceManualTicks(kSecond);
    for (uint32_t answer : {4000000500u, 4000000100u}) {
        StoreStandIn::SetServerTime(answer);
        // Forcing skips the wait for the interval, not the rule that the time only grows.
        layer_.RefreshServerTime(true);
        EXPECT_EQ(layer_.serverTime.load(), 4000000500u);
        EXPECT_EQ(layer_.serverTimeStamp.load(), newStamp);
    }
    AdvanceManualTicks(6 * kSecond);
    // Seven seconds have passed since the stamp, 1 before the refused answers and 6 after:
    // 4000000500 + 7. Had a refused answer moved the stamp, the result would be 4000000506.
    EXPECT_EQ(layer_.GetServerTime(), 4000000507);
}

TEST_F(SteamPlatformTest, TheApplicationIdTextFitsItsBufferDownToTheTerminatorAlone) {
    const uint32_t id = 4321;
    layer_.SetAppId(&id);
    char text[8] = "xxxxxxx";
    layer_.FormatAppId(text, 0);
    layer_.FormatAppId(text, -1);
    EXPECT_STREQ(text, "xxxxxxx") << "no room at all: untouched";
    // A null text is accepted and ignored.
    layer_.FormatAppId(nullptr, 8);
    layer_.FormatAppId(text, 1);
    EXPECT_STREQ(text, "");
    // Capacity includes the terminator: 3 bytes hold two digits and the zero, so 4321 is cut to
    // "43".
    layer_.FormatAppId(text, 3);
    EXPECT_STREQ(text, "43");
    layer_.FormatAppId(text, sizeof(text));
    EXPECT_STREQ(text, "4321");
}

TEST_F(SteamPlatformTest, PresenceIdZeroIsRefusedWithoutAskingTheEngine) {
    StartStore();
    EXPECT_FALSE(layer_.SetPresenceId(0));
    EXPECT_EQ(StoreStandIn::KeyValue("presence_code"), "");
    EXPECT_TRUE(layer_.SetPresenceId(0xabc));
    EXPECT_EQ(StoreStandIn::KeyValue("presence_code"), "#0000000000000abc");
}

TEST_F(SteamPlatformTest, IdListTextsSkipMissingSlotsAndStopAtTheList) {
    StoreStandIn::SetIdList(4, {11, 22, 33});
    StartStore();
    char first[8] = "x";
    char third[8] = "x";
    char fourth[8] = "x";
    char* texts[4] = {first, nullptr, third, fourth};
    // Four slots are offered for three ids. The null slot still uses up id 22, so the third text
    // gets 33, and the fourth lies past the list's end and keeps its "x".
    layer_.GetIdListTexts(texts, 4, sizeof(first));
    EXPECT_EQ(layer_.GetIdListCount(), 3);
    EXPECT_STREQ(first, "11");
    EXPECT_STREQ(third, "33");
    EXPECT_STREQ(fourth, "x");
}

TEST_F(SteamPlatformTest, NoTicketIsAskedForWhileTheModeIsZero) {
    StartStore();
    StorePlatform::Update(store_);
    EXPECT_EQ(layer_.ticketState.load(), PlatformBase::kTicketNone);
    // The update still steps the services core although it asks for no ticket.
    EXPECT_EQ(GetPlatformServicesCore()->StepCount(), 1u);
}

// Both kinds of unusable ticket use up attempts: one with a handle but no bytes, then two with 64
// bytes but no handle.
TEST_F(SteamPlatformTest, ATicketWithoutLengthOrHandleCountsAnAttemptAndFails) {
    StartStore();
    layer_.SetAuthTicketMode(true);
    StoreStandIn::SetAuthTicket(0, true);  // a handle, no bytes: its answer starts no worker
    UpdateAndSettle();
    EXPECT_EQ(layer_.ticketState.load(), PlatformBase::kTicketFailed);
    EXPECT_EQ(layer_.ticketAttempts.load(), 1);

    StoreStandIn::SetAuthTicket(64, false);
    UpdateAndSettle();
    EXPECT_EQ(layer_.ticketAttempts.load(), 2);
    UpdateAndSettle();
    EXPECT_EQ(layer_.ticketAttempts.load(), 3);
    // The ticket would now be good, so a state that stays failed shows that the attempt limit
    // stopped the request.
    StoreStandIn::SetAuthTicket(64, true);
    StorePlatform::Update(store_);  // three attempts: no more, whatever the state
    EXPECT_EQ(layer_.ticketState.load(), PlatformBase::kTicketFailed);
    EXPECT_TRUE(StoreStandIn::SubmittedTickets().empty());
}

TEST_F(SteamPlatformTest, TheStoresAnswerStartsTheWorkerWhichSubmitsTheWholeTicketAsHex) {
    StartStore();
    // Not wanted is mode 2, which still asks for a ticket; only the unset mode 0 prevents it.
    layer_.SetAuthTicketMode(false);
    // A ticket that fills the whole buffer would expose a length cut short at the limit.
    StoreStandIn::SetAuthTicket(PlatformBase::kTicketCapacity, true);
    UpdateAndSettle();
    EXPECT_EQ(layer_.ticketState.load(), PlatformBase::kTicketSubmitted);
    EXPECT_EQ(layer_.ticketAttempts.load(), 1);
    const std::vector<std::string> submitted = StoreStandIn::SubmittedTickets();
    ASSERT_EQ(submitted.size(), 1u);
    ASSERT_EQ(submitted[0].size(), 2u * PlatformBase::kTicketCapacity);
    for (int32_t i = 0; i < PlatformBase::kTicketCapacity; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02x", layer_.ticketBytes[i]);
        ASSERT_EQ(submitted[0].substr(2 * i, 2), digits) << "byte " << i;
    }

    // A ticket once submitted is asked for again only while attempts remain.
    StoreStandIn::SetTicketSubmissionAnswer(false);
    UpdateAndSettle();
    EXPECT_EQ(layer_.ticketState.load(), PlatformBase::kTicketFailed);
    UpdateAndSettle();
    EXPECT_EQ(layer_.ticketAttempts.load(), 3);
    StorePlatform::Update(store_);
    // One accepted and two refused submissions make three; the fourth update adds none.
    EXPECT_EQ(StoreStandIn::SubmittedTickets().size(), 3u);
}

TEST_F(SteamPlatformTest, OverlayStateReachesTheLayerAndTheSessionRefresh) {
    StartStore();
    ASSERT_TRUE(StoreStandIn::PostOverlayActivated(true));
    StoreApi::WaitForCallbacks();
    EXPECT_EQ(layer_.overlayActive.load(), 1);
    SessionOverlayState session = {};
    // The refresh is given only the session record, so it has to find the overlay state by itself.
    RefreshSessionState(&session);
    EXPECT_EQ(session.overlayShown, 1);
    EXPECT_EQ(session.inputHeld, 1);

    StoreStandIn::PostOverlayActivated(false);
    StoreApi::WaitForCallbacks();
    RefreshSessionState(&session);
    EXPECT_EQ(session.overlayShown, 0);
    // Showing and hiding count as one change each.
    EXPECT_EQ(session.changes, 2u);
}

}  // namespace
