/*
 * Drives a search behaviour module for a character bound to another, with a timed status that
 * reports a place. Time is a manual clock at kNow, and the tests place the status's stamps and end
 * relative to it. Activate clears the recorded events, starts the module and syncs its state
 * runner; Update and state ticks then move the search on. Events leave by two ways, the deferred
 * queue and named messages, and CountOf adds both. Test and module share the status, whose stamps,
 * mode and timers both steer the search and show how it ended.
 */
#include <gtest/gtest.h>

#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module57.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/render/debug_report.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/messages.h"
#include "events/event_service.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "gameplay/trails/owner_table.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task9bed.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

using Module = BehaviourModule57;

// Shifts a whole count above the 32 fraction bits of GameTime. Units(1) is therefore 2^32 ticks,
// and a bare - 1 on a GameTime is the smallest possible step, not one unit.
constexpr GameTime Units(int64_t n) {
    return n << 32;
}

constexpr GameTime kNow = Units(20000);

class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// The entity events the search posts, heard as the named messages they send.
std::vector<uint64_t> g_posted;
// The listener gets no context, so what it hears goes into a global, which SetUp and Activate
// clear.
void Hear(void*, NamedMessage* message) {
    g_posted.push_back(message->id);
}
// SetUp and TearDown both walk this list, so each listener registered is also removed. CountOf
// sees a named message only if its id is listed here.
constexpr uint64_t kPostedEvents[] = {Module::kStartEvent, Module::kNoPositionEvent, Module::kEndEvent};

// Unseen by default: a primary record alone does not end the search, one that is seen does.
class Sighting : public KnowledgeEntryBase {
public:
    bool IsSeen() const override { return seen; }
    bool seen = false;
};

