#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <new>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module50.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/pose_values.h"
#include "character/class/typed_objects.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "components/slot_components.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/data/named_records.h"
#include "engine/memory/memory.h"
#include "engine/navigation/nav_query.h"
#include "engine/players/play_mode.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/restricted_areas.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/tag_set.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "entities/types/typed_object_entity.h"
#include "gameplay/pair_link_object.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/action_tasks.h"
#include "tasks/data_record_registry.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task9bed.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule50;

// A variant-A companion whose request names its bound character, both in one pair group, on
// a manual clock.
class CompanionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SeedRandom(50);
        SetPlayMode(2);
        bound_.scriptId = 0x50b;
        companion_.scriptId = 0x50a;
        companion_.clock = &clock_;
        bound_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        companion_.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
        companion_.boundCharacter = bound_.GetHandle();
        companion_.requestSlot = CreateRequestHolder<ActionRequestHolder>(companion_.GetHandle());
        TypedPayloadA9a0 payload{};
        TypedPayloadA9a0::Construct(&payload, bound_.GetHandle(), 0, 0, 0, 0);
        RequestHolder::Assign(companion_.requestSlot, &payload);
        CharacterGroupRegistry::Init(GetCharacterGroupRegistry());
        module_ = static_cast<Module*>(BuildBehaviourModule(50));
        ASSERT_NE(module_, nullptr);
        module_->owner = &companion_;
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
    }
    void TearDown() override {
        // Nothing of the test's world owns the objects it placed.
        for (WorldEntity* placed : placed_) {
            placed->Remove();
            delete placed;
        }
        delete module_;
        CharacterGroupRegistry::Shutdown(GetCharacterGroupRegistry());
        SetPlayMode(0);
    }
    void Group() {
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        CharacterGroupRegistry::JoinGroupLocked(registry, &bound_, bound_.scriptId, 1, 1, 0);
        CharacterGroupRegistry::JoinGroupLocked(registry, &companion_, bound_.scriptId, 1, 2, 0);
    }
    void Enter(int32_t state) {
        Module::SwitchToState(module_, state);
        StateRunner::Sync(&module_->runner);
        ASSERT_TRUE(module_->InState(state));
    }
    // Each object the tick placed is kept for the tear-down.
    bool Tick() {
        const bool answer = StateRunner::TickCurrent(&module_->runner);
        WorldEntity* placed = module_->placedObjectHandle.Resolve();
        if (placed != nullptr && std::find(placed_.begin(), placed_.end(), placed) == placed_.end())
            placed_.push_back(placed);
        return answer;
    }
    // Whether the registry's lock was let go: a writer takes it at once.
    static bool RegistryUnlocked() {
        // A hold left behind would keep this writer waiting, and the watchdog would end the test.
        RwExclusiveHold hold(&GetCharacterGroupRegistry()->lock);
        return true;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, GameTime{5000} << 32, 0};
    Character bound_;
    CharacterVariantA companion_;
    Module* module_ = nullptr;
    std::vector<WorldEntity*> placed_;
};

TEST_F(CompanionTest, OnlyAVariantACompanionInItsTargetsGroupIsEligibleAndTheLockIsLetGo) {
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&companion_, &value)) << "in no group";
    EXPECT_TRUE(RegistryUnlocked());
    Group();
    EXPECT_TRUE(module_->CanActivate(&companion_, &value));
    EXPECT_TRUE(RegistryUnlocked());
    Character plain;
    plain.requestSlot = companion_.requestSlot;
    EXPECT_FALSE(Module::IsBoundToRequestTarget(&plain)) << "not a companion";
    plain.requestSlot = nullptr;
    RequestHolder::Clear(companion_.requestSlot);
    EXPECT_FALSE(module_->CanActivate(&companion_, &value)) << "no request target";
}

TEST_F(CompanionTest, AMeetingExactly1200SecondsAgoDoesNotGreet) {
    Group();
    const struct {
        GameTime age;
        bool greets;
    } cases[] = {
        {(GameTime{1200} << 32) - 1, true},
        {GameTime{1200} << 32, false},
    };
    for (const auto& k : cases) {
        companion_.companionStamp = clock_.now - k.age;
        module_->Activate(&companion_, 0, 0);
        EXPECT_EQ(module_->runner.GetPendingSwitch() == Module::GetStateDescriptor(Module::kStateC),
                  k.greets);
        module_->runner.ClearPendingSwitch();
    }
    // Far from its follow point, a companion that greets nobody follows.
    companion_.companionStamp = kNeverTime;
    module_->Activate(&companion_, 0, 0);
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kStateA));
}

TEST_F(CompanionTest, ModeCode2GoesOutOnlyWhenApplyChanges) {
    Group();
    SetPlayMode(3);
    module_->Activate(&companion_, 0, 0);
    EXPECT_NE(module_->moduleFlags & Module::kModeApplied, 0);
    StateRunner::Sync(&module_->runner);
    companion_.modeCode = 77;
    module_->Update(&companion_);
    EXPECT_EQ(companion_.modeCode, 77) << "apply still true: nothing is sent again";
    SetPlayMode(2);
    module_->Update(&companion_);
    EXPECT_EQ(companion_.modeCode, 5);
    EXPECT_EQ(module_->moduleFlags & Module::kModeApplied, 0);
    companion_.modeCode = 77;
    module_->Update(&companion_);
    EXPECT_EQ(companion_.modeCode, 77);
}

// The follow range compares world positions: the follow point handed over is where the
// companion would stand, not an offset from it.
TEST_F(CompanionTest, TheFollowRangeComparesWorldPositions) {
    companion_.boundCharacter = EntityHandle{};
    const Vec4 near{10.5f, 0.0f, 0.0f, 1.0f};
    const Vec4 offsetOnly{0.5f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(module_->IsWithinFollowRange(&companion_, near, false, 1.0f));
    EXPECT_FALSE(module_->IsWithinFollowRange(&companion_, offsetOnly, false, 1.0f));
    // With a bound character, nearness to it decides first.
    companion_.boundCharacter = bound_.GetHandle();
    bound_.transform.position = Vec4{10.2f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(module_->IsWithinFollowRange(&companion_, offsetOnly, false, 1.0f));
}

TEST_F(CompanionTest, EachCueGoesOutOncePerStateObjectAndTheFirstWinsATickPassingBoth) {
    companion_.componentTable = CharacterComponentTable::Create();
    ASSERT_NE(companion_.componentTable, nullptr);
    // A component that takes the approach's action, so the look task runs.
    class AcceptingComponent : public CharacterComponent4 {
    public:
        bool Start(const Vec4&, int32_t, const ComponentActionRequest&) override { return true; }
    };
    void* block = MemAlloc(sizeof(AcceptingComponent));
    ASSERT_NE(block, nullptr);
    auto* component = new (block) AcceptingComponent();
    component->entity = &companion_;
    ComponentTable::Set(companion_.componentTable, 4, component);
    ComponentRequest request;
    request.type = Module::kCueEntry;
    CharacterComponent4::SubmitRequest(component, request);
    Character::SetBusy(&bound_, true);  // the approach goes on while the bound character is busy
    TagSet* tags = &companion_.engagement.tags;

    Enter(Module::kStateD);
    component->animationValue = 1.0f;  // past both thresholds
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(TagSet::Has(tags, Module::kCueA));
    EXPECT_FALSE(TagSet::Has(tags, Module::kCueB)) << "one cue a tick";
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(TagSet::Has(tags, Module::kCueB));
    tags->count = 0;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(tags->count, 0) << "each once per state object";

    // A new state object sends them again.
    Enter(Module::kStateA);
    Enter(Module::kStateD);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(TagSet::Has(tags, Module::kCueA));
}

// Within the engaged range of its follow point, a phase that has not started yet, or ended
// strictly more than 540 s ago, is late and sends the companion to catch up.
TEST_F(CompanionTest, TheEngagedPhaseStartsAtOnceOrAfterItsDelayAndIsLateOnlyPast540Seconds) {
    CompanionTuning::Delay delay{10.0f, 20.0f};
    CompanionTuning tuning{};
    tuning.delay = &delay;
    NameRegistry::Register(Module::kTuningName, &tuning);
    companion_.boundCharacter = EntityHandle{};
    companion_.transform.position = module_->ComputeFollowPoint(&companion_, nullptr).position;
    for (const float chance : {1.0f, 0.0f}) {
        tuning.startChance = chance;
        Enter(Module::kStateF);
        EXPECT_TRUE(Tick());
        EXPECT_EQ(module_->runner.HasPendingSwitch(), chance == 0.0f)
            << "a delayed phase is late before it starts";
        module_->runner.ClearPendingSwitch();
    }
    tuning.startChance = 1.0f;
    Enter(Module::kStateF);
    clock_.now += GameTime{540} << 32;
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(module_->runner.HasPendingSwitch()) << "exactly 540 s is not late";
    clock_.now += 1;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kStateB));
    NameRegistry::Unregister(Module::kTuningName);
}

