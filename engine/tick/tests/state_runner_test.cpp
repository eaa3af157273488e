/*
 * Drives StateRunner through switching, stopping, relocating and destroying, and checks the order
 * of the hooks in a shared log together with the scheduler's counts. Recording logs its
 * descriptor's name and argument value; the classes derived from it change its tick answer or add
 * a request to its exit. A test initialises a runner, requests a switch, then has it applied
 * either by calling Sync or by letting RunPass do so. The log and the scheduler are global and
 * outlive a test, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/general_heap.h"
#include "engine/memory/memory.h"
#include "engine/tick/state_runner.h"
#include "engine/tick/tick_scheduler.h"

namespace {

// Every hook writes a line, so a test reads what the runner did in which order.
std::vector<std::string> g_log;

struct Argument {
    int32_t value;
};

class Recording : public RunnerState {
public:
    void Enter(const void* argument) override {
        // A switch without an argument reaches Enter as null and logs -1, which sets it apart from
        // the values the tests pass: "enter Walk -1" against "enter Walk 3".
        const int32_t value = argument != nullptr ? static_cast<const Argument*>(argument)->value : -1;
        g_log.push_back(std::string("enter ") + descriptor->name + " " + std::to_string(value));
    }
    bool Tick() override {
        g_log.push_back(std::string("tick ") + descriptor->name);
        return goOn;
    }
    void Exit() override { g_log.push_back(std::string("exit ") + descriptor->name); }
    // The descriptor is still readable here, because a derived destructor's body runs before the
    // base is destroyed.
    ~Recording() override { g_log.push_back(std::string("destroy ") + descriptor->name); }

    bool goOn = true;
};

// Adds nothing to Recording; the log tells the two apart by descriptor name, not by class.
class Other : public Recording {};
class Stopping : public Recording {
public:
    // The runner constructs a state anew for each entry, so the first tick already answers false.
    Stopping() { goOn = false; }
};

constexpr StateDescriptor kIdle = MakeStateDescriptor<Recording>("Idle");
constexpr StateDescriptor kWalk = MakeStateDescriptor<Other>("Walk");
constexpr StateDescriptor kDone = MakeStateDescriptor<Stopping>("Done");

// Its exit asks for Walk, as a state that hands over on leaving does.
class HandsOver : public Recording {
public:
    void Exit() override {
        Recording::Exit();
        StateRunner::SwitchTo(runner, &kWalk);
    }
    // Static because the runner builds the state with a constructor that takes nothing; the test
    // sets it before the state can exit.
    static StateRunner* runner;
};
StateRunner* HandsOver::runner = nullptr;
constexpr StateDescriptor kHandOver = MakeStateDescriptor<HandsOver>("HandOver");

// Its exit stops its own runner, which the runner refuses.
class StopsItsRunner : public Recording {
public:
    void Exit() override {
        Recording::Exit();
        // With a null runner this is a plain recorded exit.
        if (runner != nullptr) StateRunner::Stop(runner);
    }
    static StateRunner* runner;
};
StateRunner* StopsItsRunner::runner = nullptr;
constexpr StateDescriptor kStopsItsRunner = MakeStateDescriptor<StopsItsRunner>("StopsItsRunner");

class StateRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runners going out of scope at the end of a test body still log their state's
        // destruction, so the log is emptied before a test rather than trusted to be empty.
        g_log.clear();
        TickScheduler::Reset();
    }
    void TearDown() override { TickScheduler::Reset(); }

    static bool Init(StateRunner* runner, void* owner, int32_t priority = 0) {
        // HandsOver adds no fields of its own to Recording, so a block of its size also holds the
        // Idle, Walk and Done states.
        return StateRunner::Init(runner, owner, sizeof(HandsOver), sizeof(Argument), priority);
    }
    static void Switch(StateRunner* runner, const StateDescriptor* state, int32_t value) {
        // This local is gone before any Sync, so the callers depend on SwitchTo having copied it.
        const Argument argument{value};
        StateRunner::SwitchTo(runner, state, &argument, sizeof(argument));
    }
    // Makes a failed check throw AssertionFailure for the length of a test, which the EXPECT_THROW
    // lines need.
    ScopedAssertThrow assertThrow_;
};

TEST_F(StateRunnerTest, TheFirstRequestStandsUntilSyncAppliesItWithACopiedArgument) {
    int owner = 0;
    StateRunner runner;
    ASSERT_TRUE(Init(&runner, &owner));

    Argument argument{7};
    EXPECT_TRUE(StateRunner::SwitchTo(&runner, &kIdle, &argument, sizeof(argument)));
    argument.value = 99;  // the runner holds its own copy
    EXPECT_FALSE(StateRunner::SwitchTo(&runner, &kWalk));
    EXPECT_EQ(runner.GetCurrent(), nullptr);  // nothing happens before Sync
    ASSERT_EQ(runner.GetPendingSwitch(), &kIdle);

    StateRunner::Sync(&runner);
    EXPECT_EQ(g_log, (std::vector<std::string>{"enter Idle 7"}));
    EXPECT_EQ(runner.GetCurrentNameHash(), HashName64("Idle"));
    EXPECT_EQ(runner.GetCurrent()->owner, &owner);
    EXPECT_EQ(static_cast<const Argument*>(runner.GetParameterBlock())->value, 7);
    EXPECT_FALSE(runner.HasPendingSwitch());

    // Once applied, a new request is taken again.
    Switch(&runner, &kWalk, 3);
    StateRunner::Sync(&runner);
    EXPECT_EQ(g_log, (std::vector<std::string>{"enter Idle 7", "exit Idle", "destroy Idle", "enter Walk 3"}));
}

TEST_F(StateRunnerTest, ASwitchToTheCurrentStateLeavesAndEntersAfresh) {
    int owner = 0;
    StateRunner runner;
    ASSERT_TRUE(Init(&runner, &owner));
    TickScheduler::SetClock([] { return GameTime{5} << 32; });
    Switch(&runner, &kIdle, 1);
    StateRunner::Sync(&runner);
    // A clock reading different from the first entry's: an entryTime of 9 << 32 below proves the
    // state was entered again, where a kept state would still show 5 << 32.
    TickScheduler::SetClock([] { return GameTime{9} << 32; });

    Switch(&runner, &kIdle, 2);
    StateRunner::Sync(&runner);

    EXPECT_EQ(g_log, (std::vector<std::string>{"enter Idle 1", "exit Idle", "destroy Idle", "enter Idle 2"}));
    EXPECT_EQ(runner.GetCurrent()->entryTime, GameTime{9} << 32);
}

TEST_F(StateRunnerTest, SwitchesThatHooksRequestDuringSyncAreAppliedInTurn) {
    int owner = 0;
    StateRunner runner;
    ASSERT_TRUE(Init(&runner, &owner));
    HandsOver::runner = &runner;
    Switch(&runner, &kHandOver, 1);
    StateRunner::Sync(&runner);
    // Drops "enter HandOver 1", so the log compared below holds just the second Sync.
    g_log.clear();

    // Sync takes this request off the pending word before HandOver's exit runs, so the exit's own
    // request for Walk is recorded and not dropped. Walk was asked for without an argument and
    // therefore enters with -1.
    Switch(&runner, &kIdle, 4);
    StateRunner::Sync(&runner);

    // Idle entered with its own argument although the exit hook asked for Walk meanwhile.
    EXPECT_EQ(g_log, (std::vector<std::string>{"exit HandOver", "destroy HandOver", "enter Idle 4",
                                               "exit Idle", "destroy Idle", "enter Walk -1"}));
    EXPECT_EQ(runner.GetCurrentDescriptor(), &kWalk);
}

TEST_F(StateRunnerTest, StopLeavesAndKeepsThePendingSwitchDestroySkipsTheExit) {
    int owner = 0;
    StateRunner runner;
    ASSERT_TRUE(Init(&runner, &owner));
    Switch(&runner, &kIdle, 1);
    StateRunner::Sync(&runner);
    // Requested while Idle is still current: Stop must make Idle leave without applying or losing
    // this.
    Switch(&runner, &kWalk, 2);

    StateRunner::Stop(&runner);
    EXPECT_EQ(runner.GetCurrent(), nullptr);
    EXPECT_EQ(runner.GetPendingSwitch(), &kWalk);
    StateRunner::Sync(&runner);
    g_log.clear();

    StateRunner::Destroy(&runner);
    // No "exit Walk" comes first: Destroy ends the state without calling its Exit.
    EXPECT_EQ(g_log, (std::vector<std::string>{"destroy Walk"}));
    EXPECT_EQ(TickScheduler::Count(), 0u);
    EXPECT_EQ(runner.GetBlockSize(), 0u);
}

TEST_F(StateRunnerTest, OversizedArgumentsAndStatesAndATooSmallBlockAreFailedChecks) {
    int owner = 0;
    StateRunner small;
    EXPECT_THROW(StateRunner::Init(&small, &owner, sizeof(RunnerState) - 1, 0), AssertionFailure);

    StateRunner runner;
    ASSERT_TRUE(StateRunner::Init(&runner, &owner, sizeof(RunnerState), 4));
    const uint8_t big[8] = {};
    // Breaks both limits at once: the state exceeds the block, and 8 argument bytes exceed the
    // declared 4.
    EXPECT_THROW(StateRunner::SwitchTo(&runner, &kIdle, big, sizeof(big)),
                 AssertionFailure);  // Recording > header
    // Adds no fields, so it fits a block of sizeof(RunnerState) and leaves the argument's size as
    // the one reason to fail.
    struct Tiny : RunnerState {};
    static constexpr StateDescriptor kTiny = MakeStateDescriptor<Tiny>("Tiny");
    EXPECT_THROW(StateRunner::SwitchTo(&runner, &kTiny, big, sizeof(big)), AssertionFailure);
    EXPECT_FALSE(runner.HasPendingSwitch());
}

TEST_F(StateRunnerTest, ThePassTicksByPriorityThenRegistrationAndNeverTwiceInAFrame) {
    int owner = 0;
    StateRunner late, first, second, ownerTicked;
    ASSERT_TRUE(Init(&late, &owner, 5));
    ASSERT_TRUE(Init(&first, &owner, 1));
    ASSERT_TRUE(Init(&second, &owner, 1));
    ASSERT_TRUE(Init(&ownerTicked, &owner, 0));
    StateRunner::SetOwnerTicks(&ownerTicked, true);
    Switch(&late, &kDone, 0);
    Switch(&first, &kIdle, 0);
    Switch(&second, &kWalk, 0);
    Switch(&ownerTicked, &kIdle, 0);

    // No Sync is needed before this, as the pass applies pending switches itself. Priority 1 comes
    // before 5, so first and second tick ahead of late although late was registered earliest;
    // ownerTicked would lead with priority 0 but is skipped, giving 3.
    EXPECT_EQ(TickScheduler::RunPass(10), 3);
    EXPECT_EQ(TickScheduler::RunPass(10), 0);  // the same frame again

    EXPECT_EQ(g_log, (std::vector<std::string>{"enter Idle 0", "tick Idle", "enter Walk 0", "tick Walk",
                                               "enter Done 0", "tick Done"}));
    EXPECT_TRUE(late.IsIdle());  // its tick said it does not go on
    EXPECT_FALSE(first.IsIdle());
    // Skipping happens before the pass would sync, so the request for Idle is still waiting.
    EXPECT_EQ(ownerTicked.GetCurrent(), nullptr);
    // Done ticks again in frame 11: a false answer marks the runner idle but does not take it out
    // of the pass.
    EXPECT_EQ(TickScheduler::RunPass(11), 3);
}

// Ends the runner named in its owner word's partner from its tick, and starts another.
struct RunnerPair {
    StateRunner* victim;
    StateRunner* newcomer;
};
class Ends : public RunnerState {
public:
    // Runs inside the pass, so the victim's entry becomes a hole and the newcomer waits in the
    // joining list until the pass ends.
    bool Tick() override {
        auto* pair = static_cast<RunnerPair*>(owner);
        StateRunner::Destroy(pair->victim);
        StateRunner::Init(pair->newcomer, pair, sizeof(Recording), 0);
        StateRunner::SwitchTo(pair->newcomer, &kWalk);
        return true;
    }
};
constexpr StateDescriptor kEnds = MakeStateDescriptor<Ends>("Ends");

TEST_F(StateRunnerTest, RunnersEndedDuringThePassDoNotTickAndNewOnesWaitForTheNextFrame) {
    StateRunner ender, victim, newcomer;
    RunnerPair pair{&victim, &newcomer};
    // Registered before the victim at the same priority, so its tick comes first and can still
    // prevent the victim's.
    ASSERT_TRUE(StateRunner::Init(&ender, &pair, sizeof(Ends), 0));
    ASSERT_TRUE(Init(&victim, &pair));
    StateRunner::SwitchTo(&ender, &kEnds);
    Switch(&victim, &kIdle, 0);

    EXPECT_EQ(TickScheduler::RunPass(1), 1);
    // Ends logs nothing itself, so an empty log shows that neither Idle nor Walk was even entered.
    EXPECT_EQ(g_log, std::vector<std::string>{});
    EXPECT_EQ(TickScheduler::Count(), 2u);

    // Must go before the next pass, or its tick would initialise the newcomer a second time.
    StateRunner::Destroy(&ender);
    EXPECT_EQ(TickScheduler::RunPass(2), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"enter Walk -1", "tick Walk"}));
}

TEST_F(StateRunnerTest, ARelocatedRunnerTicksAtItsNewPlaceWithItsOwnerRebased) {
    struct Owner {
        StateRunner runner;
    };
    alignas(Owner) uint8_t oldBlock[sizeof(Owner)];
    alignas(Owner) uint8_t newBlock[sizeof(Owner)];
    auto* before = new (oldBlock) Owner;
    ASSERT_TRUE(Init(&before->runner, before));
    Switch(&before->runner, &kIdle, 0);
    StateRunner::Sync(&before->runner);

    // The engine's move: a plain copy, then the copy fixes itself up.
    std::memcpy(newBlock, oldBlock, sizeof(Owner));
    auto* after = reinterpret_cast<Owner*>(newBlock);
    after->runner.Relocate(newBlock - oldBlock, oldBlock, oldBlock + sizeof(Owner));

    EXPECT_EQ(after->runner.owner, after);
    // The state keeps its own owner pointer, which lay in the old range too and has to move by the
    // same delta.
    EXPECT_EQ(after->runner.GetCurrent()->owner, after);
    std::memset(oldBlock, 0xff, sizeof(oldBlock));  // the old place is raw memory now
    // A scheduler entry still pointing at the old place would read 0xff bytes here; the count of 1
    // shows it followed the move.
    EXPECT_EQ(TickScheduler::RunPass(1), 1);
    // Raw byte arrays run no destructor for the runner, so it is ended by hand.
    StateRunner::Destroy(&after->runner);
}

TEST_F(StateRunnerTest, DestroyGivesItsMemoryBackAndAFailedInitKeepsNone) {
    GeneralHeapB heap("runner test heap");
    alignas(64) static unsigned char memory[1 << 14];
    heap.Init(memory, sizeof(memory));
    int owner = 0;
    StateRunner runner;
    HeapScope::Push(&heap);
    ASSERT_TRUE(Init(&runner, &owner));
    // The heap is current just for Init; Destroy, called outside the scope, must still return the
    // memory to it.
    HeapScope::Pop();
    Switch(&runner, &kIdle, 1);
    StateRunner::Sync(&runner);
    EXPECT_GT(heap.BytesInUse(), 0u);
    StateRunner::Destroy(&runner);
    EXPECT_EQ(heap.BytesInUse(), 0u);

    // A block larger than the heap: nothing is kept and nothing is left taken.
    StateRunner tooLarge;
    HeapScope::Push(&heap);
    // Asks for 32768 bytes from a heap given 16384.
    EXPECT_FALSE(StateRunner::Init(&tooLarge, &owner, sizeof(memory) * 2, sizeof(Argument), 0));
    HeapScope::Pop();
    EXPECT_EQ(tooLarge.GetBlockSize(), 0u);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_EQ(TickScheduler::Count(), 0u);
}

TEST_F(StateRunnerTest, AStateMayNotStopItsOwnRunner) {
    int owner = 0;
    StateRunner runner;
    ASSERT_TRUE(StateRunner::Init(&runner, &owner, sizeof(StopsItsRunner), sizeof(Argument), 0));
    StopsItsRunner::runner = &runner;
    Switch(&runner, &kStopsItsRunner, 1);
    StateRunner::Sync(&runner);
    // The outer Stop calls Exit, whose inner Stop fails the check, and the exception comes out
    // through the outer call.
    EXPECT_THROW(StateRunner::Stop(&runner), AssertionFailure);
    EXPECT_EQ(g_log, (std::vector<std::string>{"enter StopsItsRunner 1", "exit StopsItsRunner"}))
        << "the state was left once, not again from inside";
    // Tidy up as the owner would after the report: the state goes without its exit.
    StopsItsRunner::runner = nullptr;
    // The runner's destructor destroys the state at the end of this body, which a runner marked
    // busy does not permit.
    runner.busy = 0;
}

}  // namespace