// A stand-in bound to a live character, with an active timed status that reports a place.
class Module57Test : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        ResetDeferredQueueStoreForTests();
        // With immediate mode off, raised events stay in the deferred queue, where Raised() can
        // read them.
        GetEventServiceGlobals()->immediateMode = 0;
        DebugReport::Reset();
        OwnerTable::ResetAll(GetOwnerTable());
        g_posted.clear();
        for (const uint64_t key : kPostedEvents) RegisterNamedMessageListener(key, Hear, nullptr);
        bound_ = Spawn(6.0f);
        searcher_ = Spawn<CharacterVariantA>(0.0f);
        for (Character* c : {bound_, static_cast<Character*>(searcher_)}) c->clock = &clock_;
        searcher_->scriptId = 0x57;
        searcher_->boundCharacter = bound_->GetHandle();
        searcher_->knowledge = &knowledge_;
        TimedStatus::Init(&status_);
        status_.linked = searcher_->GetHandle();
        TimedStatusRecord report;
        report.kind = 2;
        report.stamp = kNow - Units(10);
        report.location = LocationRef::At(Vec4{0.0f, 0.0f, 10.0f, 1.0f});
        TimedStatus::Adopt(&status_, report);
        // An end 1000 units ahead keeps the status running and, being no more than 3000 units
        // away, gives the long search length.
        status_.endTime = kNow + Units(1000);
        searcher_->timedStatus = &status_;
        module_ = static_cast<Module*>(BuildBehaviourModule(57));
        ASSERT_NE(module_, nullptr);
        BehaviourModule::Init(module_, searcher_, 57);
        SeedRandom(57);
    }
    void TearDown() override {
        // The runner goes first, while the module, status and searcher are still joined, because
        // leaving a state writes to the status and the posture.
        StateRunner::Destroy(&module_->runner);
        delete module_;
        TaskControllerBase::Clear(searcher_->taskController);
        // status_ and knowledge_ belong to this fixture, so the searcher lets go of them before
        // the base fixture, which spawned it, is torn down last.
        searcher_->timedStatus = nullptr;
        searcher_->knowledge = nullptr;
        ResetDeferredQueueStoreForTests();
        DebugReport::Reset();
        OwnerTable::ResetAll(GetOwnerTable());
        for (const uint64_t key : kPostedEvents) UnregisterNamedMessageListener(key, Hear, nullptr);
        PopulationFixture::TearDown();
    }
    // CanActivate is not asked, so a test can also activate where it would refuse, such as without
    // a status. Events are cleared first, so counts start from the latest activation.
    void Activate() {
        ResetDeferredQueueStoreForTests();
        g_posted.clear();
        module_->Activate(searcher_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    // Reads the queue without emptying it, so counts add up until the next reset. The cast is
    // unchecked: the store may hold nothing but raises while a test runs.
    static std::vector<uint64_t> Raised() {
        std::vector<uint64_t> keys;
        const DeferredQueueStore* store = GetDeferredQueueStore();
        for (int32_t i = 0; i < store->count; ++i)
            keys.push_back(static_cast<PendingRaise*>(store->items[i])->eventKey);
        return keys;
    }
    // An event that went both ways would count twice, so an expected 1 also shows that it took one
    // route.
    static int32_t CountOf(uint64_t key) {
        int32_t n = 0;
        for (const uint64_t k : Raised()) n += k == key ? 1 : 0;
        for (const uint64_t k : g_posted) n += k == key ? 1 : 0;
        return n;
    }
    bool CanActivate() {
        uint64_t value = 0;
        return module_->CanActivate(searcher_, &value);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, kNow, 0};
    Character* bound_ = nullptr;
    CharacterVariantA* searcher_ = nullptr;
    Knowing knowledge_;
    TimedStatus status_;
    Module* module_ = nullptr;
};

TEST_F(Module57Test, TheSearchRunsWhileTheStatusIsActiveAndNothingVisibleIsKnown) {
    EXPECT_TRUE(CanActivate());
    Sighting seen;
    seen.seen = true;
    knowledge_.primary = &seen;
    EXPECT_FALSE(CanActivate()) << "the lost entity is in sight again";
    knowledge_.primary = nullptr;
    // Stamping at kNow puts the floor past the report, which was stamped at kNow - Units(10), and
    // the status stops being active. The floor is then reset to kNeverTime so that the next
    // refusal comes from the mode alone.
    TimedStatus::Stamp(&status_, kNow, false);
    EXPECT_FALSE(CanActivate()) << "the report is acknowledged";
    status_.floorStamp = kNeverTime;
    status_.mode = 2;
    EXPECT_FALSE(CanActivate()) << "a suspended status";
    status_.mode = 0;
    status_.linked.Clear();
    EXPECT_FALSE(CanActivate()) << "a status linked to nothing";
}

TEST_F(Module57Test, AnotherLeaderOrAStaleUnheldPairGroupHoldsTheSearchBack) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    registry->lock.LockExclusive();
    // Key 0x99 differs from the searcher's script id 0x57, so the pair has another leader until
    // the key is rewritten below.
    CharacterGroupRegistry::JoinGroupLocked(registry, searcher_, 0x99, CharacterGroup::kPairKind, 1, 0);
    registry->lock.UnlockExclusive();
    CharacterGroup* group = nullptr;
    ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(registry, searcher_, CharacterGroup::kPairKind, &group));
    EXPECT_FALSE(CanActivate()) << "the pair is led by another";
    group->key = searcher_->scriptId;
    // The limit is 120 units, inclusive: with no link controller a target 121 units old blocks the
    // search and one 120 units old does not. An active link controller lifts the limit, as the
    // 121-unit case then passes.
    group->targetStamp = kNow - Units(121);
    EXPECT_FALSE(CanActivate()) << "an unheld pair's target went stale";
    group->linkControllerActive = 1;
    EXPECT_TRUE(CanActivate());
    group->linkControllerActive = 0;
    group->targetStamp = kNow - Units(120);
    EXPECT_TRUE(CanActivate());
}

TEST_F(Module57Test, WithoutAStatusActivationAsksToStopAndTheNextUpdateEnds) {
    searcher_->timedStatus = nullptr;
    Activate();
    EXPECT_NE(module_->searchFlags & Module::kStopRequested, 0);
    EXPECT_FALSE(module_->Update(searcher_));
}

TEST_F(Module57Test, TheSearchLengthFollowsHowFarAheadTheEndLies) {
    // The step sits between 3000 and 3001 units: an end up to 3000 units ahead gives the long
    // search, one further off the short one.
    struct Case {
        GameTime ahead;
        GameTime length;
    } cases[] = {
        {Units(3001), SecondsToClockTicks(Module::kSearchShortSeconds)},
        {Units(3000), SecondsToClockTicks(Module::kSearchLongSeconds)},
        {Units(1), SecondsToClockTicks(Module::kSearchLongSeconds)},
    };
    for (const Case& c : cases) {
        status_.endTime = kNow + c.ahead;
        Activate();
        EXPECT_EQ(status_.searchDuration, c.length) << c.ahead;
        EXPECT_EQ(module_->nextReportTime, kNow + Units(3741))
            << "the first periodic report waits 3,741 units";
        StateRunner::Stop(&module_->runner);
    }
    // Past its end the status takes its own length, and its floor goes back before its start.
    status_.endTime = kNow - Units(1);
    status_.current.location = LocationRef{};
    Activate();
    EXPECT_EQ(status_.searchDuration, kFarFuture);
    // For a report stamped at kNow - Units(10) this is kNow - Units(70). A floor below the
    // report's stamp leaves the report unacknowledged.
    EXPECT_EQ(status_.floorStamp, status_.current.stamp - Units(60));
}