// Once its phase has started the engaged companion places its object at the follow point and
// uses it; a new placing lets the last object's handle go.
TEST_F(CompanionTest, TheEngagedPhasePlacesItsObjectAtTheFollowPointAndUsesIt) {
    TypeRegistry::Build();
    CompanionTuning tuning{};
    tuning.startChance = 1.0f;
    NameRegistry::Register(Module::kTuningName, &tuning);
    TypedObjectRecord record{};
    record.key = Module::kPlacedObjectRecord;
    record.options[3] = 9;
    const uint64_t keys[] = {record.key};
    void* const records[] = {&record};
    const DataRecordTable table{1, keys, records};
    DataRecordRegistry registry{nullptr};
    registry.recordTable = &table;
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry);
    // The bound character's navigation forgets its companion.
    bound_.navAgent.index = 0;
    bound_.navAgent.companion = companion_.GetHandle();
    const uint64_t usesBefore = UseInteractiveEntityTask::StaticType()->started.load();
    Enter(Module::kStateF);
    EXPECT_TRUE(Tick());
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, nullptr);
    EXPECT_FALSE(bound_.navAgent.companion.IsSet());
    bound_.navAgent.index = NavAgentRecord::kUnbound;
    auto* placed = TypedObjectEntity::Cast(module_->placedObjectHandle.Resolve());
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->transform.position, module_->ComputeFollowPoint(&companion_, nullptr).position);
    EXPECT_EQ(placed->description.recordKey, Module::kPlacedObjectRecord);
    EXPECT_EQ(placed->description.spawnerValue, companion_.scriptId);
    EXPECT_EQ(placed->description.options[4], 9) << "the record's spawn options";
    EXPECT_EQ(bound_.touched, 1);
    // The use started on the placed object; a plain prop offers no user entry, so the use ends
    // at once and the next step places again, letting the last object's handle go.
    EXPECT_EQ(UseInteractiveEntityTask::StaticType()->started.load(), usesBefore + 1);
    const int32_t released = Handle16::ReleasedCount();
    EXPECT_TRUE(Tick());
    WorldEntity* second = module_->placedObjectHandle.Resolve();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, placed);
    EXPECT_EQ(Handle16::ReleasedCount(), released + 1);
    EXPECT_EQ(UseInteractiveEntityTask::StaticType()->started.load(), usesBefore + 2);
    NameRegistry::Unregister(Module::kTuningName);
}

}  // namespace

// Activation starts afresh: a stop asked before is forgotten, and outside play mode 3 a
// character whose timed status runs takes mode code 1.
TEST_F(CompanionTest, ActivationForgetsAStopAndTakesTheModeCodeOfItsStatus) {
    Group();
    TimedStatus status{};
    TimedStatus::Init(&status);
    companion_.timedStatus = &status;
    for (const bool active : {false, true}) {
        if (active) status.current.stamp = clock_.now;  // a report adopted now
        module_->moduleFlags = Module::kStopRequested;
        module_->Activate(&companion_, 0, 0);
        EXPECT_EQ(module_->moduleFlags & Module::kStopRequested, 0);
        EXPECT_EQ(companion_.modeCode, TimedStatus::IsActive(&status) ? 1 : 0);
    }
    companion_.timedStatus = nullptr;
}

