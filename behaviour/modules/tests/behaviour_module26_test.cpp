/*
 * Drives a behaviour module through its life on a hand-moved clock: the engage gate, activation,
 * the face, visit and wander states, the idle pass and the stop conditions. The fixture joins one
 * character to a group, links it to an object with a few points and builds the module through the
 * registry. Tests then change the group stamp, clock, knowledge or timed status and watch the
 * runner's state, the current task and the trace count. A state change asked for by an activation,
 * enter call or tick is read after the runner has been synced, so the order is request, sync, then
 * check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module26.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_group_registry.h"
#include "character/core/cue_player.h"
#include "character/variants/character_variants.h"
#include "components/slot_components.h"
#include "engine/actors/parameter_set.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/render/trace_log.h"
#include "engine/spatial/obstacle_points.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/action_tasks.h"
#include "tasks/held_tasks.h"
#include "tasks/link_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule26;

constexpr float kPi = std::numbers::pi_v<float>;

// The sector (0..63) a horizontal direction falls in, angles counted from +x towards +z.
int32_t SectorOfDirection(const Vec4& d) {
    // atan2 yields -pi to pi, so negative angles are lifted by a full turn before scaling. The
    // direction (0, 0, 1) gives pi/2, a quarter of 64 sectors, hence sector 16. A tiny negative
    // angle can round up to a full turn and scale to 64, which the mask folds back to sector 0.
    float angle = std::atan2(d.z, d.x);
    if (angle < 0.0f) angle += 2.0f * kPi;
    return static_cast<int32_t>(angle * Module::kSectors / (2.0f * kPi)) & 63;
}

// Knowledge entry whose two answers are plain fields, so a test can move the age by a single time
// unit and flip the engage answer independently of it.
class AgedRecord : public KnowledgeEntryBase {
public:
    bool MayEngage() const override { return engage; }
    GameTime* TimeSince(GameTime* out) const override {
        *out = age;
        return out;
    }
    bool engage = true;
    GameTime age = 0;
};

// Knowledge that reports whichever entry the test points it at. It holds the pointer without
// owning it, and starts out with no primary entry.
class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// A slot-4 component that takes every action and keeps it running, so the facing task stays.
class AcceptingActionComponent : public CharacterComponent4 {
public:
    bool Start(const Vec4&, int32_t, const ComponentActionRequest&) override { return true; }
    bool IsActive() const override { return true; }
    bool IsRunning() const override { return true; }
};

// A variant-A member of a group of kind 1 stamped long ago, linked to an object with three of
// its eight points, on a manual clock, facing +z.
class Module26Test : public ::testing::Test {
public:
    // Besides the framework, the first test calls this by hand after TearDown, so everything built
    // here must be undone there. Members not assigned here keep their value across such a restart.
    void SetUp() override {
        // A fixed seed makes the random draws repeat from run to run; tests that need several
        // outcomes reseed for themselves.
        SeedRandom(26);
        self_.clock = &clock_;
        self_.scriptId = 0x2600;
        self_.componentTable = CharacterComponentTable::Create();
        ComponentTable::Set(self_.componentTable, 4, new AcceptingActionComponent);
        NavMesh::AddArea(Vec4{-20.0f, -1.0f, -20.0f, 1.0f}, Vec4{20.0f, 1.0f, 20.0f, 1.0f});
        object_.scriptId = 0x2601;
        self_.linkedEntityId = object_.scriptId;
        // Seen from the origin the three points lie at distances 3, 9 and 5, so nearest and
        // farthest are unambiguous. The other five keys stay unset on purpose, for the test that
        // counts warnings.
        ParameterSet::Set(&sockets_, Module::kPointKeys[0], Vec4{0.0f, 0.0f, 3.0f, 1.0f}, Vec4{});
        ParameterSet::Set(&sockets_, Module::kPointKeys[3], Vec4{0.0f, 0.0f, 9.0f, 1.0f}, Vec4{});
        ParameterSet::Set(&sockets_, Module::kPointKeys[5], Vec4{-5.0f, 0.0f, 0.0f, 1.0f}, Vec4{});
        Entity::SetPointParameterSet(&object_, &sockets_);
        ObstaclePoints::Clear();
        TraceLog::Reset();
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        CharacterGroupRegistry::Init(registry);
        CharacterGroupRegistry::JoinGroupLocked(registry, &self_, self_.scriptId, CharacterGroup::kPairKind,
                                                1, 0);
        // A stamp 1000 s old lies well past the 141 s settle time, so a test starts with a group
        // that lets the module engage unless it changes the stamp itself.
        Group()->activityStamp = clock_.now - SecondsToTime(1000.0);
        // The registry hands out the module by number, and the downcast relies on 26 being this
        // module's number. The fixture owns the result and deletes it in TearDown.
        module_ = static_cast<Module*>(BuildBehaviourModule(26));
        ASSERT_NE(module_, nullptr);
        ASSERT_TRUE(BehaviourModule::Init(module_, &self_, 26));
    }
    // The module goes first, while the character and the group registry it was initialised with
    // still exist. The parameter set is detached because sockets_ is declared after object_ and is
    // therefore destroyed before it. The registry, obstacle points and navigation areas are
    // reached through global calls, so they are emptied to keep one test from leaking into the
    // next.
    void TearDown() override {
        delete module_;
        delete self_.componentTable;
        self_.componentTable = nullptr;
        TaskControllerBase::Clear(self_.taskController);
        Entity::SetPointParameterSet(&object_, nullptr);
        CharacterGroupRegistry::Shutdown(GetCharacterGroupRegistry());
        ObstaclePoints::Clear();
        NavMesh::Reset();
        self_.timedStatus = nullptr;
    }
    // Looks the group up afresh on each call, since a test may have removed the character in
    // between. The result starts as null, and that stands if the lookup writes nothing.
    CharacterGroup* Group() {
        CharacterGroup* group = nullptr;
        CharacterGroupRegistry::FindGroupOf(GetCharacterGroupRegistry(), &self_, CharacterGroup::kPairKind,
                                            &group);
        return group;
    }
    // Takes the regular way in: the gate must agree, activation requests a state, and the sync
    // makes it current. A failed ASSERT returns from this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    void Start() {
        uint64_t value = 0;
        ASSERT_TRUE(module_->CanActivate(&self_, &value));
        module_->Activate(&self_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    // Runs the current state's update and returns whether the state wants to go on. It does not
    // sync, so a state requested during the update becomes visible after a separate Sync.
    bool Tick() { return StateRunner::TickCurrent(&module_->runner); }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(self_.taskController); }
    const StateDescriptor* State() { return module_->runner.GetCurrentDescriptor(); }

    ScopedAssertThrow assertThrow_;
    // Game time holds whole seconds in its upper 32 bits, so this is 5000 s. That leaves room for
    // stamps 1000 s in the past without going below zero.
    EntityClock clock_{0, GameTime{5000} << 32, 0};
    CharacterVariantA self_;
    WorldEntity object_;
    ParameterSet sockets_;
    Module* module_ = nullptr;
};

// The settle time is a strict bound: a stamp exactly 141 s old still refuses, and one time unit
// more, 1/2^32 s, engages. A missing stamp or a missing group refuses as well.
TEST_F(Module26Test, TheGroupDecidesWhetherItEngages) {
    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer. They reach the fixture
        // through a base class reference, which works from a derived test because the fixture's
        // members are public.
        void (*apply)(Module26Test&);
        bool engages;
    };
    const Case cases[] = {
        {"settled group", [](Module26Test&) {}, true},
        {"the group holds", [](Module26Test& t) { t.Group()->holdFlag = 1; }, false},
        {"stamped 141 s ago",
         [](Module26Test& t) { t.Group()->activityStamp = t.clock_.now - (GameTime{141} << 32); }, false},
        {"stamped just over 141 s ago",
         [](Module26Test& t) { t.Group()->activityStamp = t.clock_.now - (GameTime{141} << 32) - 1; }, true},
        {"never stamped", [](Module26Test& t) { t.Group()->activityStamp = kNeverTime; }, false},
        {"no group",
         [](Module26Test& t) {
             CharacterGroupRegistry::RemoveCharacter(GetCharacterGroupRegistry(), &t.self_);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases alter or remove the group, so each one gets a rebuilt fixture. Tearing down
        // first pairs with the framework's own SetUp, and the last SetUp is paired with the
        // framework's final TearDown.
        TearDown();
        SetUp();
        c.apply(*this);
        EXPECT_EQ(Module::CanEngage(&self_), c.engages);
    }
}

// The group from SetUp is already settled, so the record alone decides here. Unlike the group's
// settle time, the minimum age is inclusive: an age equal to it engages, and one unit less
// refuses.
TEST_F(Module26Test, APrimaryRecordMustAllowEngagingAndBeOldEnough) {
    RelationStyleRecord style;
    GetRelationStyleRecord(&style, &self_);
    AgedRecord record;
    Knowing knowing;
    knowing.primary = &record;
    self_.knowledge = &knowing;
    record.age = SecondsToTime(style.minKnowledgeAge);
    EXPECT_TRUE(Module::CanEngage(&self_));
    record.age -= 1;
    EXPECT_FALSE(Module::CanEngage(&self_)) << "too young";
    // The age goes back to the value that passed, so the refusal that follows can come from
    // nothing but the engage flag.
    record.age = SecondsToTime(style.minKnowledgeAge);
    record.engage = false;
    EXPECT_FALSE(Module::CanEngage(&self_)) << "its engage test fails";
    // The record and the knowledge are locals of this test and die before TearDown runs, so the
    // character must let go of them here.
    self_.knowledge = nullptr;
}

TEST_F(Module26Test, PointsAreFoundByDistanceAndMissingKeysAreWarnedAndSkipped) {
    // The capture has to exist before the searches, or their warnings would not be collected.
    ScopedLogCapture log;
    const Vec4 nearest = Module::FindPoint(&self_, true);
    const Vec4 farthest = Module::FindPoint(&self_, false);
    EXPECT_EQ(nearest.z, 3.0f);
    EXPECT_EQ(farthest.z, 9.0f);
    int32_t warnings = 0;
    for (const LogLine& line : log.Lines())
        if (line.text.find("has no point") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 10) << "five missing keys in each of the two searches";

    // Measured from where the character stands.
    self_.transform.position = Vec4{0.0f, 0.0f, 8.0f, 1.0f};
    // From (0, 0, 8) the points at z = 3, z = 9 and x = -5 are 5, 1 and about 9.4 away. The former
    // farthest point is now the nearest, which shows that distance is not taken from the world
    // origin.
    EXPECT_EQ(Module::FindPoint(&self_, true).z, 9.0f);
    EXPECT_EQ(Module::FindPoint(&self_, false).x, -5.0f);
    self_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};

    // Without a linked object there are no points to search. The result is then a value that fails
    // IsUsable, so callers must test it before using it as a position.
    self_.linkedEntityId = 0;
    EXPECT_FALSE(Module::IsUsable(Module::FindPoint(&self_, true)));
}

// The wait depends on h, the cosine between the facing and the direction to the farthest point.
// The facing (0.866, 0, 0.5) is 60 degrees off +z, so h = 0.5, and the last two cases pin its wait
// between 49 and 51 s above the short one.
TEST_F(Module26Test, AFarthestPointAheadWaitsLessAfterTheGroupsStampThanOneBehind) {
    struct Case {
        const char* name;
        Vec4 forward;
        double secondsSinceStamp;
        bool activates;
    };
    // The farthest point (0, 0, 9) lies along +z.
    const Case cases[] = {
        {"ahead, within the short wait", {0.0f, 0.0f, 1.0f, 0.0f}, Module::kWaitAhead - 1.0, false},
        {"ahead, past the short wait", {0.0f, 0.0f, 1.0f, 0.0f}, Module::kWaitAhead + 1.0, true},
        {"behind, past the short wait", {0.0f, 0.0f, -1.0f, 0.0f}, Module::kWaitAhead + 1.0, false},
        {"behind, past the long wait", {0.0f, 0.0f, -1.0f, 0.0f}, Module::kWaitBehind + 1.0, true},
        // Sideways (h = 0) waits the long wait; half ahead (h = 0.5) waits between the two.
        {"sideways", {1.0f, 0.0f, 0.0f, 0.0f}, Module::kWaitBehind - 1.0, false},
        {"half ahead, past the middle", {0.866f, 0.0f, 0.5f, 0.0f}, Module::kWaitAhead + 51.0, true},
        {"half ahead, short of the middle", {0.866f, 0.0f, 0.5f, 0.0f}, Module::kWaitAhead + 49.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        self_.transform.rotation = Quat::FromForward(c.forward);
        Group()->activityStamp = clock_.now - SecondsToTime(c.secondsSinceStamp);
        uint64_t value = 0;
        EXPECT_EQ(module_->CanActivate(&self_, &value), c.activates);
    }
    self_.linkedEntityId = 0;
    // 142 s is one second past the settle time, so the group itself no longer refuses.
    Group()->activityStamp = clock_.now - SecondsToTime(142.0);
    uint64_t value = 0;
    EXPECT_TRUE(module_->CanActivate(&self_, &value)) << "without a point only the settle time counts";
}

TEST_F(Module26Test, TheFirstActivationAnnouncesFacesAndVisitsThenLaterOnesWanderAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(TraceLog::Count(1), 1);
    EXPECT_EQ(State(), &Module::kFaceState);
    TaskNode* face = Current();
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(face, TaskFC99::StaticType()));
    EXPECT_EQ(static_cast<TaskFC99*>(face)->params.target.z, 9.0f) << "faces the farthest point";

    // Completing the task by hand stands in for the turn being finished. The next tick then
    // requests the visit, and the sync enters it.
    TaskNode::Complete(face);
    EXPECT_TRUE(Tick());
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(State(), &Module::kVisitState);
    TaskNode* visit = Current();
    ASSERT_NE(visit, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(visit, TaskCB93::StaticType()));
    EXPECT_EQ(static_cast<TaskCB93*>(visit)->params.position.z, 3.0f) << "the nearest point";
    EXPECT_EQ(static_cast<TaskCB93*>(visit)->params.objectKind, Module::kVisitObjectKey);

    EXPECT_TRUE(Tick());
    const GameTime started = clock_.now;
    EXPECT_EQ(module_->visitStart, started);
    // The clock has to move between the two ticks; otherwise a second write of visitStart would
    // store the same value and go unnoticed.
    clock_.now += SecondsToTime(1.0);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->visitStart, started) << "set once";
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(State(), &Module::kVisitState) << "a second of the visit's 20";

    // The module is ended and its runner stopped before it is activated again, so the second
    // activation starts from a stopped runner but with the module's kept fields.
    module_->End(&self_);
    EXPECT_EQ(TraceLog::Count(1), 2) << "the end is traced";
    BehaviourModule::StopRunner(module_);
    module_->Activate(&self_, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(State(), &Module::kWanderState) << "no second announcement, face or visit";
    EXPECT_EQ(TraceLog::Count(1), 2);
    EXPECT_EQ(module_->visitStart, started) << "kept over the deactivation";
}

// Each visit update stamps the character's timed status ahead.
TEST_F(Module26Test, AVisitLeavesForWanderingOnceItsDurationPassed) {
    TimedStatus status;
    TimedStatus::Init(&status);
    self_.timedStatus = &status;
    ASSERT_NO_FATAL_FAILURE(Start());
    // A visit start that is already set is not overwritten, so presetting it makes the visit look
    // 1000 s old, far beyond its 20 s, without running the clock.
    module_->visitStart = clock_.now - SecondsToTime(1000.0);
    Module::EnterVisitState(module_);
    StateRunner::Sync(&module_->runner);
    ASSERT_NE(Current(), nullptr);
    // The update that finds the visit over still stamps the status and returns true. It requests
    // wandering rather than stopping the runner, and the sync below carries that out.
    EXPECT_TRUE(Tick());
    EXPECT_EQ(status.floorStamp, clock_.now + SecondsToTime(Module::kStatusSeconds));
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(State(), &Module::kWanderState);
}

// The anchor lies in an occupied run of sectors, so the drawn heading falls among occupied
// sectors; the pick is drawn from the first half of the next free run above it (at most 7).
TEST_F(Module26Test, AHeadingInAnOccupiedSectorTakesOneOfTheFirstFreeSectorsAbove) {
    struct Case {
        const char* name;
        // One bit per sector, set where the sector is taken. The first mask clears bits 10 to 19
        // and sets the rest; the second sets bits 0 to 29.
        uint64_t occupied;
        // The added half aims at the middle of a sector: 40.5 is 40.5 * 360 / 64, about 228
        // degrees. The anchor sits far from the free run, so the random turn away from it still
        // ends among occupied sectors.
        float towardSector;
        int32_t lowest;
        int32_t highest;
    } cases[] = {
        // Free 10 to 19: the first free sector above wraps past 63 to 10; half the run is 6.
        {"free run below", ~(((uint64_t{1} << 10) - 1) << 10), 40.5f, 10, 15},
        // Free 30 to 63: no occupied sector above, so the run ends at sector 0 plus 64; at most 7.
        {"free to the top", (uint64_t{1} << 30) - 1, 15.5f, 30, 36},
    };
    const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float toward = c.towardSector * 2.0f * kPi / Module::kSectors;
        const Vec4 anchor{10.0f * std::cos(toward), 0.0f, 10.0f * std::sin(toward), 1.0f};
        std::set<int32_t> picked;
        // The pick is random, so forty seeds are tried: each result must lie inside the allowed
        // range, and together they must show more than one sector.
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            SeedRandom(seed);
            const int32_t sector =
                SectorOfDirection(Module::PickWanderPoint(at, anchor, c.occupied, 0.0f) - at);
            EXPECT_GE(sector, c.lowest) << seed;
            EXPECT_LE(sector, c.highest) << seed;
            picked.insert(sector);
        }
        EXPECT_GT(picked.size(), 1u) << "drawn, not always the first free sector";
    }
}

TEST_F(Module26Test, TwoObstaclesOccupyTheirSectorsAndTheWanderPointAvoidsThem) {
    const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
    ObstaclePoints::Add(Vec4{5.0f, 0.0f, 0.0f, 1.0f});   // along +x: sector 0, wrapping below it
    ObstaclePoints::Add(Vec4{0.0f, 0.0f, 5.0f, 1.0f});   // along +z: sector 16
    ObstaclePoints::Add(Vec4{0.0f, 0.0f, 40.0f, 1.0f});  // outside the band
    ObstaclePoints::Add(Vec4{-5.0f, 7.0f, 0.0f, 1.0f});  // above: outside the band, its height weighed up
    // An obstacle covers a range of sectors around its direction, not just the one it lies in. The
    // one along +x therefore also marks sector 63. The clear bit 32 shows that the raised obstacle
    // at x = -5 was left out.
    const uint64_t occupied = Module::ComputeOccupiedSectors(at);
    EXPECT_TRUE(occupied & 1u);
    EXPECT_TRUE(occupied >> 63 & 1u) << "the range wraps past 63";
    EXPECT_TRUE(occupied >> 16 & 1u);
    EXPECT_FALSE(occupied >> 32 & 1u) << "nothing along -x";
    EXPECT_FALSE(occupied >> 48 & 1u);

    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SeedRandom(seed);
        // This anchor lies about 9.5 degrees from +x, which is sector 1.
        const Vec4 anchor{3.0f, 0.0f, 0.5f, 1.0f};  // heading into the first obstacle's sectors
        const Vec4 point = Module::PickWanderPoint(at, anchor, occupied, 0.0f);
        const int32_t sector = SectorOfDirection(point - at);
        EXPECT_FALSE(occupied >> sector & 1u) << "seed " << seed << " sector " << sector;
    }
}

// Both masks leave nothing to correct: with 0 no sector is taken, and with all bits set there is
// no free one to move to. Reseeding with the same number before each call makes the draws equal,
// so the two points must match exactly.
TEST_F(Module26Test, AnEmptyOrFullSectorMaskLeavesTheHeadingAsDrawn) {
    const Vec4 at{1.0f, 0.0f, 2.0f, 1.0f};
    const Vec4 anchor{6.0f, 0.0f, -3.0f, 1.0f};
    SeedRandom(7);
    const Vec4 empty = Module::PickWanderPoint(at, anchor, 0, 0.0f);
    SeedRandom(7);
    const Vec4 full = Module::PickWanderPoint(at, anchor, ~uint64_t{0}, 0.0f);
    EXPECT_EQ(empty.x, full.x);
    EXPECT_EQ(empty.z, full.z);
    const Vec4 step = empty - at;
    const float length = std::sqrt(step.x * step.x + step.z * step.z);
    EXPECT_GE(length, Module::kStepMin);
    EXPECT_LE(length, Module::kStepMin + Module::kStepRange);
    // Turned at most the largest turn away from the anchor's direction (-45 degrees here).
    const float off = std::fabs(std::atan2(step.z, step.x) - std::atan2(-5.0f, 5.0f));
    // The drawn turn has a lower bound too, so the heading does not point straight at the anchor.
    // The small tolerance absorbs rounding in the two atan2 calls. Subtracting the angles needs no
    // wrapping while turns stay below 135 degrees, as the anchor lies at -45.
    EXPECT_LE(off, Module::kTurnMin + Module::kTurnRange + 1e-4f);
    EXPECT_GE(off, Module::kTurnMin - 1e-4f);
}

TEST_F(Module26Test, WanderingMovesWhereTheTimedStatusAcceptsAndGivesUpAfterRepeatedRefusals) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Module::EnterWanderState(module_);
    StateRunner::Sync(&module_->runner);
    ASSERT_EQ(State(), &Module::kWanderState);
    int32_t ticks = 0;
    while (Tick()) ++ticks;
    // Each refused tick adds kFailStep until kFailLimit is reached. With a ratio of n, n ticks
    // return true and the following one returns false, which ends the loop.
    EXPECT_EQ(ticks, static_cast<int32_t>(Module::kFailLimit / Module::kFailStep)) << "no timed status";

    TimedStatus status;
    TimedStatus::Init(&status);
    status.linked = object_.GetHandle();
    self_.timedStatus = &status;
    Module::EnterWanderState(module_);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(Tick());
    TaskNode* move = Current();
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(move, MoveToTask::StaticType()));
    EXPECT_EQ(static_cast<MoveToTask*>(move)->params.type, Module::kModuleId);
    // The second tick must not start another move. Comparing the task pointers shows that the
    // first one was kept and not replaced by an equal one.
    EXPECT_TRUE(Tick());
    EXPECT_EQ(Current(), move) << "a running move is left alone";
}

TEST_F(Module26Test, AnIdlePassPlaysACueAtADrawnIntervalColouredByARecentVisit) {
    RelationStyleRecord style;
    GetRelationStyleRecord(&style, &self_);
    // With a recency of zero no visit could count as recent, and the two visit cases below would
    // not differ.
    ASSERT_GT(style.cueRecency, 0.0f);
    const CueRecord cue{0x26c};
    CuePlayer player;
    CuePlayer::Init(&player, &self_, 0, nullptr);
    self_.cuePlayer = &player;
    self_.cueRecord = &cue;
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(module_->Update(&self_));
    ASSERT_EQ(player.playCount, 1u);
    EXPECT_EQ(player.last.cue, 0x26cu);
    EXPECT_EQ(player.last.stimulus, Module::kPlainStimulus) << "no visit yet";
    EXPECT_EQ(player.last.level, 1);
    const GameTime wait = module_->nextCueTime - clock_.now;
    EXPECT_GE(wait, SecondsToTime(style.cueIntervalMin));
    EXPECT_LE(wait, SecondsToTime(style.cueIntervalMax));
    // Stopping the player leaves the due time as the reason the next update stays silent, rather
    // than a cue that is still playing.
    CuePlayer::Stop(&player);
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_EQ(player.playCount, 1u) << "the next cue is not due";

    // A visit begun less than the recency ago colours the cue with the module's own stimulus.
    clock_.now = module_->nextCueTime;
    // This makes the visit one time unit younger than the recency, the oldest age that still
    // counts as recent. The case further down uses exactly the recency and gets the plain
    // stimulus, so the bound is strict.
    module_->visitStart = clock_.now - SecondsToTime(style.cueRecency) + 1;
    EXPECT_TRUE(module_->Update(&self_));
    ASSERT_EQ(player.playCount, 2u);
    EXPECT_EQ(player.last.stimulus, Module::kModuleId);
    CuePlayer::Stop(&player);
    // The previous update drew a new due time, so it is read again here. Setting the clock to
    // exactly that time is enough for the cue to play.
    clock_.now = module_->nextCueTime;
    module_->visitStart = clock_.now - SecondsToTime(style.cueRecency);
    EXPECT_TRUE(module_->Update(&self_));
    ASSERT_EQ(player.playCount, 3u);
    EXPECT_EQ(player.last.stimulus, Module::kPlainStimulus) << "a visit as old as the recency";
    CuePlayer::Stop(&player);
    // The player and the cue record are locals, so the character drops both pointers before they
    // go out of scope.
    self_.cuePlayer = nullptr;
    self_.cueRecord = nullptr;
}

TEST_F(Module26Test, TheModuleStopsWhenTheGroupGoesOrHolds) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(module_->Update(&self_));
    Group()->holdFlag = 1;
    EXPECT_FALSE(module_->Update(&self_));
    // The hold is lifted so that the missing group is the one remaining reason to stop.
    Group()->holdFlag = 0;
    Module::EnterWanderState(module_);
    // The character leaves after the wander state was requested but before the sync, so the loss
    // is met while the state is being entered. Entering then requests a stop, and the next tick
    // returns false.
    CharacterGroupRegistry::RemoveCharacter(GetCharacterGroupRegistry(), &self_);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(module_->stopRequested, 1) << "the wander state finds no group";
    EXPECT_FALSE(Tick());
}

}  // namespace