TEST_F(Module57Test, ActivationAnnouncesTheSearchAndStartsWhereItKnowsMost) {
    Activate();
    EXPECT_EQ(CountOf(Module::kStartEvent), 1);
    EXPECT_EQ(CountOf(Module::kNoPositionEvent), 0);
    // The main state found the place covered and went on to look around it.
    EXPECT_STREQ(module_->GetStateName(), "BehaviourModule57::SearchLookAround");
    Vec4 point;
    ASSERT_TRUE(module_->GetSearchPoint(&point));
    EXPECT_EQ(point.z, 10.0f);
    StateRunner::Stop(&module_->runner);

    // An ended status without a known place: announced, and the character pauses first.
    status_.endTime = kNow - Units(1);
    status_.current.location = LocationRef{};
    Activate();
    EXPECT_EQ(CountOf(Module::kNoPositionEvent), 1);
    EXPECT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kSearchPauseState);
}

TEST_F(Module57Test, TheUrgentReportGoesOutOnceAndTheFinalReportOncePerActivation) {
    Activate();
    // One tick inside the urgent window, the nearest value to its edge.
    status_.endTime = kNow + SecondsToClockTicks(Module::kUrgentSeconds) - 1;
    EXPECT_TRUE(module_->Update(searcher_));
    EXPECT_EQ(CountOf(Module::kUrgentEvent), 1);
    EXPECT_NE(module_->searchFlags & Module::kUrgentSent, 0);
    EXPECT_TRUE(module_->Update(searcher_));
    EXPECT_EQ(CountOf(Module::kUrgentEvent), 1) << "bit 6 stops further urgent reports";

    module_->ReportSearch(3);
    module_->ReportSearch(3);
    EXPECT_EQ(CountOf(Module::kFinalAloneEvent), 1);
    StateRunner::Stop(&module_->runner);
    // Activate empties the event lists as well, so the count of 1 below is a new report and not
    // the earlier one.
    Activate();
    module_->ReportSearch(3);
    EXPECT_EQ(CountOf(Module::kFinalAloneEvent), 1) << "a new activation may report once more";
}

TEST_F(Module57Test, PeriodicReportsComeWithinTheReportWindowOnceTheirTimeIsDue) {
    Activate();
    // The end is one second inside the report window, so only the due time, kNow + Units(3741),
    // can hold the report back.
    status_.endTime = kNow + SecondsToClockTicks(Module::kReportWindowSeconds - 1.0f);
    EXPECT_TRUE(module_->Update(searcher_));
    EXPECT_EQ(CountOf(Module::kPeriodicEvent), 0) << "not before 3,741 units";
    clock_.now = kNow + Units(3742);
    // The end moves along with the clock. Otherwise the window condition would change too, and the
    // test could not tell it from the due time.
    status_.endTime = clock_.now + SecondsToClockTicks(Module::kReportWindowSeconds - 1.0f);
    EXPECT_TRUE(module_->Update(searcher_));
    EXPECT_EQ(CountOf(Module::kPeriodicEvent), 1);
    EXPECT_GE(module_->nextReportTime, clock_.now + SecondsToClockTicks(Module::kReportBase));
    EXPECT_TRUE(module_->Update(searcher_));
    EXPECT_EQ(CountOf(Module::kPeriodicEvent), 1);
}

// Past the status's end a stand-in stamps its cue and reports the search over; it goes on
// for 150 units after that stamp and then asks to stop, stamping the status on.
TEST_F(Module57Test, PastItsEndAStandInReportsThenHoldsOn150UnitsBeforeStopping) {
    Activate();
    status_.endTime = kNow - Units(1);
    // kNeverTime means no cue yet; the first Update past the end stamps it, and the 150 units
    // count from that stamp, not from the status's end.
    searcher_->searchCueStamp = kNeverTime;
    EXPECT_TRUE(module_->Update(searcher_));
    EXPECT_EQ(searcher_->searchCueStamp, kNow);
    EXPECT_EQ(CountOf(Module::kFinalAloneEvent), 1);
    clock_.now = kNow + Units(150);
    EXPECT_TRUE(module_->Update(searcher_)) << "150 units after the cue";
    EXPECT_EQ(module_->searchFlags & Module::kStopRequested, 0);
    clock_.now = kNow + Units(151);
    EXPECT_FALSE(module_->Update(searcher_));
    EXPECT_NE(module_->searchFlags & Module::kStopRequested, 0);
    EXPECT_EQ(status_.floorStamp, clock_.now + SecondsToClockTicks(TimedStatus::kDefaultScale));
}