// A waiting cue is played on activation at level 1 with the module's stimulus; the greeting
// follows only when the companion also has a primary record.
TEST_F(CompanionTest, AWaitingCueIsPlayedOnActivation) {
    const CueRecord cue{0xc0e};
    CuePlayer player;
    CuePlayer::Init(&player, &companion_, 0, nullptr);
    companion_.cuePlayer = &player;
    module_->Activate(&companion_, 0, 0);
    EXPECT_EQ(player.playCount, 0u) << "no cue waits";
    companion_.pendingCue = 1;
    module_->Activate(&companion_, 0, 0);
    EXPECT_EQ(player.playCount, 0u) << "the player has no record ready";
    player.current = &cue;
    module_->Activate(&companion_, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(player.playCount, 1u);
    EXPECT_EQ(player.last.cue, 0xc0eu);
    EXPECT_EQ(player.last.stimulus, Module::kCueStimulus);
    EXPECT_EQ(player.last.level, 1);
    EXPECT_FALSE(module_->InState(Module::kStateC)) << "no primary record";
    companion_.cuePlayer = nullptr;
}

// The companion aims ahead of its request target along the way the target faces (its z axis),
// level with the point.
TEST_F(CompanionTest, TheAimRequestLooksAheadOfTheTargetAlongItsFacing) {
    bound_.transform.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 point{2.0f, 0.5f, 3.0f, 1.0f};
    const ControllerRequest request = module_->BuildAimRequest(&companion_, point);
    ASSERT_EQ(request.hasParams, 1);
    Vec4 aim{};
    std::memcpy(&aim, request.params, sizeof aim);
    EXPECT_NEAR(aim.x, 6.0f, 1e-4f);
    EXPECT_NEAR(aim.y, 0.5f, 1e-4f);
    EXPECT_NEAR(aim.z, 3.0f, 1e-4f);
}

// What the bound character is doing decides the follow range, the settle test and the busy
// test; a variant-C follower stopped by its engine check is never within range.
TEST_F(CompanionTest, TheBoundCharactersStateDecidesTheRangeSettleAndBusyTests) {
    bound_.transform.position = Vec4{10.2f, 0.0f, 0.0f, 1.0f};
    const Vec4 far{40.0f, 0.0f, 0.0f, 1.0f};
    CharacterComponentC component;
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    table->componentC = &component;
    bound_.componentTable = table;
    companion_.flags |= 0x02;
    const struct {
        const char* what;
        uint8_t checkA;
        bool busy;
        uint8_t componentBusy;
        bool inRange;
        bool settled;
        bool boundBusy;
    } cases[] = {
        {"free", 0, false, 0, true, false, false},
        {"its engine check passes", 1, false, 0, false, true, false},
        {"busy", 0, true, 0, false, false, true},
        {"its component C is busy", 0, false, 1, true, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        bound_.engineCheckA = k.checkA;
        Character::SetBusy(&bound_, k.busy);
        component.busy = k.componentBusy;
        EXPECT_EQ(module_->IsWithinFollowRange(&companion_, far, false, 1.0f), k.inRange);
        EXPECT_EQ(module_->IsSettledNearPoint(&companion_, companion_.transform.position), k.settled);
        EXPECT_EQ(module_->IsBoundCharacterBusy(&companion_), k.boundBusy);
    }
    Character::SetBusy(&bound_, false);
    bound_.engineCheckA = 0;
    // Strict, a bound character standing at its own move goal does not count.
    EXPECT_FALSE(module_->IsWithinFollowRange(&companion_, far, true, 1.0f));
    table->componentC = nullptr;  // the table stays the bound character's

    CharacterVariantC follower;
    follower.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 beside{1.2f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(module_->IsWithinFollowRange(&follower, beside, false, 1.0f));
    follower.engineCheckA = 1;
    EXPECT_FALSE(module_->IsWithinFollowRange(&follower, beside, false, 1.0f));
}

// A target at the origin, unturned, moving as the test says.
class MovingTarget : public Character {
public:
    Vec4* GetVelocity(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    Vec4 velocity{};
};

// The companion's request names the target, through the payload the caller keeps.
void FollowTarget(Character* companion, MovingTarget* target, TypedPayloadA9a0* payload) {
    target->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    target->transform.rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    TypedPayloadA9a0::Construct(payload, target->GetHandle(), 0, 0, 0, 0);
    RequestHolder::Assign(companion->requestSlot, payload);
}

// The companion keeps to the side of the target it stands on, unless its partner's link holds
// while the target moves fast: then it keeps to the positive side.
TEST_F(CompanionTest, ALinkedPartnerOfAFastTargetKeepsTheCompanionOnThePositiveSide) {
    MovingTarget target;
    TypedPayloadA9a0 payload{};
    FollowTarget(&companion_, &target, &payload);
    CharacterVariantC partner;
    PairLinkObject link;
    partner.linkObjectHandle = link.GetHandle();
    companion_.boundCharacter = partner.GetHandle();
    companion_.transform.position = Vec4{-10.0f, 0.0f, 0.0f, 1.0f};
    const struct {
        const char* what;
        uint8_t linkState;
        float speed;
        float x;
    } cases[] = {
        // Off the navigation surface each point steps a further 0.5 aside.
        {"its own side", 0, 3.0f, -2.0f},
        {"linked, the target slow", PairLinkObject::kLinked, 0.5f, -2.0f},
        {"linked, the target fast", PairLinkObject::kLinked, 3.0f, 2.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        link.linkState = k.linkState;
        target.velocity = Vec4{0.0f, 0.0f, k.speed, 0.0f};
        EXPECT_NEAR(module_->ComputeFollowPoint(&companion_, nullptr).position.x, k.x, 1e-4f);
    }
}

// Leaving the approach of its bound character, a variant-A companion leaves its handle with the
// bound character's navigation.
TEST_F(CompanionTest, LeavingTheApproachRegistersTheCompanionWithItsBoundCharacter) {
    bound_.navAgent.index = 0;
    bound_.navAgent.companion = EntityHandle{};
    bound_.touched = 0;
    Enter(Module::kStateD);
    Enter(Module::kStateA);
    EXPECT_EQ(bound_.navAgent.companion, companion_.GetHandle());
    EXPECT_EQ(bound_.touched.load(), 1);
    bound_.navAgent.index = NavAgentRecord::kUnbound;
}

// While its walk runs, the following companion keeps it current: the new destination, gait 1
// for a variant-A companion, and the pace flag of a fast target.
TEST_F(CompanionTest, TheRunningFollowWalkTakesTheGaitAndThePaceOfAFastTarget) {
    MovingTarget target;
    TypedPayloadA9a0 payload{};
    FollowTarget(&companion_, &target, &payload);
    companion_.boundCharacter = EntityHandle{};
    companion_.transform.position = Vec4{20.0f, 0.0f, 0.0f, 1.0f};
    Enter(Module::kStateA);
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.destination = LocationRef::At(Vec4{30.0f, 0.0f, 0.0f, 1.0f});
    params.settings.moveMode = 0;
    TaskControllerBase::Push(companion_.taskController, 2, MoveToTaskParams::kTypeId, &params, sizeof params);
    auto* move = static_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(companion_.taskController));
    ASSERT_NE(move, nullptr);
    for (const float speed : {0.5f, 3.0f}) {
        SCOPED_TRACE(speed);
        target.velocity = Vec4{speed, 0.0f, 0.0f, 0.0f};
        EXPECT_TRUE(Tick());
        ASSERT_EQ(TaskControllerBase::GetCurrentState(companion_.taskController), move);
        EXPECT_EQ(move->params.settings.moveMode, 1);
        EXPECT_EQ(move->params.settings.flagA, speed > 1.0f ? 1 : 0);
        LocationRef at;
        move->GetDestination(&at);
        EXPECT_LT(LocationRef::GetPosition(at).x, 5.0f) << "the follow point beside the target";
    }
}

// A quiet play mode gives mode code 5 on activation; play mode 3 gives 2 and marks it applied.
TEST_F(CompanionTest, ActivationInAQuietOrAppliedPlayModeTakesItsModeCode) {
    Group();
    const struct {
        int32_t play;
        int32_t code;
        bool applied;
    } cases[] = {{4, 5, false}, {3, 2, true}, {2, 0, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.play);
        SetPlayMode(k.play);
        module_->Activate(&companion_, 0, 0);
        EXPECT_EQ(companion_.modeCode, k.code);
        EXPECT_EQ((module_->moduleFlags & Module::kModeApplied) != 0, k.applied);
    }
}

// A new follow walk carries the pace flag only for a fast target.
TEST_F(CompanionTest, ANewFollowWalkTakesThePaceOfTheTarget) {
    companion_.boundCharacter = EntityHandle{};
    companion_.transform.position = Vec4{20.0f, 0.0f, 0.0f, 1.0f};
    bound_.transform.rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    Enter(Module::kStateA);
    EXPECT_TRUE(Tick());
    auto* move = static_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(companion_.taskController));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->params.settings.flagA, 0) << "the target stands still";
    EXPECT_EQ(move->params.settings.flagB, 1) << "a variant-A companion runs outside play mode 3";
    EXPECT_NEAR(LocationRef::GetPosition(move->params.destination).x, 2.0f, 1e-4f)
        << "beside the target, a side step out off the navigation surface";
    // In play mode 3 it runs only to a destination farther than the run distance.
    TaskControllerBase::CancelCurrent(companion_.taskController);
    SetPlayMode(3);
    companion_.transform.position = Vec4{8.0f, 0.0f, 0.0f, 1.0f};
    Enter(Module::kStateA);
    EXPECT_TRUE(Tick());
    move = static_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(companion_.taskController));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->params.settings.flagB, 0) << "near, in play mode 3";
    SetPlayMode(2);
}

