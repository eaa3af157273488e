/*
 * Drives BehaviourModule32 through its cycle on a clock the tests move by hand: an interval that
 * depends on the subject's distance, then a fire state that waits out a delay and hands one
 * Task8888 to the rider's controller. The fixture wires a rider, a carrier, a sighting and a named
 * curve record together, all sharing clock_. A tick may ask for another state, but the tests read
 * the current state only after StateRunner::Sync has applied the request. Conditions are broken
 * and mended through plain fields, and results are read from the runner, the item handler or the
 * current task.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module32.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/task69b1.h"
#include "tasks/task8888.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule32;

constexpr uint64_t kCurveKey = 0x3232323232323232;
// Time is fixed point with 32 fractional bits: kSecond / 4 is exactly a quarter of a second, while
// kSecond / 10 truncates to 429496729 units, slightly under a tenth.
constexpr GameTime kSecond = GameTime{1} << 32;

// The subject at a settable place, last seen `age` ago.
class Sighting : public KnowledgeEntryBase {
public:
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        out->transform.position = at;
        return out;
    }
    GameTime* GetLastSeenStamp(GameTime* out, int32_t) const override {
        *out = clock->now - age;
        return out;
    }
    Vec4 at{};
    const EntityClock* clock = nullptr;
    GameTime age = 0;
};

class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class Rider : public CharacterVariantC {
public:
    bool IsIdleState() const override { return idle; }
    bool idle = true;
};

// Intervals of 2 to 4 s up to 10 m, 20 to 40 s from 20 m; half a second's delay before firing.
const CurvePoint kMinPoints[] = {{10.0f, 2.0f}, {20.0f, 20.0f}};
// Must be read together with kMinPoints: at 5 m both curves hold their first value, giving 2 to 4
// s, and at 25 m both hold their last, giving 20 to 40 s.
const CurvePoint kMaxPoints[] = {{10.0f, 4.0f}, {20.0f, 40.0f}};
// A single point makes the curve flat, so the delay is half a second at each distance used here.
const CurvePoint kDelayPoints[] = {{0.0f, 0.5f}};

class Module32Test : public ::testing::Test {
public:
    void SetUp() override {
        TypeRegistry::Build();
        // A fixed seed makes the drawn intervals the same on each run.
        SeedRandom(32);
        // Each number is the length of the array beside it and has to change with it.
        curves_ = FiringCurveRecord{{kMinPoints, 2}, {kMaxPoints, 2}, {kDelayPoints, 1}};
        NameRegistry::Register(kCurveKey, &curves_);
        rider_.clock = &clock_;
        // The rider reaches the curves by key, so the record is registered under that key before
        // the reference is set up.
        NamedRef::Init(&rider_.curveRef, kCurveKey, 0);
        rider_.carrierRecord.carrier = carrier_.GetHandle();
        rider_.knowledge = &knowledge_;
        knowledge_.primary = &sighting_;
        sighting_.clock = &clock_;
        rider_.componentTable = CharacterComponentTable::Create();
        module_ = static_cast<Module*>(BuildBehaviourModule(32));
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(module_, &rider_, 32));
    }
    void TearDown() override {
        // The module was initialised with the rider, so it goes first, while the rider and all it
        // points to still exist.
        delete module_;
        delete rider_.componentTable;
        rider_.componentTable = nullptr;
        // Members are destroyed in reverse order, so knowledge_ and sighting_ are gone before
        // rider_; the pointer is cleared to keep the rider from holding a dead object.
        rider_.knowledge = nullptr;
        NameRegistry::Unregister(kCurveKey);
    }
    void Start() {
        module_->Activate(&rider_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    bool Firing() { return module_->runner.GetCurrentDescriptor() == &Module::kFireState; }
    // Ticks every tenth of a second until the fire state or the limit; the seconds it took.
    double RunUntilFiring(double limit) {
        const GameTime begin = clock_.now;
        // The limit is inclusive: a tick still runs when exactly that much time has passed, so a
        // run that never fires returns slightly more than the limit.
        while (!Firing() && clock_.now - begin <= SecondsToTime(limit)) {
            StateRunner::TickCurrent(&module_->runner);
            StateRunner::Sync(&module_->runner);
            // The clock stands still on the tick that reaches the fire state, so callers find the
            // state at the very moment of its entry, with its whole delay ahead.
            if (!Firing()) clock_.now += kSecond / 10;
        }
        return TimeToSeconds(clock_.now - begin);
    }
    // Positive: that far along x from the rider at the origin; negative: that far along z
    // from a rider standing at z = 30.
    void PlaceSubject(float distance) {
        rider_.transform.position = Vec4{0.0f, 0.0f, distance < 0.0f ? 30.0f : 0.0f, 1.0f};
        // With -25 the subject stands at z = 55 and the rider at z = 30. A distance measured from
        // the origin would come out as 55, so these cases fail unless both positions are used.
        sighting_.at =
            distance < 0.0f ? Vec4{0.0f, 0.0f, 30.0f - distance, 1.0f} : Vec4{distance, 0.0f, 0.0f, 1.0f};
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{1000} << 32, 0};
    FiringCurveRecord curves_{};
    Rider rider_;
    Character carrier_;
    Knowing knowledge_;
    Sighting sighting_;
    Module* module_ = nullptr;
};

TEST_F(Module32Test, TheIntervalFollowsTheDistanceAtOnceAndAnOldSightingNeverLetsItElapse) {
    struct Case {
        const char* name;
        float first;   // the subject's distance at the start
        float second;  // and after one second
        GameTime age;
        double atLeast;
        double atMost;
    } cases[] = {
        {"near", 5.0f, 5.0f, 0, 2.0, 4.1},
        {"moving away lengthens the wait", 5.0f, 25.0f, 0, 20.0, 41.0},
        {"coming near shortens it", 25.0f, 5.0f, 0, 2.0, 4.1},
        {"coming near along z, both off the origin", -25.0f, -5.0f, 0, 2.0, 4.1},
        {"seen 301 s ago", 5.0f, 5.0f, 301 * kSecond, 100.0, 1000.0},
    };
    // The upper bounds add a tenth of a second or more to the curve's maximum, because an elapsed
    // interval is only noticed on the next tick: 4 s becomes 4.1.
    for (const Case& c : cases) {
        sighting_.age = c.age;
        PlaceSubject(c.first);
        Start();
        ASSERT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kIntervalState) << c.name;
        // Covers about 1.1 s: ten truncated steps fall just short of a second, so an eleventh tick
        // runs. That is below the 2 s minimum, so no case fires before the subject moves.
        double took = RunUntilFiring(1.0);
        PlaceSubject(c.second);
        // The old sighting is expected to run into the 100 s limit, which is how its lower bound
        // of 100 is met; the others get 60 s, more than the longest interval of 40.
        took += RunUntilFiring(c.atLeast > 50.0 ? 100.0 : 60.0);
        EXPECT_GE(took, c.atLeast) << c.name;
        EXPECT_LE(took, c.atMost) << c.name;
        // Ends the run so that the next case's Start enters the interval state afresh.
        BehaviourModule::StopRunner(module_);
    }
}

TEST_F(Module32Test, TheFireStateWaitsTheDelayThenFiresOnce) {
    PlaceSubject(5.0f);
    Start();
    RunUntilFiring(10.0);
    ASSERT_TRUE(Firing());
    auto current = [&] { return TaskControllerBase::GetCurrentState(rider_.taskController); };
    StateRunner::TickCurrent(&module_->runner);
    EXPECT_EQ(current(), nullptr) << "within the delay";
    // A full second is well past the half-second delay, so the next tick has to push the task.
    clock_.now += kSecond;
    StateRunner::TickCurrent(&module_->runner);
    TaskNode* fire = current();
    ASSERT_NE(fire, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(fire, Task8888::StaticType()));
    StateRunner::TickCurrent(&module_->runner);
    EXPECT_EQ(current(), fire) << "one task while it runs";
    EXPECT_TRUE(module_->Update(&rider_)) << "firing keeps the module going";
    // The state leaves only once its task has ended: this tick sees the completed task and the
    // Sync carries out the switch back.
    TaskNode::Complete(fire);
    StateRunner::TickCurrent(&module_->runner);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(module_->runner.GetCurrentDescriptor(), &Module::kIntervalState);
}

TEST_F(Module32Test, EngagingNeedsIdleACarrierNoRestrictionCurvesAndAnActiveRecord) {
    uint64_t value = 0;
    EXPECT_TRUE(module_->CanActivate(&rider_, &value));
    struct Case {
        const char* name;
        void (*breakIt)(Module32Test*);
        void (*mend)(Module32Test*);
    } cases[] = {
        {"busy", [](Module32Test* t) { t->rider_.idle = false; },
         [](Module32Test* t) { t->rider_.idle = true; }},
        {"no carrier", [](Module32Test* t) { t->rider_.carrierRecord.carrier = EntityHandle{}; },
         [](Module32Test* t) { t->rider_.carrierRecord.carrier = t->carrier_.GetHandle(); }},
        {"restricted", [](Module32Test* t) { t->rider_.restrictedKinds = 1; },
         [](Module32Test* t) { t->rider_.restrictedKinds = 0; }},
        {"no curves", [](Module32Test* t) { NamedRef::InitEmpty(&t->rider_.curveRef); },
         [](Module32Test* t) { NamedRef::Init(&t->rider_.curveRef, kCurveKey, 0); }},
        {"no record", [](Module32Test* t) { t->knowledge_.primary = nullptr; },
         [](Module32Test* t) { t->knowledge_.primary = &t->sighting_; }},
    };
    // Update is checked on a running module, so the same five conditions are tested both for
    // starting and for carrying on.
    Start();
    for (const Case& c : cases) {
        c.breakIt(this);
        EXPECT_FALSE(module_->CanActivate(&rider_, &value)) << c.name;
        EXPECT_FALSE(module_->Update(&rider_)) << c.name << ": losing it ends the module";
        // A failed Update leaves no trace: once the condition is restored the same module goes on
        // without a new activation.
        c.mend(this);
        EXPECT_TRUE(module_->Update(&rider_)) << c.name;
    }
    // Unlike the conditions above, a switch request is remembered in stopRequested, and it stays
    // until End clears it.
    module_->OnSwitchRequest(&rider_, "", "");
    EXPECT_FALSE(module_->Update(&rider_));
    module_->End(&rider_);
    EXPECT_EQ(module_->stopRequested, 0);
}

TEST_F(Module32Test, TheMoveAndActTaskQueryAnswersOnlyForThatTask) {
    // Three stages: no task at all, a current task of another type, and finally the type asked
    // for.
    EXPECT_EQ(GetCurrentTask69B1(&rider_), nullptr);
    Task8888Params fire;
    Task8888Params::Init(&fire);
    ASSERT_TRUE(
        TaskControllerBase::Push(rider_.taskController, 1, Task8888Params::kTypeId, &fire, sizeof fire));
    EXPECT_EQ(GetCurrentTask69B1(&rider_), nullptr);
    Task69B1Params move;
    Task69B1Params::Init(&move);
    ASSERT_TRUE(
        TaskControllerBase::Push(rider_.taskController, 1, Task69B1Params::kTypeId, &move, sizeof move));
    EXPECT_EQ(GetCurrentTask69B1(&rider_), TaskControllerBase::GetCurrentState(rider_.taskController));
}

}  // namespace

namespace {

// The item handler's commands, the slots' apply flag, the drawn interval and the state texts.
TEST_F(Module32Test, ActivationArmsTheSlotsAndTheStatesCommandTheItemAndDescribeTheirWait) {
    ItemHandler handler;
    static_cast<CharacterComponentTable*>(rider_.componentTable)->itemHandler = &handler;
    PlaceSubject(5.0f);
    // A nonzero start value, so the 0 expected below proves that entering the state wrote it.
    handler.fireDuration = 7;
    Start();
    EXPECT_EQ(handler.fireMode, 2) << "the interval starts with the second operation";
    EXPECT_EQ(handler.fireDuration, 0);
    ASSERT_NE(rider_.controllerSlots, nullptr);
    EXPECT_NE(rider_.controllerSlots->flags & ControllerSlots::kApplyFlag, 0);

    char text[64];
    // Entering the state draws nothing; the interval is drawn on the first tick, so the text
    // changes only after that.
    Module::Describe(module_, text, sizeof text);
    EXPECT_STREQ(text, "interval: not drawn");
    StateRunner::TickCurrent(&module_->runner);
    Module::Describe(module_, text, sizeof text);
    double left = -1.0;
    ASSERT_EQ(std::sscanf(text, "interval: %lf s", &left), 1) << text;
    // The hundredth of slack allows for the text's rounding.
    EXPECT_GE(left, 2.0 - 0.01) << "drawn within 2 to 4 s at 5 m";
    EXPECT_LE(left, 4.0 + 0.01);

    RunUntilFiring(10.0);
    ASSERT_TRUE(Firing());
    EXPECT_EQ(handler.fireMode, 1) << "the fire state starts with the first operation";
    EXPECT_EQ(handler.fireDuration, 0);
    Module::Describe(module_, text, sizeof text);
    EXPECT_STREQ(text, "fire in 0.50 s");
    // The remaining time is worked out from the clock when asked, with no tick between: 0.50 less
    // 0.25 leaves 0.25.
    clock_.now += kSecond / 4;
    Module::Describe(module_, text, sizeof text);
    EXPECT_STREQ(text, "fire in 0.25 s");

    module_->End(&rider_);
    EXPECT_EQ(rider_.controllerSlots->flags & ControllerSlots::kApplyFlag, 0);
    // The handler is a local, so the table must let go of it before TearDown deletes the table.
    static_cast<CharacterComponentTable*>(rider_.componentTable)->itemHandler = nullptr;
}

TEST_F(Module32Test, WithoutARecordTheTimingNeverElapsesAndAnEmptyStateDescribesNothing) {
    knowledge_.primary = nullptr;
    // kNeverTime stands for an interval not drawn yet; without a record the call must leave it
    // that way.
    GameTime next = kNeverTime;
    EXPECT_FALSE(Module::FireTimingElapsed(&rider_, clock_.now, &next));
    EXPECT_EQ(next, kNeverTime);
    // Room for the terminator alone: the text must be cut to an empty string and still be
    // terminated.
    char one[1] = {'x'};
    Module::Describe(module_, one, sizeof one);
    EXPECT_EQ(one[0], '\0');
}

TEST_F(Module32Test, EveryDrawnIntervalLiesWithinTheCurves) {
    PlaceSubject(5.0f);
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        // Reset for each seed, since an interval already drawn would otherwise be carried over.
        GameTime next = kNeverTime;
        Module::FireTimingElapsed(&rider_, clock_.now, &next);
        // One unit of slack, the smallest step of GameTime, for rounding when the drawn seconds
        // become fixed point.
        EXPECT_GE(next - clock_.now, 2 * kSecond - 1);
        EXPECT_LE(next - clock_.now, 4 * kSecond);
    }
}

}  // namespace