TEST_F(Module57Test, FindingTheEntityEndsTheSearchAndTheEndReportsTheFind) {
    Activate();
    Sighting seen;
    seen.seen = true;
    knowledge_.primary = &seen;
    EXPECT_FALSE(module_->Update(searcher_));
    EXPECT_NE(module_->searchFlags & Module::kStopRequested, 0) << "the module asked to stop itself";
    // A find leaves the status active, and End then posts no kEndEvent; the finishing test below
    // shows the event going out for a status that is no longer active.
    module_->End(searcher_);
    EXPECT_EQ(DebugReport::GetCount(), 1u);
    EXPECT_EQ(searcher_->reportByte, 1);
    EXPECT_EQ(status_.endTime, kNeverTime);
    EXPECT_EQ(CountOf(Module::kEndEvent), 0) << "the status is still active";
}

TEST_F(Module57Test, FinishingSuspendsTheStatusAndTheEndPostsTheLastEvent) {
    Activate();
    module_->FinishSearch();
    EXPECT_NE(module_->searchFlags & Module::kStopRequested, 0);
    // Mode 2 is the suspended mode that CanActivate refuses, so the module may not start again on
    // this status while it lasts.
    EXPECT_EQ(status_.mode, 2);
    EXPECT_FALSE(TimedStatus::IsActive(&status_)) << "stamped past its report";
    EXPECT_EQ(status_.thirdTimer, kNow + SecondsToClockTicks(TimedStatus::kDefaultScale));
    EXPECT_EQ(CountOf(Module::kFinalAloneEvent), 1);
    EXPECT_FALSE(module_->Update(searcher_));
    module_->End(searcher_);
    EXPECT_EQ(CountOf(Module::kEndEvent), 1);
    EXPECT_EQ(searcher_->postureMode, 0) << "the posture it had before the search";
}

TEST_F(Module57Test, TheMainStateLooksAroundWhenTheStatusCoversThePlace) {
    Activate();
    // Without settings the status covers every place: the character looks around it.
    EXPECT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kSearchLookAroundState);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    StateRunner::Sync(&module_->runner);
    StateRunner::Stop(&module_->runner);

    // A status whose settings cover nothing hands a look task to the place instead.
    TimedStatusSettings settings{};
    status_.settings = &settings;
    // Entering a state from outside takes two calls: the enter function picks the state and Sync
    // carries the switch out.
    Module::EnterSearchMain(module_);
    StateRunner::Sync(&module_->runner);
    const TaskNode* look = TaskControllerBase::GetCurrentState(searcher_->taskController);
    ASSERT_NE(look, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(look, Task9BED::StaticType()));
    EXPECT_NE(module_->searchFlags & Module::kLookHandedOver, 0);
}

// Leaving the in-place states: the watch re-arms the third timer and stands the character up
// (posture 1), the pause disarms the second timer and gives posture 5; leaving the approach
// lowers the status floor to just before the report.
TEST_F(Module57Test, TheInPlaceStatesLeaveTheirTimersAndPostures) {
    using Enter = void (*)(BehaviourModule57*);
    const struct {
        const char* what;
        Enter enter;
        bool watch;
        int32_t posture;  // after the exit
    } cases[] = {
        {"watch", &Module::EnterSearchWatch, true, 1},
        {"pause", &Module::EnterSearchPause, false, 5},
    };
    for (const auto& c : cases) {
        // Each starting value differs from what an exit writes, so an untouched field shows:
        // posture 3 is neither 1 nor 5, the third flag is set, the second timer is armed and the
        // third is not. After the pause the flag and the third timer must still be as set here,
        // after the watch the second timer.
        status_.flags |= TimedStatus::kThirdFlag;
        status_.secondTimer = kNow;
        status_.thirdTimer = kNeverTime;
        searcher_->postureMode = 3;
        c.enter(module_);
        StateRunner::Sync(&module_->runner);
        StateRunner::Stop(&module_->runner);
        EXPECT_EQ(searcher_->postureMode, c.posture) << c.what;
        const bool watch = c.watch;
        EXPECT_EQ((status_.flags & TimedStatus::kThirdFlag) == 0, watch) << c.what;
        EXPECT_EQ(status_.thirdTimer != kNeverTime, watch) << c.what << ": the third timer";
        EXPECT_EQ(status_.secondTimer == kNeverTime, !watch) << c.what << ": the second timer";
        TaskControllerBase::Clear(searcher_->taskController);
    }

    Module::EnterSearchApproachKnown(module_);
    StateRunner::Sync(&module_->runner);
    status_.floorStamp = kNeverTime;
    StateRunner::Stop(&module_->runner);
    EXPECT_EQ(status_.floorStamp, status_.current.stamp - Module::kMainWindow);
}