// Outside the group of its target's id, a companion is eligible as the group's member of role 1.
TEST_F(CompanionTest, InAnotherGroupOnlyTheMemberOfRole1IsEligible) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    for (const int32_t role : {1, 2}) {
        SCOPED_TRACE(role);
        CharacterGroupRegistry::Shutdown(registry);
        CharacterGroupRegistry::Init(registry);
        CharacterGroupRegistry::JoinGroupLocked(registry, &companion_, 0x999, 1, role, 0);
        CharacterGroupRegistry::JoinGroupLocked(registry, &bound_, 0x999, 1, 3 - role, 0);
        EXPECT_EQ(Module::IsBoundToRequestTarget(&companion_), role == 1);
    }
}

// Play mode 3 widens the follow offsets as the wide flag does; a changed request of the
// companion's kind makes the mode code go out again, any other payload does not.
TEST_F(CompanionTest, PlayMode3WidensTheFollowAndAChangedRequestResendsTheModeCode) {
    bound_.transform.rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    companion_.boundCharacter = EntityHandle{};
    companion_.transform.position = Vec4{-10.0f, 0.0f, 0.0f, 1.0f};
    for (const int32_t play : {2, 3}) {
        SetPlayMode(play);
        EXPECT_NEAR(module_->ComputeFollowPoint(&companion_, nullptr).position.x, play == 3 ? -3.0f : -2.0f,
                    1e-4f)
            << play;
    }
    SetPlayMode(2);
    TypedPayloadA9a0 request{};
    TypedPayloadA9a0::Construct(&request, bound_.GetHandle(), 0, 0, 0, 0);
    TypedPayload6a94 other{};
    TypedPayload6a94::Construct(&other, 0, nullptr, 1.0f, nullptr, 1, 0, 0, 0);
    const struct {
        const TypedPayload* payload;
        bool cleared;
    } cases[] = {{&other, false}, {&request, true}};
    for (const auto& k : cases) {
        module_->moduleFlags = Module::kModeApplied;
        NamedMessage message;
        message.id = Module::kRequestChangedMessage;
        message.AddArg(TypedValue::MakePointer(k.payload));
        module_->OnMessage(&companion_, &message);
        EXPECT_EQ((module_->moduleFlags & Module::kModeApplied) == 0, k.cleared);
    }
}

// Without the wide flag the companion never counts as settled, whatever its partner does.
TEST_F(CompanionTest, WithoutTheWideFlagTheCompanionIsNeverSettled) {
    bound_.engineCheckA = 1;
    companion_.flags = 0;
    EXPECT_FALSE(module_->IsSettledNearPoint(&companion_, companion_.transform.position));
    companion_.flags = 0x02;
    EXPECT_TRUE(module_->IsSettledNearPoint(&companion_, companion_.transform.position));
    bound_.engineCheckA = 0;
}

namespace {

// A target at the origin facing along z, with the companion standing on its positive x side.
class FollowPointTest : public CompanionTest {
protected:
    void SetUp() override {
        CompanionTest::SetUp();
        FollowTarget(&companion_, &target_, &payload_);
        companion_.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    }
    float FollowX() { return module_->ComputeFollowPoint(&companion_, nullptr).position.x; }

    MovingTarget target_;
    TypedPayloadA9a0 payload_{};
};

// The wide follow keeps to the companion's own side, unless its variant-D partner is about
// to draw its weapon: then the negative side.
TEST_F(FollowPointTest, AnArmingVariantDPartnerSendsTheWideFollowToTheNegativeSide) {
    CharacterVariantD partner;
    companion_.boundCharacter = partner.GetHandle();
    const struct {
        uint8_t flags;
        int32_t armed;
        float x;
    } cases[] = {
        {0x02, 0, 3.0f},   // its own side, 2.5 out and a side step
        {0x02, 1, -3.0f},  // arming: the negative side
        {0x00, 1, 2.0f},   // without the wide flag the partner's arming does not count
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.flags) << " " << k.armed);
        companion_.flags = k.flags;
        partner.armedState = k.armed;
        EXPECT_NEAR(FollowX(), k.x, 1e-4f);
    }
    companion_.flags = 0;
}

// A target riding a carrier in mode 1 or 2 wants its follower behind the carrier, while it
// stays within the test radius of that place.
TEST_F(FollowPointTest, ATargetOnACarrierIsFollowedBehindTheCarrier) {
    Character carrier;
    carrier.transform.rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    target_.carrierRecord.carrier = carrier.GetHandle();
    const struct {
        int32_t mode;
        float carrierZ;
        bool behindCarrier;
    } cases[] = {
        {1, 1.0f, true},
        {2, 1.0f, true},
        {0, 1.0f, false},  // not riding
        {1, 4.0f, false},  // the target is far from the carrier's follow place
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mode << " " << k.carrierZ);
        target_.carrierRecord.mode = k.mode;
        carrier.transform.position = Vec4{0.0f, 0.0f, k.carrierZ, 1.0f};
        const Vec4 point = module_->ComputeFollowPoint(&companion_, nullptr).position;
        if (k.behindCarrier) {
            EXPECT_NEAR(point.x, 0.0f, 1e-4f);
            EXPECT_NEAR(point.z, k.carrierZ - 1.5f, 1e-4f);
        } else {
            EXPECT_NEAR(point.x, 2.0f, 1e-4f) << "beside the target";
        }
    }
    target_.carrierRecord = Character::CarrierRecord{};
}

// While catching up the follow point is checked against the navigation: a reachable one
// stays, turned by at most the turn limit and rated by its angle to the line to the target;
// when only the place a side step back is reachable it turns by the fixed angle of its side
// (factor 2); when neither is, the companion comes straight at the target (factor 1).
TEST_F(FollowPointTest, WhileCatchingUpTheNavigationDecidesWhereThePointLies) {
    float factor = 0.0f;
    module_->ComputeFollowPoint(&companion_, &factor);
    EXPECT_FLOAT_EQ(factor, 1.0f) << "no check outside the catch-up";
    Enter(Module::kStateB);
    NavQuery::Context* navigation = NavQuery::Global();
    const uint64_t from = static_cast<uint32_t>(companion_.id);
    const Vec4 candidate{1.5f, 0.0f, -1.0f, 1.0f};
    const Vec4 stepBack{0.0f, 0.0f, -1.0f, 1.0f};
    const float distance = std::sqrt(1.5f * 1.5f + 1.0f);
    const float angle = std::acos(1.5f / distance);
    const struct {
        const char* what;
        bool candidateReached;
        bool stepBackReached;
        float factor;
        Vec4 point;
    } cases[] = {
        {"reached", true, true, 1.0f + angle / 3.14159265f, candidate},
        {"only a step back", false, true, 2.0f,
         Vec4{std::cos(0.8f) * distance, 0.0f, -std::sin(0.8f) * distance, 1.0f}},
        {"neither", false, false, 1.0f, Vec4{distance, 0.0f, 0.0f, 1.0f}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        NavQuery::Reset(navigation);
        if (!k.candidateReached)
            NavQuery::SetPathDistance(navigation, from, candidate, kUnreachablePathDistance);
        if (!k.stepBackReached)
            NavQuery::SetPathDistance(navigation, from, stepBack, kUnreachablePathDistance);
        factor = 0.0f;
        const Vec4 point = module_->ComputeFollowPoint(&companion_, &factor).position;
        EXPECT_NEAR(factor, k.factor, 1e-4f);
        EXPECT_NEAR(point.x, k.point.x, 1e-4f);
        EXPECT_NEAR(point.z, k.point.z, 1e-4f);
    }
    NavQuery::Reset(navigation);
}

}  // namespace

namespace {

// Settled is strictly inside the settle radius; settled, the turn faces the follow point's way.
TEST_F(CompanionTest, TheSettleRadiusIsStrictAndTheTurnFacesTheFollowPointsWay) {
    companion_.flags |= 0x02;
    bound_.engineCheckA = 1;
    const Vec4 point = module_->ComputeFollowPoint(&companion_, nullptr).position;
    companion_.transform.position = point + Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(module_->IsSettledNearPoint(&companion_, point)) << "exactly at the radius";
    companion_.transform.position = point + Vec4{0.99f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(module_->IsSettledNearPoint(&companion_, point));

    companion_.transform.position = point;
    Enter(Module::kStateE);
    EXPECT_EQ(companion_.faceRequest.kind, Character::FaceRequest::kDirection) << "from the start";
    companion_.faceRequest = Character::FaceRequest{};
    EXPECT_TRUE(Tick());
    EXPECT_EQ(companion_.faceRequest.kind, Character::FaceRequest::kDirection);
    EXPECT_NEAR(companion_.faceRequest.direction.z, 1.0f, 1e-4f) << "the way the bound character faces";
    bound_.engineCheckA = 0;
    companion_.flags = 0;
}

// In play modes 0 and 1 the running companion keeps its weapon away.
TEST_F(CompanionTest, InPlayModes0And1TheCompanionPutsItsWeaponAway) {
    Group();
    for (const int32_t play : {0, 1, 2}) {
        SCOPED_TRACE(play);
        SetPlayMode(play);
        companion_.armedState = 1;
        module_->Update(&companion_);
        EXPECT_EQ(companion_.armedState, play == 2 ? 1 : 0);
    }
    SetPlayMode(2);
}

// A delayed engaged phase starts between the tuning's two delays.
TEST_F(CompanionTest, ADelayedPhaseStartsWithinTheTuningsDelays) {
    CompanionTuning::Delay delay{10.0f, 10.5f};
    CompanionTuning tuning{};
    tuning.delay = &delay;
    tuning.startChance = 0.0f;
    NameRegistry::Register(Module::kTuningName, &tuning);
    companion_.boundCharacter = EntityHandle{};
    companion_.transform.position = module_->ComputeFollowPoint(&companion_, nullptr).position;
    Enter(Module::kStateF);
    clock_.now += (GameTime{105} << 32) / 10;
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(module_->runner.HasPendingSwitch()) << "begun by 10.5 s";
    NameRegistry::Unregister(Module::kTuningName);
}

// Without a request target the follow walk heads for the character's own probe place.
TEST_F(CompanionTest, WithoutATargetTheFollowDestinationIsTheCharactersOwnProbe) {
    RequestHolder::Clear(companion_.requestSlot);
    Vec4 direction{};
    const LocationRef destination = module_->ComputeFollowDestination(&companion_, &direction);
    Vec4 probe{};
    companion_.GetProbePosition(&probe);
    EXPECT_EQ(LocationRef::GetPosition(destination).x, probe.x);
    EXPECT_EQ(LocationRef::GetPosition(destination).z, probe.z);
}

// Outside the catch-up the navigation check is made with the wide flag near the target, or
// beside a halted variant-C partner; a checked, reached point has a factor above 1.
TEST_F(FollowPointTest, TheWideFollowNearTheTargetOrAHaltedPartnerIsCheckedToo) {
    CharacterVariantC partner;
    partner.transform.position = Vec4{6.0f, 0.0f, 0.0f, 1.0f};
    companion_.boundCharacter = partner.GetHandle();
    companion_.transform.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    const struct {
        const char* what;
        uint8_t flags;
        uint8_t halted;
        bool checked;
    } cases[] = {
        {"plain", 0x00, 0, false},
        {"wide, near the target", 0x02, 0, true},
        {"beside a halted partner", 0x00, 1, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        companion_.flags = k.flags;
        partner.engineCheckA = k.halted;
        float factor = 0.0f;
        module_->ComputeFollowPoint(&companion_, &factor);
        EXPECT_EQ(factor > 1.0f, k.checked);
    }
    companion_.flags = 0;
}

// Catching up beside a moving target: a steering task along the target's motion, kept current
// while it runs. Close to the point behind a slow target nothing is pushed; slow is below the
// close value, or in play mode 3 below its own limit.
TEST_F(FollowPointTest, TheCatchUpSteersAlongTheTargetsMotionUnlessCloseBehindASlowTarget) {
    companion_.boundCharacter = EntityHandle{};  // the range is measured to the point
    target_.velocity = Vec4{0.0f, 0.0f, 3.0f, 0.0f};
    companion_.transform.position = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
    Enter(Module::kStateB);
    EXPECT_TRUE(Tick());
    auto* steer = static_cast<Task78BB*>(TaskControllerBase::GetCurrentState(companion_.taskController));
    ASSERT_NE(steer, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(steer, Task78BB::StaticType()));
    EXPECT_GT(steer->params.targetPosition.z, 0.0f) << "along the target's motion";
    EXPECT_NE(companion_.engagementFlags & 0x80, 0);
    steer->params.targetPosition = Vec4{};
    EXPECT_TRUE(Tick());
    EXPECT_EQ(TaskControllerBase::GetCurrentState(companion_.taskController), steer) << "the same task";
    EXPECT_GT(steer->params.targetPosition.z, 0.0f) << "its motion kept current";
    TaskControllerBase::CancelCurrent(companion_.taskController);

    const struct {
        int32_t play;
        float speed;
        bool pushes;
    } cases[] = {
        {2, 0.5f, false},  // slow: below the close value
        {2, 1.0f, true},
        {3, 1.0f, false},  // slow in play mode 3
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.play << " " << k.speed);
        SetPlayMode(k.play);
        target_.velocity = Vec4{0.0f, 0.0f, k.speed, 0.0f};
        Enter(Module::kStateB);
        companion_.transform.position = module_->ComputeFollowPoint(&companion_, nullptr).position;
        EXPECT_TRUE(Tick());
        EXPECT_EQ(TaskControllerBase::GetCurrentState(companion_.taskController) != nullptr, k.pushes);
        TaskControllerBase::CancelCurrent(companion_.taskController);
    }
    SetPlayMode(2);
}

}  // namespace

namespace {

// An action component that takes every look the companion's tasks start, its current entry
// the one given.
class AcceptingComponent : public CharacterComponent4 {
public:
    bool Start(const Vec4&, int32_t, const ComponentActionRequest&) override { return true; }
};
AcceptingComponent* GiveAcceptingComponent(Character* character, uint64_t entry) {
    character->componentTable = CharacterComponentTable::Create();
    void* block = MemAlloc(sizeof(AcceptingComponent));
    if (character->componentTable == nullptr || block == nullptr) return nullptr;
    auto* component = new (block) AcceptingComponent();
    component->entity = character;
    ComponentTable::Set(character->componentTable, 4, component);
    ComponentRequest request;
    request.type = entry;
    CharacterComponent4::SubmitRequest(component, request);
    return component;
}

// A target in a carrier's seat wants its follower beside that seat (left for seats 0 and 2,
// right for 1 and 3, behind for others), turned as the carrier turns; a target held by a joint
// wants it before the joint, turned as the joint holds the target.
TEST_F(FollowPointTest, ASeatedOrJointHeldTargetIsFollowedBesideItsSeatOrBeforeItsJoint) {
    Character carrier;
    carrier.transform.rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    target_.carrierRecord.carrier = carrier.GetHandle();
    const Quat facingX = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    companion_.transform.rotation = facingX;
    const struct {
        const char* what;
        int32_t mode;
        int32_t seat;
        float carrierZ;
        Vec4 point;
    } cases[] = {
        {"seat 0", 0, 0, 0.5f, Vec4{-1.2f, 0.0f, 0.5f, 1.0f}},
        {"seat 2", 0, 2, 0.5f, Vec4{-1.2f, 0.0f, 0.5f, 1.0f}},
        {"seat 1", 0, 1, 0.5f, Vec4{1.2f, 0.0f, 0.5f, 1.0f}},
        {"seat 3", 0, 3, 0.5f, Vec4{1.2f, 0.0f, 0.5f, 1.0f}},
        {"another seat", 0, 4, 1.5f, Vec4{0.0f, 0.0f, -0.5f, 1.0f}},
        {"a seat out of the test radius", 0, 0, 3.0f, Vec4{2.0f, 0.0f, -1.0f, 1.0f}},
        {"no seat: not riding", 0, -1, 0.5f, Vec4{2.0f, 0.0f, -1.0f, 1.0f}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        target_.carrierRecord.mode = k.mode;
        target_.carrierRecord.seatIndex = k.seat;
        carrier.transform.position = Vec4{0.0f, 0.0f, k.carrierZ, 1.0f};
        const Transform out = module_->ComputeFollowPoint(&companion_, nullptr);
        EXPECT_NEAR(out.position.x, k.point.x, 1e-4f);
        EXPECT_NEAR(out.position.z, k.point.z, 1e-4f);
    }
    // In a seat the follower keeps its own rotation composed with the carrier's.
    target_.carrierRecord.seatIndex = 0;
    carrier.transform.position = Vec4{0.0f, 0.0f, 0.5f, 1.0f};
    EXPECT_NEAR(module_->ComputeFollowPoint(&companion_, nullptr).rotation.y, facingX.y, 1e-4f);

    // A joint at (1, 0, 0) holding the target facing +x: the point stands a metre before it.
    target_.carrierRecord.mode = 2;
    target_.carrierRecord.seatIndex = -1;
    target_.carrierAttachment.jointIndex = 3;
    target_.carrierAttachment.joint = LocationRef::At(Vec4{1.0f, 0.0f, 0.0f, 1.0f});
    target_.carrierAttachment.rotation = facingX;
    companion_.transform.rotation = Quat{};
    const Transform held = module_->ComputeFollowPoint(&companion_, nullptr);
    EXPECT_NEAR(held.position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(held.position.z, 0.0f, 1e-4f);
    EXPECT_NEAR(held.rotation.y, facingX.y, 1e-4f) << "the joint's rotation";
    target_.carrierAttachment.joint = LocationRef::At(Vec4{5.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(module_->ComputeFollowPoint(&companion_, nullptr).position.x, 2.0f, 1e-4f)
        << "a joint out of the test radius: beside the target";
    target_.carrierAttachment = Character::CarrierAttachment{};
    target_.carrierRecord = Character::CarrierRecord{};
}

class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// A primary record whose subject the test has seen now, lately or not at all.
class SightRecord : public KnowledgeEntryBase {
public:
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        *out = HandleAndTransform{};
        out->transform.position = position;
        return out;
    }
    bool HasPosition() const override { return true; }
    bool IsSeen() const override { return seen; }
    bool IsSeenRecently() const override { return recently; }
    Vec4 position{};
    bool seen = false;
    bool recently = false;
};

// While the aim is switched to the knowledge, it goes to the primary record's place only when
// the subject was seen there (now or lately) in front of the companion; a place behind it
// switches the aim back.
TEST_F(CompanionTest, TheAimGoesToTheKnownPlaceOnlyWhenItsSubjectWasSeenThereInFront) {
    PrimaryKnowledge knowledge;
    SightRecord record;
    knowledge.primary = &record;
    companion_.knowledge = &knowledge;
    companion_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    companion_.transform.rotation = Quat{};
    bound_.transform.rotation = Quat{};
    module_->nextAimToggle = clock_.now + (GameTime{1000} << 32);
    const struct {
        const char* what;
        bool seen;
        bool recently;
        float recordZ;
        bool atRecord;
        bool keepsTheSwitch;
    } cases[] = {
        {"never seen", false, false, 15.0f, false, true},
        {"seen now", true, false, 15.0f, true, true},
        {"seen lately", false, true, 15.0f, true, true},
        {"seen behind", true, false, 5.0f, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        record.seen = k.seen;
        record.recently = k.recently;
        record.position = Vec4{0.0f, 0.0f, k.recordZ, 1.0f};
        module_->moduleFlags = Module::kAimAtKnowledge;
        const ControllerRequest request = module_->BuildAimRequest(&companion_, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
        Vec4 aim{};
        std::memcpy(&aim, request.params, sizeof aim);
        EXPECT_NEAR(aim.z, k.atRecord ? k.recordZ : 4.0f, 1e-4f);
        EXPECT_EQ((module_->moduleFlags & Module::kAimAtKnowledge) != 0, k.keepsTheSwitch);
    }
    companion_.knowledge = nullptr;
}

// A running walk sent to an object keeps it in play mode 3; elsewhere the follow destination
// replaces it. A fast target's pace is not taken to a destination in a restricted area.
TEST_F(CompanionTest, AWalkHeldToAnObjectKeepsItInPlayMode3AndABarredDestinationTakesNoPace) {
    MovingTarget target;
    TypedPayloadA9a0 payload{};
    FollowTarget(&companion_, &target, &payload);
    companion_.boundCharacter = EntityHandle{};
    companion_.transform.position = Vec4{20.0f, 0.0f, 0.0f, 1.0f};
    target.velocity = Vec4{3.0f, 0.0f, 0.0f, 0.0f};
    Enter(Module::kStateA);
    EngineObject crate{EngineObject::kWorldKind, 0, Vec4{30.0f, 0.0f, 0.0f, 1.0f}, 0, nullptr, Vec4{}};
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.destinationObject = ObjectId::Make(&crate);
    TaskControllerBase::Push(companion_.taskController, 2, MoveToTaskParams::kTypeId, &params, sizeof params);
    auto* move = static_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(companion_.taskController));
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(move->IsDestinationLocked());

    SetPlayMode(3);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(move->GetDestinationObject(), &crate);
    SetPlayMode(2);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(move->GetDestinationObject(), nullptr);
    EXPECT_EQ(move->params.settings.flagA, 1);

    LocationRef at;
    move->GetDestination(&at);
    ASSERT_TRUE(GetRestrictedAreaSet()->Add(LocationRef::GetPosition(at), 1.0f));
    EXPECT_TRUE(Tick());
    EXPECT_EQ(move->params.settings.flagA, 0);
    TaskControllerBase::CancelCurrent(companion_.taskController);
    EXPECT_TRUE(Tick());
    move = static_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(companion_.taskController));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->params.settings.flagA, 0) << "a new walk to the barred place";
    GetRestrictedAreaSet()->Clear();
    TaskControllerBase::CancelCurrent(companion_.taskController);
    ObjectId::Forget(&crate);
}

// Settled and facing the follow point's way within the alignment limit, the companion looks
// ahead along it and is engaged only once its turn is all but done.
TEST_F(CompanionTest, TheTurnLooksAlongTheWayAndEngagesOnlyWhenTheTurnIsAllButDone) {
    companion_.flags |= 0x02;
    bound_.engineCheckA = 1;
    bound_.transform.rotation = Quat{};
    const Vec4 point = module_->ComputeFollowPoint(&companion_, nullptr).position;
    companion_.transform.position = point;
    const struct {
        float angle;  // radians from the way
        bool engages;
    } cases[] = {{0.25f, false}, {0.1f, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.angle);
        companion_.transform.rotation =
            Quat::FromForward(Vec4{std::sin(k.angle), 0.0f, std::cos(k.angle), 0.0f});
        companion_.combat.hasLookPoint = 0;
        Enter(Module::kStateE);
        EXPECT_TRUE(Tick());
        EXPECT_EQ(companion_.combat.hasLookPoint, 1);
        EXPECT_NEAR(companion_.combat.lookPoint.z, point.z + 5.0f, 1e-4f);
        EXPECT_EQ(module_->runner.GetPendingSwitch() == Module::GetStateDescriptor(Module::kStateF),
                  k.engages);
        module_->runner.ClearPendingSwitch();
    }
    bound_.engineCheckA = 0;
    companion_.flags = 0;
}

// The approach looks at the point in front of the bound character and names it; each cue
// carries the cue value.
TEST_F(CompanionTest, TheApproachNamesTheBoundCharacterAndItsCuesCarryTheirValue) {
    AcceptingComponent* component = GiveAcceptingComponent(&companion_, Module::kCueEntry);
    ASSERT_NE(component, nullptr);
    Character::SetBusy(&bound_, true);
    bound_.transform.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    bound_.bodyRadius = 0.5f;

    Enter(Module::kStateD);
    component->animationValue = 1.0f;
    EXPECT_TRUE(Tick());
    auto* look = static_cast<TaskFC99*>(TaskControllerBase::GetCurrentState(companion_.taskController));
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(look, TaskFC99::StaticType()));
    EXPECT_NEAR(look->params.target.x, 0.5f, 1e-4f) << "in front of the bound character";
    EXPECT_EQ(look->params.targetHandle, bound_.GetHandle());
    const TagValue* cue = TagSet::GetValue(&companion_.engagement.tags, Module::kCueA);
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->number, Module::kCueValue);
}

// A developer who draws the companion sees its follow destination as the follow walk begins.
TEST_F(CompanionTest, ADrawnCompanionShowsItsFollowDestinationAsTheWalkBegins) {
    DebugDraw::Clear();
    Enter(Module::kStateA);
    EXPECT_EQ(DebugDraw::SphereCount(), 0u) << "not drawn";
    companion_.debugDraw = 1;
    Enter(Module::kStateB);
    Enter(Module::kStateA);
    ASSERT_EQ(DebugDraw::SphereCount(), 1u);
    Vec4 dir{};
    const Vec4 destination = LocationRef::GetPosition(module_->ComputeFollowDestination(&companion_, &dir));
    const DebugSphere drawn = DebugDraw::SphereAt(0);
    EXPECT_EQ(drawn.colour, kDebugColourYellow);
    EXPECT_NEAR(drawn.centre.x, destination.x, 1e-4f);
    EXPECT_NEAR(drawn.centre.z, destination.z, 1e-4f);
    companion_.debugDraw = 0;
    DebugDraw::Clear();
}

// Close behind its target, a linked companion faces by default and looks where it stands.
// Slow is decided by the target's driver when it rides: a driver that lost its link makes the
// target slow, one that holds it does not, whatever the speed.
TEST_F(FollowPointTest, CloseBehindASlowTargetTheCompanionLooksWhereItStandsAndADriverDecidesSlow) {
    companion_.boundCharacter = EntityHandle{};
    Character driver;
    Character linkTarget;
    const struct {
        const char* what;
        bool rides;
        bool driverLinked;
        float speed;
        bool pushes;
    } cases[] = {
        {"slow on foot", false, false, 0.5f, false},
        {"riding, the driver linked", true, true, 0.5f, true},
        {"riding, the driver unlinked", true, false, 1.0f, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        target_.carrierRecord.carrier = k.rides ? driver.GetHandle() : EntityHandle{};
        driver.linkedEntity = k.driverLinked ? linkTarget.GetHandle() : EntityHandle{};
        target_.velocity = Vec4{0.0f, 0.0f, k.speed, 0.0f};
        Enter(Module::kStateB);
        companion_.transform.position = module_->ComputeFollowPoint(&companion_, nullptr).position;
        EXPECT_TRUE(Tick());
        EXPECT_EQ(TaskControllerBase::GetCurrentState(companion_.taskController) != nullptr, k.pushes);
        TaskControllerBase::CancelCurrent(companion_.taskController);
    }
    target_.carrierRecord = Character::CarrierRecord{};

    companion_.linkedEntity = linkTarget.GetHandle();
    companion_.combat.hasLookPoint = 0;
    target_.velocity = Vec4{0.0f, 0.0f, 0.5f, 0.0f};
    Enter(Module::kStateB);
    companion_.transform.position = module_->ComputeFollowPoint(&companion_, nullptr).position;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(companion_.faceRequest.kind, Character::FaceRequest::kDefault);
    EXPECT_EQ(companion_.combat.hasLookPoint, 1);
    EXPECT_NEAR(companion_.combat.lookPoint.x, companion_.transform.position.x, 1e-4f);
    companion_.linkedEntity = EntityHandle{};
}

// Behind its follow destination the companion's pace rises with the distance; level with or
// past it behind a slow target the pace stays as it is.
TEST_F(FollowPointTest, ThePaceRisesBehindTheDestinationAndStaysWhenPastItBehindASlowTarget) {
    companion_.boundCharacter = EntityHandle{};
    Entity::CreateAnimationComponent(&companion_);
    target_.velocity = Vec4{0.0f, 0.0f, 0.5f, 0.0f};
    const struct {
        const char* what;
        float z;
        bool faster;
    } cases[] = {
        {"behind", -6.0f, true},
        {"past", 3.0f, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        companion_.transform.position = Vec4{2.0f, 0.0f, k.z, 1.0f};
        Enter(Module::kStateB);
        EXPECT_TRUE(Tick());
        float pace = 0.0f;
        ASSERT_TRUE(GetEntityPoseScalar(&companion_, &pace));
        if (k.faster)
            EXPECT_GT(pace, 1.0f);
        else
            EXPECT_FLOAT_EQ(pace, 1.0f);
        TaskControllerBase::CancelCurrent(companion_.taskController);
    }
    Entity::ForgetState(&companion_);
}

}  // namespace

namespace {

// Without a target, and in play mode 3, the aim is the default controller's; once the toggle
// time passes, the aim switches its source and the next toggle lies 2 to 6 seconds ahead.
TEST_F(CompanionTest, TheAimIsTheDefaultWithoutATargetOrInPlayMode3AndTogglesOnItsSchedule) {
    SetPlayMode(3);
    EXPECT_EQ(module_->BuildAimRequest(&companion_, Vec4{}).type, Module::kDefaultAimType);
    SetPlayMode(2);
    const TypedPayloadA9a0* payload = TypedPayloadA9a0::Cast(companion_.requestSlot);
    ASSERT_NE(payload, nullptr);
    TypedPayloadA9a0 none{};
    TypedPayloadA9a0::Construct(&none, EntityHandle{}, 0, 0, 0, 0);
    TypedPayloadA9a0 kept = *payload;
    RequestHolder::Assign(companion_.requestSlot, &none);
    EXPECT_EQ(module_->BuildAimRequest(&companion_, Vec4{}).type, Module::kDefaultAimType);
    RequestHolder::Assign(companion_.requestSlot, &kept);

    module_->moduleFlags = 0;
    module_->nextAimToggle = clock_.now;
    EXPECT_EQ(module_->BuildAimRequest(&companion_, Vec4{}).type, Module::kAimControllerType);
    EXPECT_NE(module_->moduleFlags & Module::kAimAtKnowledge, 0) << "toggled";
    EXPECT_GE(module_->nextAimToggle, clock_.now + (GameTime{2} << 32));
    EXPECT_LE(module_->nextAimToggle, clock_.now + (GameTime{6} << 32));
    module_->moduleFlags |= Module::kAimAtKnowledge;
    module_->BuildAimRequest(&companion_, Vec4{});
    EXPECT_NE(module_->moduleFlags & Module::kAimAtKnowledge, 0) << "not again before its time";
}

// A companion that met its bound character lately turns to it, then approaches it once; one
// that has only a primary record walks to the record's place; one with neither follows.
TEST_F(CompanionTest, TheGreetingTurnsToTheBoundCharacterThenApproachesItOnce) {
    ASSERT_NE(GiveAcceptingComponent(&companion_, 0), nullptr);
    companion_.companionStamp = clock_.now;
    Enter(Module::kStateC);
    TaskNode* task = TaskControllerBase::GetCurrentState(companion_.taskController);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task, Task5E3E::StaticType()));
    EXPECT_EQ(static_cast<Task5E3E*>(task)->params.target, bound_.GetHandle());
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(module_->runner.HasPendingSwitch()) << "while the turn runs";
    TaskControllerBase::CancelCurrent(companion_.taskController);
    EXPECT_TRUE(Tick());
    task = TaskControllerBase::GetCurrentState(companion_.taskController);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task, TaskFC99::StaticType()));
    EXPECT_EQ(static_cast<TaskFC99*>(task)->params.requestValue, 0x10000u);
    EXPECT_EQ(static_cast<TaskFC99*>(task)->params.options, 0x11);
    EXPECT_FALSE(module_->runner.HasPendingSwitch());
    TaskControllerBase::CancelCurrent(companion_.taskController);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kStateA)) << "once";
    EXPECT_EQ(TaskControllerBase::GetCurrentState(companion_.taskController), nullptr);
    module_->runner.ClearPendingSwitch();

    companion_.companionStamp = kNeverTime;
    PrimaryKnowledge knowledge;
    SightRecord record;
    record.position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    knowledge.primary = &record;
    companion_.knowledge = &knowledge;
    Enter(Module::kStateC);
    task = TaskControllerBase::GetCurrentState(companion_.taskController);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task, Task9BED::StaticType()));
    EXPECT_EQ(LocationRef::GetPosition(static_cast<Task9BED*>(task)->params.location).z, 4.0f);
    EXPECT_FALSE(module_->runner.HasPendingSwitch());
    TaskControllerBase::CancelCurrent(companion_.taskController);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kStateA))
        << "no approach after the walk";
    module_->runner.ClearPendingSwitch();
    companion_.knowledge = nullptr;

    Module::SwitchToState(module_, Module::kStateC);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kStateA)) << "neither met nor known: straight to the follow";
}