// Approaching what it knows, the searcher walks to the record's place; a walk that failed
// tells the stand-in's linked target where it led, one that arrived does not, and either way
// the main search follows.
TEST_F(Module57Test, AFailedApproachMovesTheLinkedTargetAndTheMainSearchFollows) {
    // The record is not seen, so it gives a place to walk to without ending the search.
    Sighting record;
    knowledge_.primary = &record;
    for (const bool failed : {true, false}) {
        const uint32_t updates = searcher_->linkedTargetUpdates;
        Module::EnterSearchApproachKnown(module_);
        StateRunner::Sync(&module_->runner);
        EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
        auto* walk =
            dynamic_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(searcher_->taskController));
        ASSERT_NE(walk, nullptr) << failed;
        EXPECT_EQ(walk->params.settings.moveMode, 2) << failed;
        EXPECT_EQ(walk->params.limitB, Module::kSearchApproachWeight) << failed;
        if (failed)
            TaskNode::Finish(walk, 0);
        else
            TaskNode::Complete(walk);
        EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
        // The switch is only pending because no Sync has run. It is dropped below so that the next
        // pass does not enter the main state first.
        EXPECT_EQ(module_->runner.GetPendingSwitch(), &Module::kSearchMainState) << failed;
        EXPECT_EQ(searcher_->linkedTargetUpdates - updates, failed ? 1u : 0u) << failed;
        module_->runner.ClearPendingSwitch();
        StateRunner::Stop(&module_->runner);
        TaskControllerBase::Clear(searcher_->taskController);
    }
    knowledge_.primary = nullptr;
}

// Walking on from the main state, the walk blends in at full weight and stops at its point
// only when a still later report lies nearer than the one it walks to.
TEST_F(Module57Test, TheMainStateWalksOnAndStopsAtThePointWhenALaterReportLiesNearer) {
    // Together with the fixture's report this makes three places along z: 10 at kNow - Units(10),
    // 4 at kNow - Units(5) and 1 at kNow - Units(2). With one later report the walk goes to 4;
    // with both it goes to 1 and the stop flag is set.
    TimedStatusRecord later;
    later.kind = 2;
    later.stamp = kNow - Units(5);
    later.location = LocationRef::At(Vec4{0.0f, 0.0f, 4.0f, 1.0f});
    TimedStatusRecord latest = later;
    latest.stamp = kNow - Units(2);
    latest.location = LocationRef::At(Vec4{0.0f, 0.0f, 1.0f, 1.0f});
    struct {
        const char* what;
        int32_t reports;
        int32_t stopFlag;
        float z;  // an unreachable place gives way to the next report
    } cases[] = {{"one later report", 1, 0, 4.0f}, {"a later report nearer still", 2, 1, 1.0f}};
    for (const auto& c : cases) {
        status_.history[0] = later;
        status_.history[1] = c.reports > 1 ? latest : TimedStatusRecord{};
        // Assigned, not or-ed: flags left by an earlier pass are dropped and only the succeeded
        // query remains.
        module_->searchFlags = Module::kQuerySucceeded;
        Module::EnterSearchMain(module_);
        StateRunner::Sync(&module_->runner);
        // The cast is unchecked, so the type test has to pass before params is read.
        const auto* walk =
            static_cast<const MoveToTask*>(TaskControllerBase::GetCurrentState(searcher_->taskController));
        ASSERT_NE(walk, nullptr) << c.what;
        ASSERT_TRUE(TaskNode::IsOfType(walk, MoveToTask::StaticType())) << c.what;
        EXPECT_EQ(walk->params.destination.position.z, c.z) << c.what;
        EXPECT_EQ(walk->params.settings.intSettingA, c.stopFlag) << c.what;
        EXPECT_EQ(walk->params.limitA, Module::kDefaultBlendTime) << c.what;
        EXPECT_EQ(walk->params.limitB, Module::kUnit) << c.what;
        EXPECT_EQ(walk->params.controllerRequest.type, Module::kMoveController) << c.what;
        StateRunner::Stop(&module_->runner);
        TaskControllerBase::Clear(searcher_->taskController);
    }
}

}  // namespace