// Walking, the companion counts as in range beside its still bound character; in play mode 3 a
// far destination still takes gait 1.
TEST_F(CompanionTest, AWalkingCompanionBesideItsStillBoundCharacterCatchesUpAndFarWalksTakeGait1) {
    bound_.transform.rotation = Quat{};
    companion_.transform.position = Vec4{0.0f, 0.0f, 2.5f, 1.0f};
    Enter(Module::kStateA);
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.destination = LocationRef::At(Vec4{0.0f, 0.0f, 30.0f, 1.0f});
    TaskControllerBase::Push(companion_.taskController, 2, MoveToTaskParams::kTypeId, &params, sizeof params);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kStateB));
    module_->runner.ClearPendingSwitch();
    TaskControllerBase::CancelCurrent(companion_.taskController);

    SetPlayMode(3);
    companion_.transform.position = Vec4{30.0f, 0.0f, 0.0f, 1.0f};
    params.settings.moveMode = 0;
    TaskControllerBase::Push(companion_.taskController, 2, MoveToTaskParams::kTypeId, &params, sizeof params);
    auto* move = static_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(companion_.taskController));
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(move->params.settings.moveMode, 1);
    TaskControllerBase::CancelCurrent(companion_.taskController);
    SetPlayMode(2);
}

// The catch-up gives way to the follow once out of range, and ends without a target.
TEST_F(CompanionTest, TheCatchUpFollowsOnceOutOfRangeAndEndsWithoutATarget) {
    companion_.transform.position = Vec4{30.0f, 0.0f, 0.0f, 1.0f};
    Enter(Module::kStateB);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kStateA));
    module_->runner.ClearPendingSwitch();

    companion_.boundCharacter = EntityHandle{};
    RequestHolder::Clear(companion_.requestSlot);
    Enter(Module::kStateB);
    EXPECT_FALSE(Tick());
}

// Unsettled, the turn gives way to the follow, as the approach does once the bound character is
// free; the approach sends no cue for another entry and its task ends with it.
TEST_F(CompanionTest, AnUnsettledTurnFollowsAndTheApproachCuesOnlyItsEntry) {
    Enter(Module::kStateE);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kStateA));
    module_->runner.ClearPendingSwitch();
    Enter(Module::kStateD);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::GetStateDescriptor(Module::kStateA))
        << "the bound character is free";
    module_->runner.ClearPendingSwitch();

    AcceptingComponent* component = GiveAcceptingComponent(&companion_, Module::kCueEntry + 1);
    ASSERT_NE(component, nullptr);
    component->animationValue = 1.0f;
    Character::SetBusy(&bound_, true);
    Enter(Module::kStateD);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(companion_.engagement.tags.count, 0);
    ASSERT_NE(TaskControllerBase::GetCurrentState(companion_.taskController), nullptr);
    Enter(Module::kStateA);
    EXPECT_EQ(TaskControllerBase::GetCurrentState(companion_.taskController), nullptr);
}

}  // namespace

namespace {

// Without a bound character the greeting's approach looks at the companion's fallback point
// and names nobody.
TEST_F(CompanionTest, WithoutABoundCharacterTheApproachLooksAtTheFallbackPoint) {
    ASSERT_NE(GiveAcceptingComponent(&companion_, 0), nullptr);
    companion_.boundCharacter = EntityHandle{};
    companion_.companionStamp = clock_.now;
    Enter(Module::kStateC);
    TaskControllerBase::CancelCurrent(companion_.taskController);
    EXPECT_TRUE(Tick());
    auto* look = static_cast<TaskFC99*>(TaskControllerBase::GetCurrentState(companion_.taskController));
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(look, TaskFC99::StaticType()));
    const Vec4 fallback = Character::GetFallbackPoint(&companion_);
    EXPECT_EQ(look->params.target.x, fallback.x);
    EXPECT_EQ(look->params.target.z, fallback.z);
    EXPECT_EQ(look->params.targetHandle, EntityHandle{});
    TaskControllerBase::CancelCurrent(companion_.taskController);
}

}  // namespace
