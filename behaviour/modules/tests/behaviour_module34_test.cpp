#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "behaviour/modules/behaviour_module34.h"
#include "character/class/activity_monitor.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/class/item_handler.h"
#include "character/class/player_status.h"
#include "character/core/character_definition.h"
#include "character/core/interactive_entity.h"
#include "character/core/look_ahead_validator.h"
#include "character/variants/character_variants.h"
#include "components/cooldown_stamps.h"
#include "components/counter_component.h"
#include "components/ready_component.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/actors/held_item.h"
#include "engine/core/random.h"
#include "engine/data/named_ref.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_query.h"
#include "engine/navigation/path_object.h"
#include "engine/platform/session.h"
#include "engine/render/camera.h"
#include "engine/render/camera_view.h"
#include "engine/render/debug_draw.h"
#include "engine/render/view_prediction.h"
#include "engine/spatial/ballistic_registry.h"
#include "engine/spatial/spatial.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/tick/tick_scheduler.h"
#include "engine/world/entity_now.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "events/sorted_key_vector.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "knowledge/knowledge_tables.h"
#include "knowledge/player_side.h"
#include "navigation/inventory.h"
#include "options/level_settings.h"
#include "options/tier_record2.h"
#include "options/tiered_records.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/task51fa.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"
#include "world/interaction_lists.h"
#include "world/tests/population_fixture.h"

namespace {

constexpr uint8_t kOwnerTeam = 1;
constexpr uint8_t kRelatedTeam = 2;

// The player character, alert when the test says so.
class TestPlayer : public Character {
public:
    bool IsAlertState() const override { return alert; }
    void* GetHeldItem() const override { return item; }
    bool IsActBlocked() const override { return blocked; }
    bool alert = false;
    bool blocked = false;
    HeldItem* item = nullptr;
};

class BlockedPlayer : public Character {
public:
    bool IsActBlocked() const override { return true; }
};

// A related character whose named values hold a byte under the stand-aside key.
class StandingAside : public Character {
public:
    StandingAside() {
        values_.vector = SortedKeyVector{storage_, 4, 0};
        SortedKeyInsertResult result;
        const uint64_t key = BehaviourModule34::kStandAsideKey;
        LockedKeyVector::InsertOrAssign(&values_, &result, &key, TypedValue::MakeBool(true));
    }
    LockedKeyVector* GetNamedValues() override { return &values_; }

private:
    KeyedValue storage_[4] = {};
    LockedKeyVector values_;
};

// A variant-D owner that keeps named values.
class MarkedOwner : public CharacterVariantD {
public:
    MarkedOwner() { values_.vector = SortedKeyVector{storage_, 4, 0}; }
    LockedKeyVector* GetNamedValues() override { return &values_; }
    bool HasMarker() {
        TypedValue value;
        const uint64_t key = BehaviourModule34::kAlertMarkerKey;
        return LockedKeyVector::TryGetValue(&values_, &key, &value) && value.payload[0] != 0;
    }

private:
    KeyedValue storage_[4] = {};
    LockedKeyVector values_;
};

// A character holding the item the test gives it.
class ItemHolder : public Character {
public:
    void* GetHeldItem() const override { return item; }
    HeldItem* item = nullptr;
};

// A knowledge entry about one subject.
class SubjectEntry : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    WorldEntity* subject = nullptr;
};

// A knowledge entry about one subject, alerted, whose record has gone `age` unrefreshed.
class AlertedEntry : public SubjectEntry {
public:
    bool IsAlerted() const override { return true; }
    GameTime* TimeSince(GameTime* out) const override {
        *out = age;
        return out;
    }
    GameTime age = 0;
};

CharacterComponentTable* TableOf(Character* character) {
    if (character->componentTable == nullptr) character->componentTable = CharacterComponentTable::Create();
    return character->GetComponentTable();
}

// A variant-D owner whose fallback tracked entity the test names.
class TrackingOwner : public CharacterVariantD {
public:
    WorldEntity* GetFallbackTrackedEntity() const override { return fallback; }
    WorldEntity* fallback = nullptr;
};

// A variant-D owner whose state tests the test sets.
class ItemOwner : public CharacterVariantD {
public:
    bool IsInStateA() const override { return stateA; }
    bool IsStateLocked() const override { return locked; }
    void* GetCurrentTarget() const override { return target; }
    bool stateA = false;
    bool locked = false;
    EngineObject* target = nullptr;
};

// Module 34 whose opportunity search, tracked character and use range the test sets.
class Module34WithOpportunity : public BehaviourModule34 {
public:
    int32_t FindOpportunity() override { return opportunity; }
    void ChooseTrackedCharacter(Character*) override {}
    bool IsPointInUseRange(const Character* owner) const override {
        return inRangePoint != InteractionRecord::kNoPoint &&
               Character::GetInteractionRecord(const_cast<Character*>(owner))->pointId == inRangePoint;
    }
    int32_t opportunity = 0;
    uint16_t inRangePoint = InteractionRecord::kNoPoint;
};

// A task that, when it ends, asks whether its thread holds the shared cooldown table's lock.
int32_t g_cooldownLockedAtEnd = -1;
class CooldownProbeTask : public TaskNode {
public:
    static constexpr uint64_t kTypeId = 0x7a52000000003401;
    explicit CooldownProbeTask(const void*) { TaskNode::Construct(this, kTypeId); }
    ~CooldownProbeTask() override { TaskNode::Destroy(this); }
    void OnEnd() override {
        g_cooldownLockedAtEnd = GetCooldownStamps()->lock.IsHeldExclusiveByThisThread() ? 1 : 0;
        TaskNode::OnEnd();
    }
};
TaskTypeDescriptor g_cooldownProbe{};
const bool kProbeRegistered = [] {
    TaskTypeRegistry::Register(&g_cooldownProbe, "CooldownProbe", CooldownProbeTask::kTypeId,
                               CreateTaskNode<CooldownProbeTask, void>, sizeof(CooldownProbeTask), 0,
                               TaskTypeRegistry::Root()->TypeId());
    return true;
}();

class BrokenDecision : public BehaviourModule34 {
public:
    int32_t Decide(Character*) override { return 3; }
};

// The player at the origin, a variant-D owner of team 1 at x = 10 with module 34 attached,
// its event tracker having just registered the player, and team 2 related to team 1.
class Module34Test : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        TeamRelations::SetHostile(TeamRelations::GetTable(), kOwnerTeam, kRelatedTeam, true);
        CooldownStamps::Reset(GetCooldownStamps());
        player_ = EnterAt<TestPlayer>(0.0f);
        SetPlayerCharacter(player_);
        owner_ = AddOwner(10.0f, &tracker_, &module_);
    }
    void TearDown() override {
        for (BehaviourModule34* module : attached_) StateRunner::Destroy(&module->runner);
        for (Character* owner : owners_) owner->eventTracker = nullptr;
        CooldownStamps::Reset(GetCooldownStamps());
        TeamRelations::Reset(TeamRelations::GetTable());
        PopulationFixture::TearDown();
    }

    template <typename T = CharacterVariantD>
    T* AddOwner(float x, EventTracker* tracker, BehaviourModule34* module) {
        T* owner = EnterAt<T>(x);
        owner->team = kOwnerTeam;
        owner->clock = &clock_;
        tracker->playerStamp = clock_.now;
        owner->eventTracker = tracker;
        BehaviourModule::Init(module, owner, 34);
        owners_.push_back(owner);
        attached_.push_back(module);
        Settle();
        return owner;
    }
    template <typename T = Character>
    T* AddRelated(float x) {
        T* other = EnterAt<T>(x);
        other->team = kRelatedTeam;
        Settle();
        return other;
    }

    EntityClock clock_{0, Units(100000), 0};
    TestPlayer* player_ = nullptr;
    Character* owner_ = nullptr;
    EventTracker tracker_;
    Module34WithOpportunity module_;
    EventTracker secondTracker_;
    Module34WithOpportunity second_;
    EventTracker thirdTracker_;
    Module34WithOpportunity third_;
    std::vector<Character*> owners_;
    std::vector<BehaviourModule34*> attached_;
};

TEST_F(Module34Test, OnlyAVariantDOwnerFacingAnActingPlayerIsEligible) {
    EXPECT_TRUE(BehaviourModule34::IsEligible(owner_));
    EXPECT_FALSE(BehaviourModule34::IsEligible(player_)) << "not a variant-D character";
    BlockedPlayer blocked;
    SetPlayerCharacter(&blocked);
    EXPECT_FALSE(BehaviourModule34::IsEligible(owner_));
    SetPlayerCharacter(nullptr);
    EXPECT_FALSE(BehaviourModule34::IsEligible(owner_));
    EXPECT_EQ(module_.Decide(owner_), BehaviourModule34::kNoEngagement);
}

TEST_F(Module34Test, PointKindsFollowModeAndWhatTheRelatedCharactersDo) {
    struct Case {
        int32_t mode;
        uint8_t stateFlags, relatedFlags, extraFlags;
        int32_t kind;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 33},
        {1, 0, 0, 0, 33},
        {1, BehaviourModule34::kRelatedIdle, BehaviourModule34::kNearestIsVariantE, 0, 33},
        {1, BehaviourModule34::kRelatedIdle, 0, 0, 27},
        {0, BehaviourModule34::kRelatedIdle, 0, 0, 25},
        {2, 0, 0, 0, 31},
        {2, 0, BehaviourModule34::kNearestIsVariantE, BehaviourModule34::kPathFree, 29},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " kind " << k.kind);
        module_.mode = k.mode;
        module_.stateFlags = k.stateFlags;
        module_.relatedFlags = k.relatedFlags;
        module_.extraFlags = k.extraFlags;
        owner_->engineCounterA = 0;
        EXPECT_EQ(module_.GetPointKind(owner_, 1), k.kind);
        owner_->engineCounterA = 3;
        EXPECT_EQ(module_.GetPointKind(owner_, 1), k.kind + 1) << "the variant while the engine counter runs";
        EXPECT_EQ(module_.GetPointKind(owner_, 0), k.kind);
    }
    owner_->engineCounterA = 0;
}

TEST(Module34Routines, RandomIntInRangeStaysInItsRange) {
    for (int32_t i = 0; i < 64; ++i) {
        const int32_t v = BehaviourModule34::RandomIntInRange(2, 4);
        EXPECT_GE(v, 2);
        EXPECT_LE(v, 4);
    }
    EXPECT_EQ(BehaviourModule34::RandomIntInRange(7, 7), 7);
    EXPECT_EQ(BehaviourModule34::RandomIntInRange(7, 6), 7);
}

TEST_F(Module34Test, TheSmallOperationsSwitchOnlyWhenAskedAndDescribeTheModule) {
    module_.Activate(owner_, 0, 0);
    ASSERT_EQ(module_.CurrentState(), &BehaviourModule34::kHoldPointState);
    EXPECT_TRUE(module_.EnterApproachPlayerState());
    EXPECT_EQ(module_.CurrentState(), &BehaviourModule34::kHoldPointState) << "the caller syncs";
    StateRunner::Sync(&module_.runner);
    EXPECT_EQ(module_.CurrentState(), &BehaviourModule34::kApproachPlayerState);
    module_.EnterFollowTrackedState();
    StateRunner::Sync(&module_.runner);
    EXPECT_EQ(module_.CurrentState(), &BehaviourModule34::kFollowTrackedState);
    EXPECT_FALSE(module_.NeverAnswers());

    EXPECT_FALSE(BehaviourModule34::IsSightingStampRecent(owner_));
    tracker_.stampE = clock_.now - Units(1649);
    EXPECT_TRUE(BehaviourModule34::IsSightingStampRecent(owner_));
    tracker_.stampE = clock_.now - Units(1650);
    EXPECT_FALSE(BehaviourModule34::IsSightingStampRecent(owner_));

    module_.mode = 2;
    module_.holdDeadline = clock_.now + Units(1);
    EXPECT_STREQ(module_.Describe(owner_), "follow tracked engaging ready busy plain holding");
}

TEST_F(Module34Test, TheFirstTargetSpecComesBeforeEverythingElse) {
    const ProfileRecord* profile = BehaviourModule34::GetProfile(BehaviourModule34::kDecideProfile);
    const uint32_t decisions = profile->count;
    tracker_.playerStamp = kNeverTime;  // the engagement wait alone would end it
    tracker_.targetSpecs[EventTracker::kFirstSpec].pointMode = 1;
    tracker_.targetSpecs[EventTracker::kFirstSpec].point = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    EXPECT_EQ(module_.Decide(owner_), BehaviourModule34::kSwitched);
    EXPECT_EQ(module_.CurrentState(), &BehaviourModule34::kOpportunityState);
    EXPECT_EQ(module_.Decide(owner_), BehaviourModule34::kNoChange);

    // Activation does not enter the hold state over the decision's own switch.
    BehaviourModule::StopRunner(&module_);
    module_.Activate(owner_, 0, 0);
    EXPECT_EQ(module_.CurrentState(), &BehaviourModule34::kOpportunityState);

    tracker_.targetSpecs[EventTracker::kFirstSpec] = EventTracker::TargetSpec{};
    EXPECT_EQ(module_.Decide(owner_), BehaviourModule34::kNoEngagement);
    EXPECT_FALSE(module_.Update(owner_));
    EXPECT_EQ(profile->count, decisions + 5) << "every decision, the activation's too, is profiled";
}

// A live tracked character takes the hold, move and approach states to the follow state; the
// follow and opportunity states stay. Without one the follow state goes back to holding.
TEST_F(Module34Test, TheTrackedCharacterDecidesBetweenFollowingAndHolding) {
    Character* tracked = AddRelated(30.0f);
    module_.Activate(owner_, 0, 0);
    tracker_.tracked = tracked->GetHandle();
    const struct {
        const StateDescriptor* from;
        const StateDescriptor* to;
        int32_t answer;
    } cases[] = {
        {&BehaviourModule34::kHoldPointState, &BehaviourModule34::kFollowTrackedState,
         BehaviourModule34::kSwitched},
        {&BehaviourModule34::kMoveToPointState, &BehaviourModule34::kFollowTrackedState,
         BehaviourModule34::kSwitched},
        {&BehaviourModule34::kApproachPlayerState, &BehaviourModule34::kFollowTrackedState,
         BehaviourModule34::kSwitched},
        {&BehaviourModule34::kFollowTrackedState, &BehaviourModule34::kFollowTrackedState,
         BehaviourModule34::kNoChange},
        {&BehaviourModule34::kOpportunityState, &BehaviourModule34::kOpportunityState,
         BehaviourModule34::kNoChange},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.from->name);
        StateRunner::SwitchTo(&module_.runner, k.from);
        StateRunner::Sync(&module_.runner);
        EXPECT_EQ(module_.Decide(owner_), k.answer);
        EXPECT_EQ(module_.CurrentState(), k.to);
    }
    StateRunner::SwitchTo(&module_.runner, &BehaviourModule34::kFollowTrackedState);
    StateRunner::Sync(&module_.runner);
    tracker_.tracked = EntityHandle{};
    EXPECT_EQ(module_.Decide(owner_), BehaviourModule34::kSwitched);
    EXPECT_EQ(module_.CurrentState(), &BehaviourModule34::kHoldPointState);
}

TEST_F(Module34Test, ActivationHoldsAPointOnlyWhenTheDecisionChangesNothing) {
    module_.Activate(owner_, 0, 0);
    EXPECT_EQ(module_.CurrentState(), &BehaviourModule34::kHoldPointState);
    EXPECT_NE(owner_->pointHoldingFlags & Character::kPointHoldingModule, 0);
    EXPECT_TRUE(module_.Update(owner_));

    module_.RequestStop();
    EXPECT_FALSE(module_.Update(owner_));
    module_.End(owner_);
    EXPECT_EQ(owner_->pointHoldingFlags & Character::kPointHoldingModule, 0);
    EXPECT_EQ(module_.stateFlags & BehaviourModule34::kStopRequested, 0);

    // The engagement wait has passed: no engagement, and no state is entered.
    BehaviourModule::StopRunner(&module_);
    tracker_.playerStamp = clock_.now - Units(100);
    module_.Activate(owner_, 0, 0);
    EXPECT_EQ(module_.CurrentState(), nullptr);
    EXPECT_FALSE(module_.Update(owner_));
}

// Activation frees controller slot 6, takes slot 1 for half a second and drops the
// behaviour's target object.
TEST_F(Module34Test, ActivationTakesItsControllerSlotsAndDropsTheTargetObject) {
    ControllerSlots* slots = owner_->controllerSlots;
    ASSERT_NE(slots, nullptr);
    ControllerRequest held;
    held.hasParams = 0;
    held.type = 0x176112caa3b9e8c;  // a controller some other behaviour left in slot 6
    ControllerSlots::ActivateInBothBanks(slots, 6, held, 5.0f);
    BehaviourStateRecord record;
    BehaviourStateRecord* own = owner_->behaviourState;
    owner_->behaviourState = &record;
    record.targetObject = player_;

    module_.Activate(owner_, 0, 0);
    EXPECT_EQ(record.targetObject, nullptr);
    EXPECT_NE(slots->bankA[6].type, held.type);
    EXPECT_NE(slots->bankB[6].type, held.type);
    EXPECT_EQ(slots->bankA[6].endTime, NeverExpires);
    EXPECT_EQ(slots->bankA[1].type, 0xa1b073aa819d8bc9u);
    EXPECT_NE(slots->bankB[1].type, 0u);
    const GameTime now = NowOf(slots->owner.Resolve());
    EXPECT_FALSE(ControllerSlot::IsExpired(&slots->bankA[1], now));
    EXPECT_TRUE(ControllerSlot::IsExpired(&slots->bankA[1], now + SecondsToTime(0.5) + 1)) << "half a second";
    EXPECT_TRUE(ControllerSlots::GetApplyFlag(slots));
    EXPECT_EQ(owner_->overrideLevels[0], 3) << "switch A at level 3";
    EXPECT_EQ(owner_->overrideLevels[1], 3) << "switch B at level 3";
    module_.End(owner_);
    EXPECT_EQ(owner_->engineOverrides, 0);
    EXPECT_EQ(owner_->overrideLevels[0], 0);
    owner_->behaviourState = own;
}

// A related character whose line point the test places away from where it stands.
class LinePointCharacter : public Character {
public:
    Vec4 GetLinePoint() const override { return linePoint; }
    Vec4 linePoint{};
};

// In mode 2 a related character is on the line to the owner's goal when its line point lies
// near the raised goal, wherever it stands.
TEST_F(Module34Test, ARelatedCharacterIsOnTheLineToTheGoalByItsLinePoint) {
    auto* other = AddRelated<LinePointCharacter>(40.0f);
    Transform goal;
    uint64_t mesh = 0;
    uint64_t polygon = 0;
    Character::ComputeGoalPointAndFacing(owner_, &goal, 1.0f, &mesh, &polygon);
    const Vec4 raised = goal.position + Vec4{0.0f, 1.5f, 0.0f, 0.0f};
    for (const auto& [point, onLine] :
         {std::pair{raised, true}, std::pair{other->transform.position, false}}) {
        SCOPED_TRACE(onLine);
        other->linePoint = point;
        module_.mode = 2;
        module_.Decide(owner_);
        EXPECT_EQ((module_.stateFlags & BehaviourModule34::kLineBlocked) != 0, onLine);
    }
}

// The owner carries the alert marker while its tracker's stamps are old or fresh enough or it
// engages in mode 2; the end takes the marker, the tracked entity and controller slot 1 away.
TEST_F(Module34Test, TheAlertMarkerFollowsTheTrackerAndTheModeAndGoesAtTheEnd) {
    EventTracker& tracker = thirdTracker_;
    Module34WithOpportunity& module = third_;
    auto* owner = AddOwner<MarkedOwner>(-10.0f, &tracker, &module);
    const GameTime never = kNeverTime;
    const struct {
        const char* what;
        int64_t sinceG;
        GameTime stampE;
        int32_t mode;
        bool marked;
    } cases[] = {
        {"nothing about the player lately", 1000, never, 0, false},
        {"stamp G older than 1050", 1051, never, 0, true},
        {"stamp E within 1650", 1000, clock_.now - Units(1649), 0, true},
        {"stamp E 1650 ago", 1000, clock_.now - Units(1650), 0, false},
        {"engaging in mode 2", 1000, never, 2, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        tracker.stampG = clock_.now - Units(k.sinceG);
        tracker.stampE = k.stampE;
        module.mode = k.mode;
        module.Decide(owner);
        EXPECT_EQ(owner->HasMarker(), k.marked);
    }

    tracker.tracked = player_->GetHandle();
    tracker.stampG = kNeverTime;
    module.Activate(owner, 0, 0);
    ASSERT_TRUE(owner->HasMarker());
    ASSERT_EQ(owner->controllerSlots->bankA[1].type, 0xa1b073aa819d8bc9u);
    module.End(owner);
    EXPECT_FALSE(owner->HasMarker());
    EXPECT_FALSE(tracker.tracked.IsLive());
    EXPECT_NE(owner->controllerSlots->bankA[1].type, 0xa1b073aa819d8bc9u);
}

TEST_F(Module34Test, ADecisionOtherThanZeroOneOrTwoIsFatal) {
    BrokenDecision broken;
    BehaviourModule::Init(&broken, owner_, 34);
    EXPECT_THROW(broken.Update(owner_), std::exception);
    StateRunner::Destroy(&broken.runner);
}

TEST_F(Module34Test, OneCharacterPerCooldownOpensTheOpportunityState) {
    EventTracker& secondTracker = secondTracker_;
    Module34WithOpportunity& second = second_;
    Character* other = AddOwner(-10.0f, &secondTracker, &second);
    secondTracker.watchByte = 1;  // with no related character about, mode 2 goes on holding
    module_.Activate(owner_, 0, 0);
    second.Activate(other, 0, 0);
    module_.opportunity = 1;
    second.opportunity = 2;
    // Leaving the hold state ends the owner's task: the switch is made under the lock.
    ASSERT_TRUE(TaskControllerBase::Push(owner_->taskController, 2, CooldownProbeTask::kTypeId, nullptr, 0));

    WorldFixture::clock_->time = clock_.now;  // the cooldown stamps read service 1's clock
    EXPECT_EQ(module_.Decide(owner_), BehaviourModule34::kSwitched);
    EXPECT_EQ(module_.CurrentState(), &BehaviourModule34::kOpportunityState);
    EXPECT_EQ(g_cooldownLockedAtEnd, 1) << "the state switch runs under the cooldown lock";
    EXPECT_EQ(second.Decide(other), BehaviourModule34::kNoChange);
    EXPECT_EQ(second.CurrentState(), &BehaviourModule34::kHoldPointState);

    clock_.now += Units(6000);
    WorldFixture::clock_->time = clock_.now;
    secondTracker.playerStamp = clock_.now;
    EXPECT_EQ(second.Decide(other), BehaviourModule34::kNoChange)
        << "6000 units exactly is not past the cooldown";
    clock_.now += 1;
    WorldFixture::clock_->time = clock_.now;
    secondTracker.playerStamp = clock_.now;
    EXPECT_EQ(second.Decide(other), BehaviourModule34::kSwitched);
    EXPECT_NE(second.extraFlags & BehaviourModule34::kSecondKindOpportunity, 0);
}

// Mode 2 on a free path, past its first 300 units, near the player: holding a point gives up,
// and so does an owner the player's lookup keeps while the camera does not keep it in view.
TEST_F(Module34Test, NearThePlayerModeTwoGivesUpWhenHoldingOrSeenOutOfView) {
    owner_->transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};  // 3.75 on the detour: inside the break radius
    module_.Activate(owner_, 0, 0);
    CameraView facing{};
    CameraView::FromTransform(&facing, Vec4{3.0f, 0.0f, -20.0f, 1.0f}, Quat{});
    CameraView behind{};  // the owner is behind it, and it stands still
    CameraView::FromTransform(&behind, Vec4{3.0f, 0.0f, 20.0f, 1.0f}, Quat{});
    const struct {
        const char* what;
        const StateDescriptor* state;
        uint8_t lookupEntry;
        CameraView* camera;
        int64_t sinceModeTwo;
        int32_t answer;
    } cases[] = {
        {"approaching, not kept by the lookup", &BehaviourModule34::kApproachPlayerState, 0, &behind, 301,
         BehaviourModule34::kNoChange},
        {"approaching, kept and in view", &BehaviourModule34::kApproachPlayerState, 1, &facing, 301,
         BehaviourModule34::kNoChange},
        {"approaching, kept and out of view", &BehaviourModule34::kApproachPlayerState, 1, &behind, 301,
         BehaviourModule34::kNoEngagement},
        {"approaching, kept, no camera to ask", &BehaviourModule34::kApproachPlayerState, 1, nullptr, 301,
         BehaviourModule34::kNoChange},
        {"holding a point", &BehaviourModule34::kHoldPointState, 0, nullptr, 301,
         BehaviourModule34::kNoEngagement},
        {"holding within the first 300 units", &BehaviourModule34::kHoldPointState, 1, &behind, 300,
         BehaviourModule34::kNoChange},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        StateRunner::SwitchTo(&module_.runner, k.state);
        StateRunner::Sync(&module_.runner);
        ASSERT_EQ(module_.CurrentState(), k.state);
        module_.mode = 2;  // with nobody related about, the mode is kept
        module_.extraFlags |= BehaviourModule34::kPathFree;
        module_.modeTwoStamp = clock_.now - Units(k.sinceModeTwo);
        owner_->lookupEntry = k.lookupEntry;
        View::SetCamera(0, k.camera);
        EXPECT_EQ(module_.Decide(owner_), k.answer);
        EXPECT_EQ(module_.mode, 2);
    }
    View::SetCamera(0, nullptr);
    owner_->lookupEntry = 0;
}

// Off the free path, mode 2 gives up a point held since more than 480 after it began, unless a
// related character's sighting of the player is near; any other state keeps it.
TEST_F(Module34Test, OffTheFreePathModeTwoGivesUpAPointHeldLongAfterItBegan) {
    module_.Activate(owner_, 0, 0);
    const struct {
        const char* what;
        const StateDescriptor* state;
        int64_t sinceModeTwo;
        int32_t answer;
    } cases[] = {
        {"holding, 481 since mode two, no near sighting", &BehaviourModule34::kHoldPointState, 481,
         BehaviourModule34::kNoEngagement},
        {"holding, exactly 480 since mode two", &BehaviourModule34::kHoldPointState, 480,
         BehaviourModule34::kNoChange},
        {"approaching, 481 since mode two", &BehaviourModule34::kApproachPlayerState, 481,
         BehaviourModule34::kNoChange},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        StateRunner::SwitchTo(&module_.runner, k.state);
        StateRunner::Sync(&module_.runner);
        ASSERT_EQ(module_.CurrentState(), k.state);
        module_.runner.GetCurrent()->entryTime = clock_.now;  // the state began just now
        module_.mode = 2;
        module_.extraFlags &= static_cast<uint8_t>(~BehaviourModule34::kPathFree);
        module_.modeTwoStamp = clock_.now - Units(k.sinceModeTwo);
        EXPECT_EQ(module_.Decide(owner_), k.answer);
        EXPECT_EQ(module_.mode, 2);
    }
}

// A sighting of the subject near where it is now.
class NearSightingEntry : public SubjectEntry {
public:
    bool HasSighting() const override { return true; }
    bool IsNear(float) const override { return true; }
};

// Off the free path, while the tracker watches, mode 2 holds on only while nobody related is
// about, one of them knows the player or the owner, the player is blocked, or mode 2 began at
// most 480 ago. Without the watch, a near sighting keeps a long-held point for the state's first
// 480, and past 2250 after mode 2 began only while the player is out of the break radius.
TEST_F(Module34Test, OffTheFreePathTheWatchAndANearSightingDecideWhetherModeTwoHoldsOn) {
    module_.Activate(owner_, 0, 0);
    StateRunner::SwitchTo(&module_.runner, &BehaviourModule34::kHoldPointState);
    StateRunner::Sync(&module_.runner);
    ASSERT_EQ(module_.CurrentState(), &BehaviourModule34::kHoldPointState);
    Character* related = AddRelated(30.0f);
    CharacterKnowledge knowledge;
    AlertedEntry aboutOwner;
    aboutOwner.subject = owner_;
    AlertedEntry aboutPlayer;
    aboutPlayer.subject = player_;
    NearSightingEntry sighting;
    sighting.subject = player_;
    enum Knows { kNobody, kNothing, kOwner, kPlayer, kNear };
    const Vec4 playerAt = player_->transform.position;
    const struct {
        const char* what;
        uint8_t watch;
        Knows knows;
        bool blocked;
        int64_t sinceModeTwo;
        int64_t inState;
        float playerX;  // 6 puts the player 4 from the owner, inside the break radius
        bool holds;
    } cases[] = {
        {"watching, nobody related", 1, kNobody, false, 481, 0, 0.0f, true},
        {"watching, a related character knowing nothing", 1, kNothing, false, 481, 0, 0.0f, false},
        {"watching, mode 2 began 480 ago", 1, kNothing, false, 480, 0, 0.0f, true},
        {"watching, the owner known", 1, kOwner, false, 481, 0, 0.0f, true},
        {"watching, the player known", 1, kPlayer, false, 481, 0, 0.0f, true},
        {"watching, the player blocked", 1, kNothing, true, 481, 0, 0.0f, true},
        {"a near sighting", 0, kNear, false, 481, 0, 0.0f, true},
        {"a near sighting, the point held 480", 0, kNear, false, 481, 480, 0.0f, true},
        {"a near sighting, the point held 481", 0, kNear, false, 481, 481, 0.0f, false},
        {"a near sighting, 2250 since mode 2, the player near", 0, kNear, false, 2250, 0, 6.0f, true},
        {"a near sighting, 2251 since mode 2, the player near", 0, kNear, false, 2251, 0, 6.0f, false},
        {"a near sighting, 2251 since mode 2, the player far", 0, kNear, false, 2251, 0, 0.0f, true},
        // 4.8 straight, 6 on the detour: exactly the break radius
        {"a near sighting, 2251 since mode 2, the player at the radius", 0, kNear, false, 2251, 0, 5.2f,
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        for (AlertedEntry* entry : {&aboutOwner, &aboutPlayer}) knowledge.UnlinkEntry(entry);
        knowledge.UnlinkEntry(&sighting);
        if (k.knows == kOwner) knowledge.AppendEntry(&aboutOwner);
        if (k.knows == kPlayer) knowledge.AppendEntry(&aboutPlayer);
        if (k.knows == kNear) knowledge.AppendEntry(&sighting);
        related->knowledge = &knowledge;
        related->transform.position = Vec4{k.knows == kNobody ? 1000.0f : 30.0f, 0.0f, 0.0f, 1.0f};
        related->team = k.knows == kNobody ? kOwnerTeam : kRelatedTeam;
        tracker_.watchByte = k.watch;
        player_->blocked = k.blocked;
        player_->transform.position = Vec4{k.playerX, 0.0f, 0.0f, 1.0f};
        module_.runner.GetCurrent()->entryTime = clock_.now - Units(k.inState);
        module_.mode = 2;
        module_.extraFlags &= static_cast<uint8_t>(~BehaviourModule34::kPathFree);
        module_.modeTwoStamp = clock_.now - Units(k.sinceModeTwo);
        EXPECT_EQ(module_.Decide(owner_),
                  k.holds ? BehaviourModule34::kNoChange : BehaviourModule34::kNoEngagement);
        EXPECT_EQ(module_.mode, 2);
    }
    for (AlertedEntry* entry : {&aboutOwner, &aboutPlayer}) knowledge.UnlinkEntry(entry);
    knowledge.UnlinkEntry(&sighting);
    related->knowledge = nullptr;
    tracker_.watchByte = 0;
    player_->blocked = false;
    player_->transform.position = playerAt;
}

// With no target to notify, the opportunity task carries the tracker's item choice; without a
// choice each draw decides afresh.
TEST_F(Module34Test, TheOpportunityTaskCarriesTheTrackersItemChoice) {
    constexpr uint64_t kBow = 0xe11aca4625d26fa9;
    constexpr uint64_t kPlain = 0xf9236d1e24832c9a;
    ASSERT_NE(owner_->taskController, nullptr);
    // An equip object lets the task's first phase start, so the task stays to be read.
    EquipObject equip;
    TableOf(owner_)->equipObject = &equip;
    tracker_.opportunityId = 0x33;
    constexpr size_t kStarts = 16;
    const struct {
        uint8_t choice;
        std::vector<uint64_t> items;  // one per start, the same seed each time
    } cases[] = {
        {1, std::vector<uint64_t>(kStarts, kBow)}, {2, std::vector<uint64_t>(kStarts, kPlain)}, {0, {}}};
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.choice));
        tracker_.itemChoice = k.choice;
        // Without a choice each start draws once: an odd draw picks the bow.
        std::vector<uint64_t> drawn;
        SeedRandom(7);
        for (size_t i = 0; i < kStarts; ++i) drawn.push_back((RandomUInt() & 1) != 0 ? kBow : kPlain);
        SeedRandom(7);
        std::vector<uint64_t> items;
        for (size_t i = 0; i < kStarts; ++i) {
            module_.StartOpportunityTask(owner_);
            const auto* task =
                static_cast<const Task51FA*>(TaskControllerBase::GetCurrentState(owner_->taskController));
            ASSERT_NE(task, nullptr);
            EXPECT_EQ(task->params.itemValue, 0x33u);
            items.push_back(task->params.itemKey);
            TaskControllerBase::Clear(owner_->taskController);
        }
        if (k.choice != 0) {
            EXPECT_EQ(items, k.items);
        } else {
            EXPECT_EQ(items, drawn);
            EXPECT_NE(std::count(items.begin(), items.end(), kBow), 0) << "the seed draws both kinds";
            EXPECT_NE(std::count(items.begin(), items.end(), kPlain), 0);
        }
    }
    TableOf(owner_)->equipObject = nullptr;
}

TEST_F(Module34Test, AStandingAsideCharacterCountsButTakesNoPartInTheDistances) {
    AddRelated<StandingAside>(1.0f);
    AddRelated(5.0f);
    AddRelated(-3.0f)->team = kOwnerTeam;  // not related
    module_.Decide(owner_);
    EXPECT_EQ(module_.relatedCount, 2);
    EXPECT_EQ(module_.freeRelatedCount, 2);
    EXPECT_FLOAT_EQ(module_.nearestToPlayerDistance, 5.0f);
    EXPECT_FLOAT_EQ(module_.nearestRelatedDistance, 5.0f);
    EXPECT_FLOAT_EQ(module_.nearestRelatedPosition.x, 5.0f);
}

TEST_F(Module34Test, TheCounterLimitFollowsTheModeAndModeTwoRefillsTheCounter) {
    CounterComponent counter;
    counter.count = 10;
    counter.value = 3;
    TableOf(owner_)->counter = &counter;
    module_.Decide(owner_);
    EXPECT_FLOAT_EQ(counter.limit, 5.0f) << "calm mode takes half the count";
    EXPECT_EQ(counter.changeStamp, clock_.now);
    EXPECT_EQ(counter.notedValue, 3);
    EXPECT_EQ(counter.value, 3);

    clock_.now += Units(1);
    tracker_.playerStamp = clock_.now;
    module_.Decide(owner_);
    EXPECT_EQ(counter.changeStamp, clock_.now - Units(1)) << "an unchanged limit notes no change";

    module_.mode = 2;  // with nobody related about, the mode is kept
    module_.Decide(owner_);
    EXPECT_FLOAT_EQ(counter.limit, 10.0f);
    EXPECT_EQ(counter.value, 10) << "mode 2 fills the counter";
    EXPECT_EQ(counter.changeStamp, clock_.now);
}

TEST_F(Module34Test, TheCharacterLinkedWithThePlayerThroughAnItemIsTheLinkedCharacter) {
    auto* partner = AddRelated<ItemHolder>(20.0f);
    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    partner->item = &item;
    player_->linkedEntity = partner->GetHandle();
    const struct {
        const char* what;
        uint32_t flags;
        bool playerIsUser;
        bool linked;
    } cases[] = {
        {"a linking item used by the player", 0x2, true, true},
        {"an item that links nobody", 0x10, true, false},
        {"a linking item the player does not use", 0x2, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        definition.flags = k.flags;
        item.entityRecords[2].entity = k.playerIsUser ? player_->GetHandle() : EntityHandle{};
        module_.Decide(owner_);
        EXPECT_EQ(module_.linkedCharacter, k.linked ? partner : nullptr);
    }
    player_->linkedEntity = EntityHandle{};
    definition.flags = 0x2;
    item.entityRecords[2].entity = player_->GetHandle();
    module_.Decide(owner_);
    EXPECT_EQ(module_.linkedCharacter, nullptr) << "without the player's link there is no linked character";
}

TEST_F(Module34Test, TheOwnerHoldsBackOnlyWhileNothingAboutThePlayerIsRecent) {
    CharacterComponentTable* table = TableOf(player_);
    PlayerStatus status;
    ActivityMonitor monitor;
    CounterComponent counter;
    table->playerStatus = &status;
    table->activityMonitor = &monitor;
    table->counter = &counter;
    const struct {
        const char* what;
        void (*make)(Character* player, PlayerStatus* status, ActivityMonitor* monitor,
                     CounterComponent* counter, GameTime now);
    } cases[] = {
        {"the player's status changed", [](Character*, PlayerStatus* s, ActivityMonitor*, CounterComponent*,
                                           GameTime now) { s->stampA = now; }},
        {"the player changed its item", [](Character* p, PlayerStatus*, ActivityMonitor*, CounterComponent*,
                                           GameTime now) { p->itemStamp = now; }},
        {"the player acted with its item", [](Character* p, PlayerStatus*, ActivityMonitor*,
                                              CounterComponent*, GameTime now) { p->lastActionStamp = now; }},
        {"the player's counter changed", [](Character*, PlayerStatus*, ActivityMonitor*, CounterComponent* c,
                                            GameTime now) { c->changeStamp = now; }},
        {"the player is busy with an activity",
         [](Character*, PlayerStatus*, ActivityMonitor* m, CounterComponent*, GameTime) { m->active = 1; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        status = PlayerStatus{};
        monitor.active = 0;
        counter.changeStamp = kNeverTime;
        player_->itemStamp = player_->lastActionStamp = kNeverTime;
        module_.Decide(owner_);
        EXPECT_NE(module_.stateFlags & BehaviourModule34::kHoldsBack, 0)
            << "nothing recent: the owner holds back";
        k.make(player_, &status, &monitor, &counter, clock_.now - Units(1));
        module_.Decide(owner_);
        EXPECT_EQ(module_.stateFlags & BehaviourModule34::kHoldsBack, 0);
    }
}

// How long nothing about the player must have happened before the owner holds back follows
// where the related characters last saw the player: nobody's sighting, or one far from where
// the player is, gives the long wait; a near sighting of a while ago a shorter one.
TEST_F(Module34Test, TheCalmWaitIsLongUnlessARelatedCharacterSawThePlayerNearby) {
    Character* related = AddRelated(30.0f);
    related->clock = &clock_;
    CharacterKnowledge knowledge;
    KnowledgeEntryA entry;
    entry.Initialise(related->GetHandle(), nullptr, 1);
    entry.Perception.subjectHandle = player_->GetHandle();
    entry.SightLevelStamps[2] = clock_.now - Units(40);
    knowledge.AppendEntry(&entry);
    player_->transform.position.w = 1.0f;
    player_->lastActionStamp = kNeverTime;
    player_->itemStamp = clock_.now - Units(31);  // recent within the long wait only
    const struct {
        const char* what;
        bool sighting;
        Vec4 seenAt;
        bool holdsBack;
    } cases[] = {
        {"nobody saw the player", false, Vec4{}, false},
        {"seen far from where the player is", true, Vec4{40.0f, 0.0f, 0.0f, 1.0f}, false},
        {"seen nearby a while ago", true, Vec4{3.0f, 0.0f, 4.0f, 1.0f}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        related->knowledge = k.sighting ? &knowledge : nullptr;
        entry.Perception.lastPosition.transform.position = k.seenAt;
        module_.Decide(owner_);
        EXPECT_EQ((module_.stateFlags & BehaviourModule34::kHoldsBack) != 0, k.holdsBack);
    }
    knowledge.UnlinkEntry(&entry);
    related->knowledge = nullptr;
}

// A player with a stance, near a sighting, among related characters that are not all idle, is
// calm for only 5 s when one of them is alerted or a type-four character stands within 12;
// otherwise the stale wait (30 s) holds, and a sighting farther than 30 gives the long one.
TEST_F(Module34Test, TheShortCalmNeedsAStanceAndAnAlertedOrNearTypeFourCharacter) {
    EquipmentComponent equipment;
    TableOf(player_)->equipment = &equipment;
    const struct {
        const char* what;
        int32_t stance;
        int32_t alerted;
        float typeFour;
        uint8_t stateFlags;
        float sightingSq;
        float seconds;
    } cases[] = {
        {"one alerted", 1, 1, 100.0f, 0, 100.0f, 5.0f},
        {"two alerted", 1, 2, 100.0f, 0, 100.0f, 5.0f},
        {"a type-four character near", 1, 0, 11.0f, 0, 100.0f, 5.0f},
        {"nobody alerted, type four far", 1, 0, 12.0f, 0, 100.0f, 30.0f},
        {"no stance", 0, 1, 11.0f, 0, 100.0f, 30.0f},
        {"the related characters idle", 1, 1, 11.0f, BehaviourModule34::kRelatedIdle, 100.0f, 30.0f},
        {"the sighting far", 1, 1, 11.0f, 0, 901.0f, 60.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        equipment.equippedItem = k.stance;
        module_.alertedRelatedCount = k.alerted;
        module_.nearestTypeFourDistance = k.typeFour;
        module_.stateFlags = k.stateFlags;
        module_.relatedFlags = 0;
        module_.nearestSightingDistanceSq = k.sightingSq;
        module_.nearestReadyToPlayerDistance = FLT_MAX;
        module_.playerSightingAge = kFarFuture;
        EXPECT_FLOAT_EQ(module_.CalmSeconds(player_), k.seconds);
    }
    TableOf(player_)->equipment = nullptr;
}

TEST_F(Module34Test, ARelatedCharacterKnowingThePlayerActivatesWhenThePlayerActedWithinItsRecord) {
    Character* related = AddRelated(30.0f);
    CharacterKnowledge knowledge;
    AlertedEntry entry;
    entry.subject = player_;
    entry.age = Units(200);
    related->knowledge = &knowledge;
    uint64_t value = 0;
    EXPECT_FALSE(module_.CanActivate(owner_, &value)) << "nobody knows the player";
    knowledge.AppendEntry(&entry);
    const struct {
        const char* what;
        GameTime sinceAction;
        bool activates;
    } cases[] = {
        {"acted long ago", Units(100000), false},
        {"acted within the record's age and the margin", Units(349), true},
        {"acted at the end of the margin", Units(350), true},
        {"acted beyond the margin", Units(351), false},
        {"acted too lately to count", Units(44), false},
        {"acted just late enough", Units(45), true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        player_->lastActionStamp = clock_.now - k.sinceAction;
        EXPECT_EQ(module_.CanActivate(owner_, &value), k.activates);
    }
    // Beside a related character that does not know the player, the record's own margin is
    // not asked.
    player_->lastActionStamp = clock_.now - Units(349);
    Character* unaware = AddRelated(32.0f);
    EXPECT_FALSE(module_.CanActivate(owner_, &value)) << "a related character is unaware";
    unaware->team = kOwnerTeam;
    // What a related character standing aside knows is not asked.
    auto* aside = AddRelated<StandingAside>(35.0f);
    related->knowledge = nullptr;
    related->team = kOwnerTeam;  // the one related character stands aside
    aside->knowledge = &knowledge;
    EXPECT_FALSE(module_.CanActivate(owner_, &value));
    aside->knowledge = nullptr;
    knowledge.UnlinkEntry(&entry);
}

// A sighting of the player by a related character whose knowledge is flagged: old enough, it
// activates at once; otherwise the player's last action must fall within it. A second related
// character that knows nothing leaves the flagged sighting as the only measure.
TEST_F(Module34Test, AFlaggedSightingActivatesWhenOldEnoughOrWhenThePlayerActedWithinIt) {
    Character* related = AddRelated(30.0f);
    Character* unaware = AddRelated(32.0f);
    CharacterKnowledge knowledge;
    knowledge.Flags |= ActorKnowledge::kFlagA;
    AlertedEntry entry;
    entry.subject = player_;
    related->knowledge = &knowledge;
    knowledge.AppendEntry(&entry);
    constexpr GameTime kLongAgo = Units(100000);
    const struct {
        const char* what;
        GameTime age;
        GameTime sinceAction;
        GameTime sinceRelatedActed;  // by the related character that acted last
        bool activates;
    } cases[] = {
        {"a sighting of exactly 1170", Units(1170), kLongAgo, kLongAgo, false},
        {"a sighting past 1170", Units(1170) + 1, kLongAgo, kLongAgo, true},
        {"acted 45 ago, within the sighting", Units(200), Units(45), kLongAgo, true},
        {"acted 44 ago", Units(200), Units(44), kLongAgo, false},
        {"acted at the end of the sighting's margin", Units(200), Units(350), kLongAgo, true},
        {"acted beyond the sighting's margin", Units(200), Units(351), kLongAgo, false},
        {"a related character acted within the sighting's margin", Units(200), kLongAgo, Units(350), true},
        {"a related character acted beyond it", Units(200), kLongAgo, Units(351), false},
    };
    uint64_t value = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        entry.age = k.age;
        player_->lastActionStamp = clock_.now - k.sinceAction;
        related->lastActionStamp = clock_.now - kLongAgo;
        unaware->lastActionStamp = clock_.now - k.sinceRelatedActed;
        EXPECT_EQ(module_.CanActivate(owner_, &value), k.activates);
    }
    // The tracker's trigger within 150 of a flagged sighting activates it as well.
    entry.age = Units(200);
    player_->lastActionStamp = unaware->lastActionStamp = clock_.now - kLongAgo;
    for (const auto& [since, activates] : {std::pair{Units(149), true}, std::pair{Units(150), false}}) {
        SCOPED_TRACE(testing::Message() << "triggered " << (since >> 32) << " ago");
        tracker_.triggerStamp = clock_.now - since;
        EXPECT_EQ(module_.CanActivate(owner_, &value), activates);
    }
    tracker_.triggerStamp = kNeverTime;
    related->knowledge = nullptr;
    knowledge.UnlinkEntry(&entry);
}

// Without a related character that knows the player, the module starts for the first target
// spec, or for a related character that knows the owner while the tracker watches.
TEST_F(Module34Test, WithoutKnowledgeOfThePlayerItStartsForTheTargetSpecOrAWatchedOwner) {
    Character* related = AddRelated(30.0f);
    CharacterKnowledge knowledge;
    AlertedEntry entry;
    entry.subject = owner_;
    knowledge.AppendEntry(&entry);
    uint64_t value = 0;
    EXPECT_FALSE(module_.CanActivate(owner_, &value)) << "nobody knows anyone";
    related->knowledge = &knowledge;
    EXPECT_FALSE(module_.CanActivate(owner_, &value)) << "known, but the tracker does not watch";
    tracker_.watchByte = 1;
    EXPECT_TRUE(module_.CanActivate(owner_, &value));
    tracker_.watchByte = 0;
    related->knowledge = nullptr;
    tracker_.targetSpecs[EventTracker::kFirstSpec].pointMode = 1;
    tracker_.targetSpecs[EventTracker::kFirstSpec].point = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    EXPECT_TRUE(module_.CanActivate(owner_, &value));
    BlockedPlayer blocked;
    SetPlayerCharacter(&blocked);
    EXPECT_FALSE(module_.CanActivate(owner_, &value)) << "an owner that is not eligible never starts";
    SetPlayerCharacter(player_);
    tracker_.targetSpecs[EventTracker::kFirstSpec] = EventTracker::TargetSpec{};
    knowledge.UnlinkEntry(&entry);
}

// A related character that knows the player, and a player who changed its item within 300:
// the module starts, unless a first target spec holds a live entity while no flagged sighting
// exists (the tracker watches that entity instead).
TEST_F(Module34Test, APlayerWhoChangedItsItemWithin300ActivatesAnUnwatchedOwner) {
    Character* related = AddRelated(30.0f);
    CharacterKnowledge knowledge;
    AlertedEntry entry;
    entry.subject = player_;
    entry.age = Units(200);
    knowledge.AppendEntry(&entry);
    related->knowledge = &knowledge;
    related->lastActionStamp = clock_.now - Units(100000);
    player_->lastActionStamp = kNeverTime;
    const struct {
        const char* what;
        GameTime sinceItem;
        bool activates;
    } cases[] = {
        {"changed 299 ago", Units(299), true},
        {"changed exactly 300 ago", Units(300), false},
        {"changed long ago", Units(100000), false},
    };
    uint64_t value = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        player_->itemStamp = clock_.now - k.sinceItem;
        EXPECT_EQ(module_.CanActivate(owner_, &value), k.activates);
    }
    // A live entity in the first spec, whose point is unset, is watched: the item change no
    // longer counts.
    EventTracker::TargetSpec& first = tracker_.targetSpecs[EventTracker::kFirstSpec];
    first.pointMode = 1;
    first.point = kNoPosition;
    first.entity = related->GetHandle();
    player_->itemStamp = clock_.now - Units(299);
    EXPECT_FALSE(module_.CanActivate(owner_, &value));
    first = EventTracker::TargetSpec{};
    related->knowledge = nullptr;
    knowledge.UnlinkEntry(&entry);
}

// Activation keeps a held point in use range; otherwise an owner using points takes the point
// of the module's kind beside the interactive object it targets, and holds none when that point
// is out of range too or there is no such object.
TEST_F(Module34Test, ActivationHoldsAPointInUseRangeOrTakesOneOnItsInteractiveTarget) {
    auto* owner = AddOwner<ItemOwner>(-10.0f, &thirdTracker_, &third_);
    third_.Activate(owner, 0, 0);
    ASSERT_EQ(third_.CurrentState(), &BehaviourModule34::kHoldPointState);
    const auto kind = static_cast<uint8_t>(third_.GetPointKind(owner, 0));

    InteractiveEntity interactive;
    interactive.position = Vec4{-10.0f, 0.0f, 0.0f, 1.0f};
    ObjectId::Make(&interactive);
    EngineObject plain{2, 0, interactive.position, 0, nullptr, Vec4{}};
    ObjectId::Make(&plain);
    InteractionPoints::Reset();
    Transform near;
    Transform::InitIdentity(&near);
    near.position = Vec4{-10.5f, 0.0f, 0.0f, 1.0f};
    Transform far = near;
    far.position.x = -12.0f;
    InteractionPoints::PlaceOnObject(9, far, kind, interactive.id);  // beyond the unit radius
    InteractionPoints::PlaceOnObject(20, near, kind, interactive.id);
    InteractionPoints::PlaceOnObject(21, near, static_cast<uint8_t>(kind + 1), interactive.id);
    InteractionPoints::PlaceOnObject(30, near, kind, plain.id);

    constexpr uint16_t kNone = InteractionRecord::kNoPoint;
    const struct {
        const char* what;
        bool stateA;
        EngineObject* target;
        uint16_t inRange;
        uint16_t held;
    } cases[] = {
        {"a held point in range stays", true, &interactive, 5, 5},
        {"the target's point in range", true, &interactive, 20, 20},
        {"the target's point out of range", true, &interactive, kNone, kNone},
        {"not using points", false, &interactive, 20, kNone},
        {"no target", true, nullptr, 20, kNone},
        {"a target that is not interactive", true, &plain, 30, kNone},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        InteractionRecord held;
        InteractionRecord::Init(&held);
        held.pointId = 5;
        Character::SetInteractionRecord(owner, held, 0);
        owner->stateA = k.stateA;
        owner->target = k.target;
        third_.inRangePoint = k.inRange;
        BehaviourModule::StopRunner(&third_);
        third_.Activate(owner, 0, 0);
        EXPECT_EQ(third_.CurrentState(), &BehaviourModule34::kHoldPointState);
        EXPECT_EQ(Character::GetInteractionRecord(owner)->pointId, k.held);
    }
    InteractionRecord empty;
    InteractionRecord::Init(&empty);
    Character::SetInteractionRecord(owner, empty, 0);
    owner->target = nullptr;
    InteractionPoints::Reset();
    ObjectId::Forget(&interactive);
    ObjectId::Forget(&plain);
}

TEST_F(Module34Test, TheOwnerEquipsTheItemItsTrackerPrefersOrHandsItToItsItemTask) {
    EventTracker& tracker = thirdTracker_;
    Module34WithOpportunity& module = third_;
    auto* owner = AddOwner<ItemOwner>(-10.0f, &tracker, &module);
    constexpr uint64_t kItem = 0x51;
    owner->inventory = new Inventory;
    ASSERT_TRUE(Inventory::AddNewItem(owner->inventory, kItem, false));
    ItemHandler handler;
    EquipmentComponent equipment;
    TableOf(owner)->itemHandler = &handler;
    TableOf(owner)->equipment = &equipment;

    owner->currentItemId = kItem;
    module.Activate(owner, 0, 0);
    ASSERT_EQ(module.CurrentState(), &BehaviourModule34::kHoldPointState);
    EXPECT_EQ(EventTracker::GetItemPreference(&tracker), EventTracker::kPreferKind4)
        << "the held item sets it";

    const struct {
        const char* what;
        void (*make)(ItemOwner* owner, ItemHandler* handler, EventTracker* tracker);
        bool equips;
    } cases[] = {
        {"the preferred item", [](ItemOwner*, ItemHandler*, EventTracker*) {}, true},
        {"equipping blocked", [](ItemOwner* o, ItemHandler*, EventTracker*) { o->equipBlocked = 1; }, false},
        {"a handler that may not equip", [](ItemOwner*, ItemHandler* h, EventTracker*) { h->mayEquip = 0; },
         false},
        {"no preference while settling",
         [](ItemOwner* o, ItemHandler*, EventTracker* t) {
             t->itemPreference = 0;
             o->engagement.settleStamp = o->clock->now;
         },
         false},
        {"a locked state", [](ItemOwner* o, ItemHandler*, EventTracker*) { o->locked = true; }, false},
        {"using points without an item task",
         [](ItemOwner* o, ItemHandler*, EventTracker*) { o->stateA = true; }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        owner->currentItemId = 0;
        owner->equipBlocked = 0;
        owner->locked = owner->stateA = false;
        owner->engagement.settleStamp = kNeverTime;
        handler.mayEquip = 1;
        tracker.itemPreference = EventTracker::kPreferKind4;
        equipment.assignedItem = equipment.activatedItem = 0;
        k.make(owner, &handler, &tracker);
        module.Decide(owner);
        EXPECT_EQ(equipment.activatedItem, k.equips ? kItem : 0u);
        EXPECT_EQ(owner->currentItemId, k.equips ? kItem : 0u);
    }

    // Using points, the running item task is told which item to take.
    owner->currentItemId = 0;
    owner->stateA = true;
    Task12C1Params params;
    Task12C1Params::Init(&params);
    ASSERT_TRUE(
        TaskControllerBase::Push(owner->taskController, 2, Task12C1::kTypeId, &params, sizeof(params)));
    auto* task = static_cast<Task12C1*>(Character::GetCurrentTaskOfTypeD(owner));
    ASSERT_NE(task, nullptr);
    module.Decide(owner);
    EXPECT_EQ(task->GetItemId(), kItem);
    EXPECT_EQ(equipment.activatedItem, 0u) << "the task equips it";
    task->SetItemId(0);
    owner->currentItemId = kItem;
    module.Decide(owner);
    EXPECT_EQ(task->GetItemId(), 0u) << "the item is already in hand";

    TaskControllerBase::CancelCurrent(owner->taskController);
    TableOf(owner)->itemHandler = nullptr;
    TableOf(owner)->equipment = nullptr;
    Inventory::Release(owner->inventory);
    owner->inventory = nullptr;
}

TEST_F(Module34Test, ThePathToThePlayerIsFreeUnlessARelatedCharacterStandsOnIt) {
    Character* related = AddRelated(40.0f);
    player_->navigationLocation = LocationRef::At(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    player_->navigationLocationStamp = clock_.now;
    const struct {
        const char* what;
        Vec4 at;
        bool free;
    } cases[] = {
        {"nobody on the path", Vec4{40.0f, 0.0f, 0.0f, 1.0f}, true},
        {"beside the middle of the path", Vec4{5.0f, 0.0f, 0.5f, 1.0f}, false},
        {"on the path but beside the owner", Vec4{9.0f, 0.0f, 0.5f, 1.0f}, true},
        {"on the path on another floor", Vec4{5.0f, 6.0f, 0.5f, 1.0f}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        related->transform.position = k.at;
        EXPECT_EQ(module_.IsPathFree(owner_), k.free);
    }
    related->transform.position = Vec4{40.0f, 0.0f, 0.0f, 1.0f};
    AddRelated<StandingAside>(5.0f)->transform.position = Vec4{5.0f, 0.0f, 0.5f, 1.0f};
    EXPECT_TRUE(module_.IsPathFree(owner_)) << "a character standing aside is in nobody's way";
    related->transform.position = Vec4{5.0f, 0.0f, 0.5f, 1.0f};
    related->team = kOwnerTeam;
    EXPECT_TRUE(module_.IsPathFree(owner_)) << "not a related character";

    // The mode-2 choice keeps the answer.
    module_.relatedFlags = 0;
    module_.freeRelatedCount = 1;
    module_.mode = 0;
    EXPECT_TRUE(module_.ChooseMode(owner_));
    EXPECT_EQ(module_.mode, 2);
    EXPECT_NE(module_.extraFlags & BehaviourModule34::kPathFree, 0);

    player_->navigationLocationStamp = clock_.now - Units(601);
    EXPECT_TRUE(module_.IsPathFree(owner_)) << "a stale location where the player still stands";
    player_->transform.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    EXPECT_FALSE(module_.IsPathFree(owner_)) << "a stale location the player has left";
    player_->navigationLocation = LocationRef::Empty();
    EXPECT_FALSE(module_.IsPathFree(owner_)) << "no location";

    // One owner is kept out while the special character carries the excluded record.
    const uint64_t ownId = owner_->scriptId;
    owner_->scriptId = 0x81d4519177948f1;
    BehaviourModule34::specialCharacter = {related->GetHandle(), 0xffe6ff17a019e430};
    module_.mode = 0;
    EXPECT_FALSE(module_.ChooseMode(owner_));
    EXPECT_EQ(module_.mode, 0);
    BehaviourModule34::specialCharacter.recordKey = 1;
    EXPECT_TRUE(module_.ChooseMode(owner_));
    BehaviourModule34::specialCharacter = {};
    owner_->scriptId = ownId;
}

// With related characters that know the player, the two counters' ratios and the distance to
// the player choose between pressing (1) and calm (0), or leave the mode as it was.
// The mode choice's first rules: with nobody free, or engaging without a flagged sighting, the
// mode stays; a related character that knows the owner but not the player, while the tracker
// watches, engages at once, stamping mode 2 only on entering it. Past them the contact calms.
TEST_F(Module34Test, TheModeStaysOrEngagesByWhatTheRelatedCharactersKnow) {
    using M = BehaviourModule34;
    tracker_.contact = player_->GetHandle();
    const struct {
        const char* what;
        uint8_t related;
        uint8_t watch;
        int32_t free;
        int32_t modeBefore;
        int32_t mode;
        bool stamped;
    } cases[] = {
        {"nobody free", M::kRelatedKnowsPlayer, 0, 0, 1, 1, false},
        {"engaging without a flagged sighting", M::kRelatedKnowsPlayer, 0, 1, 2, 2, false},
        {"engaging with a flagged sighting", M::kRelatedKnowsPlayer | M::kRelatedKnowsFlagged, 0, 1, 2, 0,
         false},
        {"the owner known, the tracker watching", M::kRelatedKnowsOwner, 1, 1, 0, 2, true},
        {"the owner known, already engaging", M::kRelatedKnowsOwner | M::kRelatedKnowsFlagged, 1, 1, 2, 2,
         false},
        {"owner and player known", M::kRelatedKnowsOwner | M::kRelatedKnowsPlayer, 1, 1, 1, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        module_.relatedFlags = k.related;
        tracker_.watchByte = k.watch;
        module_.freeRelatedCount = k.free;
        module_.mode = k.modeBefore;
        module_.modeTwoStamp = kNeverTime;
        module_.extraFlags = M::kPathFree;
        EXPECT_TRUE(module_.ChooseMode(owner_));
        EXPECT_EQ(module_.mode, k.mode);
        EXPECT_EQ(module_.modeTwoStamp, k.stamped ? clock_.now : kNeverTime);
        EXPECT_EQ((module_.extraFlags & M::kPathFree) == 0, k.stamped);
    }
    tracker_.contact.Clear();
    tracker_.watchByte = 0;
}

TEST_F(Module34Test, TheCounterRatiosAndThePlayersDistanceChooseTheMode) {
    CounterComponent own;
    CounterComponent players;
    own.count = players.count = 10;
    TableOf(owner_)->counter = &own;
    TableOf(player_)->counter = &players;
    const struct {
        const char* what;
        int32_t ownValue;     // tenths: the owner's ratio d
        int32_t playerValue;  // tenths: the player's ratio c
        float playerX;
        int32_t modeBefore;
        int32_t mode;
        int32_t ownValueAfter;
    } cases[] = {
        {"low own ratio, the player pressing", 3, 5, 10.0f, 0, 1, 3},
        {"low own ratio refills the counter", 3, 4, 10.0f, 1, 1, 5},
        {"an own ratio at the plain ratio is not low", 4, 5, 10.0f, 0, 0, 4},
        {"nothing decides", 5, 6, 10.0f, 1, 1, 5},
        {"a high own ratio calms and trims the counter", 9, 6, 10.0f, 1, 0, 8},
        {"a low player ratio calms", 5, 2, 10.0f, 1, 0, 8},
        {"a player beyond the radius presses", 5, 6, 31.0f, 0, 1, 5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        own.value = k.ownValue;
        players.value = k.playerValue;
        owner_->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        player_->transform.position = Vec4{k.playerX, 0.0f, 0.0f, 1.0f};
        module_.relatedFlags = BehaviourModule34::kRelatedKnowsPlayer;
        module_.freeRelatedCount = 1;
        module_.stateFlags = 0;
        module_.mode = k.modeBefore;
        EXPECT_TRUE(module_.ChooseMode(owner_));
        EXPECT_EQ(module_.mode, k.mode);
        EXPECT_EQ(own.value, k.ownValueAfter);
    }
    TableOf(owner_)->counter = nullptr;
    TableOf(player_)->counter = nullptr;
}

// A live contact, or the tracker's stamp F less than 150 old, calms whatever the ratios say.
TEST_F(Module34Test, ARecentContactCalmsTheModeUntilItIs150Old) {
    CounterComponent own;
    CounterComponent players;
    own.count = players.count = 10;
    own.value = 5;
    players.value = 6;
    TableOf(owner_)->counter = &own;
    TableOf(player_)->counter = &players;
    owner_->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    player_->transform.position = Vec4{31.0f, 0.0f, 0.0f, 1.0f};  // pressing otherwise
    for (const int64_t age : {149, 150}) {
        SCOPED_TRACE(age);
        tracker_.stampF = clock_.now - Units(age);
        module_.relatedFlags = BehaviourModule34::kRelatedKnowsPlayer;
        module_.freeRelatedCount = 1;
        module_.stateFlags = 0;
        module_.mode = 0;
        EXPECT_TRUE(module_.ChooseMode(owner_));
        EXPECT_EQ(module_.mode, age < 150 ? 0 : 1);
    }
    tracker_.stampF = kNeverTime;
    TableOf(owner_)->counter = nullptr;
    TableOf(player_)->counter = nullptr;
}

TEST_F(Module34Test, ActivationSizesTheCounterByTheTypeAndTheTier) {
    CounterComponent counter;
    TableOf(owner_)->counter = &counter;
    CharacterTypeRecord type;
    type.level = 20;
    owner_->typeRef.typeRecord = &type;
    tracker_.playerStamp = kNeverTime;  // the decision ends before it sets the limit
    const TierRecord2 tier{2.0f, 2.0f, 1.26f};
    SetTierRecord2(0, &tier);
    module_.Activate(owner_, 0, 0);
    EXPECT_EQ(counter.count, 25) << "20 x 1.26 to the nearest";
    EXPECT_EQ(counter.value, 25);
    EXPECT_EQ(counter.changeStamp, clock_.now);
    EXPECT_EQ(counter.notedValue, 25);

    counter.value = 7;
    clock_.now += Units(5);
    module_.Activate(owner_, 0, 0);
    EXPECT_EQ(counter.value, 7) << "a counter of the right size keeps its value";
    EXPECT_EQ(counter.changeStamp, clock_.now - Units(5));
    SetTierRecord2(0, nullptr);
    owner_->typeRef.typeRecord = nullptr;
}

TEST_F(Module34Test, AQuickReactionOnlyPassesTheFallbackTargetAtTheLowerLevels) {
    EventTracker& tracker = thirdTracker_;
    Module34WithOpportunity& module = third_;
    auto* owner = AddOwner<TrackingOwner>(-10.0f, &tracker, &module);
    owner->fallback = AddRelated(40.0f);
    tracker.triggerStamp = clock_.now;  // the triggers pass for the fallback target
    const TierRecord2 noReaction{0.0f, 0.0f, 1.0f};
    const struct {
        const char* what;
        uint8_t reactionKind;
        int32_t level;
        const TierRecord2* tier;
        int32_t mode;
    } cases[] = {
        {"no quick reaction", 0, 4, nullptr, 0},
        {"a quick reaction at level 3", 2, 3, nullptr, 0},
        {"a quick reaction at level 4 holds back", 2, 4, nullptr, 1},
        {"no reaction time makes nothing quick", 2, 4, &noReaction, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        tracker.reactionKind = k.reactionKind;
        tracker.stampD = clock_.now - Units(1);
        LevelSettings::SetLevelSetting(k.level);
        SetTierRecord2(0, k.tier);
        module.mode = 0;
        module.relatedFlags = BehaviourModule34::kRelatedKnowsPlayer;
        module.freeRelatedCount = 1;
        module.stateFlags = BehaviourModule34::kHoldsBack;
        EXPECT_TRUE(module.ChooseMode(owner));
        EXPECT_EQ(module.mode, k.mode);
    }
    SetTierRecord2(0, nullptr);
    LevelSettings::Reset();
}

TEST_F(Module34Test, ThePlayerDistanceIsThePathToThePlayersNavigationLocationWhileItFits) {
    NavQuery::Context* navigation = NavQuery::Global();
    NavQuery::Reset(navigation);
    const uint64_t ownerLocation = static_cast<uint32_t>(owner_->id);
    const Vec4 underPlayer{0.5f, -0.5f, 0.0f, 1.0f};
    const Vec4 besidePlayer{5.0f, 0.0f, 0.0f, 1.0f};
    NavQuery::SetPathDistance(navigation, ownerLocation, underPlayer, 18.0f);
    NavQuery::SetPathDistance(navigation, ownerLocation, besidePlayer, 11.0f);
    const float detoured = 10.0f * 1.25f;
    const struct {
        const char* what;
        LocationRef location;
        float distance;
    } cases[] = {
        {"no navigation location", LocationRef::Empty(), detoured},
        {"a location where the player stands", LocationRef::At(underPlayer), 18.0f},
        {"a location away from the player", LocationRef::At(besidePlayer), detoured},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        player_->navigationLocation = k.location;
        module_.Decide(owner_);
        EXPECT_FLOAT_EQ(module_.playerDistance, k.distance);
    }
    player_->navigationLocation = LocationRef::At(underPlayer);
    NavQuery::SetPathDistance(navigation, ownerLocation, underPlayer, kUnreachablePathDistance);
    module_.Decide(owner_);
    EXPECT_FLOAT_EQ(module_.playerDistance, detoured) << "no path reaches the player";
    NavQuery::SetPathDistance(navigation, ownerLocation, underPlayer, 1000.0f);
    module_.Decide(owner_);
    EXPECT_FLOAT_EQ(module_.playerDistance, detoured) << "past the navigation limit";
    NavQuery::Reset(navigation);
}

TEST_F(Module34Test, ARelatedCharacterThatAimsIsMeasuredToTheNearestPointOfItsAim) {
    Character* related = AddRelated(30.0f);
    CharacterSnapshot snapshot;
    related->attachedState = &snapshot;
    const struct {
        const char* what;
        Vec4 aim;
        uint8_t valid;
        float toPlayer, toOwner;
    } cases[] = {
        {"aiming toward both", Vec4{20.0f, 0.0f, 0.0f, 0.0f}, 1, 20.0f, 10.0f},
        {"aiming across the line to both", Vec4{30.0f, 0.0f, 5.0f, 0.0f}, 1, 30.0f, 20.0f},
        {"not aiming",
         Vec4{CharacterSnapshot::kUnset, CharacterSnapshot::kUnset, CharacterSnapshot::kUnset, 0.0f}, 1,
         30.0f, 20.0f},
        {"an invalid snapshot", Vec4{20.0f, 0.0f, 0.0f, 0.0f}, 0, 30.0f, 20.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        snapshot.aim = k.aim;
        snapshot.valid = k.valid;
        module_.Decide(owner_);
        EXPECT_FLOAT_EQ(module_.nearestToPlayerDistance, k.toPlayer);
        EXPECT_FLOAT_EQ(module_.nearestRelatedDistance, k.toOwner);
    }
    related->attachedState = nullptr;
}

TEST_F(Module34Test, ARelatedCharactersSightingOfThePlayerSetsItsAgeDistanceAndTests) {
    Character* related = AddRelated(30.0f);
    related->clock = &clock_;
    CharacterKnowledge knowledge;
    related->knowledge = &knowledge;
    KnowledgeEntryA entry;
    entry.Initialise(related->GetHandle(), nullptr, 1);
    entry.Perception.subjectHandle = player_->GetHandle();
    entry.Perception.lastPosition.transform.position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    knowledge.AppendEntry(&entry);
    player_->transform.position.w = 1.0f;

    module_.Decide(owner_);
    EXPECT_EQ(module_.playerSightingAge, kFarFuture) << "known but never seen";
    EXPECT_EQ(module_.nearestSightingDistanceSq, FLT_MAX);
    EXPECT_EQ(module_.stateFlags & (BehaviourModule34::kSeenRecently | BehaviourModule34::kNearSighting), 0);

    entry.SightLevelStamps[2] = clock_.now - Units(40);
    module_.Decide(owner_);
    EXPECT_EQ(module_.playerSightingAge, Units(40));
    EXPECT_FLOAT_EQ(module_.nearestSightingDistanceSq, 25.0f);
    EXPECT_EQ(module_.stateFlags & BehaviourModule34::kSeenRecently, 0) << "40 units is not recent";
    EXPECT_EQ(module_.stateFlags & BehaviourModule34::kNearSighting, 0) << "remembered 5 away";

    entry.SightLevelStamps[2] = clock_.now - Units(10);
    entry.Perception.lastPosition.transform.position = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    module_.Decide(owner_);
    EXPECT_EQ(module_.playerSightingAge, Units(10));
    EXPECT_NE(module_.stateFlags & BehaviourModule34::kSeenRecently, 0);
    EXPECT_NE(module_.stateFlags & BehaviourModule34::kNearSighting, 0);
    EXPECT_EQ(module_.alertedRelatedCount, 0) << "a sighting that is not confirmed is not counted";

    // A related character that sees the owner knows it.
    EXPECT_EQ(module_.relatedFlags & BehaviourModule34::kRelatedKnowsOwner, 0);
    entry.Perception.subjectHandle = owner_->GetHandle();
    entry.SightLevel = 2;
    module_.Decide(owner_);
    EXPECT_NE(module_.relatedFlags & BehaviourModule34::kRelatedKnowsOwner, 0);

    knowledge.UnlinkEntry(&entry);
    related->knowledge = nullptr;
}

}  // namespace

// ---- opportunities, guard and tracked choice ----

// A target the owner could act against: the navigation reaches the player from it, and its
// fallback tracked entity is the character the test names.
class OpportunityTarget : public Character {
public:
    float NavigationDistance(const Vec4& point) const override {
        return navigation < 0.0f ? navigation : Distance3(transform.position, point);
    }
    EntityHandle* GetFallbackTrackedHandle(EntityHandle* out) const override {
        *out = fallback != nullptr ? fallback->GetHandle() : EntityHandle{};
        return out;
    }
    bool IsIdleState() const override { return idle; }
    bool IsExcludedFromGroup() const override { return excluded; }
    void* GetHeldItem() const override { return item; }
    bool IsItemReady() const override { return itemReady; }
    bool IsAlertState() const override { return alert; }
    float navigation = 0.0f;
    bool itemReady = false;
    bool alert = false;
    Character* fallback = nullptr;
    HeldItem* item = nullptr;
    bool idle = false;
    bool excluded = false;
};

// The owner's confirmed record about the target.
class ConfirmedEntry : public SubjectEntry {
public:
    bool IsConfirmed() const override { return confirmed; }
    GameTime* GetConfirmedTime(GameTime* out) const override {
        *out = confirmedFor;
        return out;
    }
    bool confirmed = true;
    GameTime confirmedFor = Units(100);
};

// Counts what FindOpportunity asks of the two tests and answers as told.
class ScriptedTests : public BehaviourModule34 {
public:
    bool TestOpportunityA(Character*, const Vec4&, const BallisticEntry*, int32_t count) override {
        ++askedA;
        lastCount = count;
        return passA;
    }
    bool TestOpportunityB(Character*, const Vec4&, const BallisticEntry*, int32_t) override {
        ++askedB;
        return passB;
    }
    bool passA = false;
    bool passB = false;
    int32_t askedA = 0;
    int32_t askedB = 0;
    int32_t lastCount = -1;
};

// The player at the origin, the owner at x = 10 and a target at z = 5 that passes both kinds of
// test: the camera at z = -20 keeps it on screen, the owner has confirmed it, it met the
// player just now and it tracks a related character.
class Module34OpportunityTest : public Module34Test {
public:
    // The rows of the condition tables reach these through the fixture.
    using Module34Test::clock_;
    using Module34Test::owner_;
    using Module34Test::player_;
    using Module34Test::tracker_;

protected:
    void SetUp() override {
        Module34Test::SetUp();
        BehaviourModule::Init(&real_, owner_, 34);
        attached_.push_back(&real_);
        target_ = AddRelated<OpportunityTarget>(0.0f);
        target_->transform.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
        tracked_ = AddRelated(-40.0f);
        target_->fallback = tracked_;
        target_->engagement.aimReadiness = 1.0f;
        tracker_.playerStamp = clock_.now - Units(1000);
        tracker_.targetSpecs[EventTracker::kSecondSpec].entity = target_->GetHandle();
        real_.nearestRelatedDistance = real_.nearestTypeFourDistance = FLT_MAX;
        real_.nearestToPlayerDistance = real_.secondNearestToPlayerDistance = FLT_MAX;
        *Camera::Get(0) = Camera{1, Vec4{0, 0, -20, 1}, Vec4{0, 0, 1, 0}, 0.70710678f, 100.0f};
        knowledge_.AppendEntry(&entry_);
        entry_.subject = target_;
        owner_->knowledge = &knowledge_;
        PairTimeTable::Reset(&pairs_);
        pairs_.rows[0] = PairTimeRow{target_->GetHandle(), player_->GetHandle(), clock_.now};
        savedPairs_ = manager_->pairTimeTable;
        manager_->pairTimeTable = &pairs_;
        LevelSettings::SetLevelSetting(1);
        GetBallisticRegistry()->Clear();
        ASSERT_EQ(real_.FirstFailingCondition(false, target_, target_->transform.position, nullptr, 0), 0);
    }
    void TearDown() override {
        GetBallisticRegistry()->Clear();
        manager_->pairTimeTable = savedPairs_;
        owner_->knowledge = nullptr;
        knowledge_.UnlinkEntry(&entry_);
        Camera::Get(0)->active = 0;
        Module34Test::TearDown();
    }
    int32_t Failing(bool secondKind, const BallisticEntry* entries = nullptr, int32_t count = 0) {
        return real_.FirstFailingCondition(secondKind, target_, target_->transform.position, entries, count);
    }

public:
    BehaviourModule34 real_;
    ScriptedTests scripted_;
    BehaviourModule34 navModule_;
    OpportunityTarget* target_ = nullptr;
    Character* tracked_ = nullptr;
    CharacterKnowledge knowledge_;
    ConfirmedEntry entry_;
    PlayerStatus status_;
    PairTimeTable pairs_{};
    PairTimeTable* savedPairs_ = nullptr;
};

TEST_F(Module34OpportunityTest, BothKindsPassAndTheFirstIsChosen) {
    EXPECT_EQ(Failing(true), 0);
    EXPECT_EQ(real_.FindOpportunity(), 1);
}

// Each row breaks one input; the test fails at exactly that condition.
TEST_F(Module34OpportunityTest, EachConditionFailsItsTestAlone) {
    using Fixture = Module34OpportunityTest;
    const struct {
        const char* what;
        bool secondKind;
        int32_t condition;
        void (*breakIt)(Fixture*);
        void (*mend)(Fixture*);
    } cases[] = {
        {"mode 1 keeps the second kind out", true, 1, [](Fixture* f) { f->real_.mode = 1; },
         [](Fixture* f) { f->real_.mode = 0; }},
        {"the held item's state stamp 899 ago", false, 2,
         [](Fixture* f) { f->tracker_.firstStamp = f->clock_.now - Units(899); },
         [](Fixture* f) { f->tracker_.firstStamp = f->clock_.now - Units(1000); }},
        {"the held item's state stamp 899 ago, the second kind", true, 2,
         [](Fixture* f) { f->tracker_.firstStamp = f->clock_.now - Units(899); },
         [](Fixture* f) { f->tracker_.firstStamp = f->clock_.now - Units(1000); }},
        {"a script trigger", false, 3, [](Fixture* f) { f->tracker_.triggerStamp = f->clock_.now; },
         [](Fixture* f) { f->tracker_.triggerStamp = kNeverTime; }},
        {"the owner engaged 299 ago", false, 7,
         [](Fixture* f) { f->owner_->engagement.engagementStamp = f->clock_.now - Units(299); },
         [](Fixture* f) { f->owner_->engagement.engagementStamp = kNeverTime; }},
        {"a related character within the crowd radius", false, 8,
         [](Fixture* f) { f->real_.nearestRelatedDistance = 7.9f; },
         [](Fixture* f) { f->real_.nearestRelatedDistance = FLT_MAX; }},
        {"the second kind's own crowd radius", true, 8,
         [](Fixture* f) { f->real_.nearestRelatedDistance = 5.9f; },
         [](Fixture* f) { f->real_.nearestRelatedDistance = FLT_MAX; }},
        {"the tracker's stamp B 4499 ago", false, 11,
         [](Fixture* f) { f->tracker_.stampB = f->clock_.now - Units(4499); },
         [](Fixture* f) { f->tracker_.stampB = kNeverTime; }},
        {"the tracker's stamp B 1499 ago", true, 11,
         [](Fixture* f) { f->tracker_.stampB = f->clock_.now - Units(1499); },
         [](Fixture* f) { f->tracker_.stampB = kNeverTime; }},
        {"the target kept by the player's lookup", false, 12, [](Fixture* f) { f->target_->lookupEntry = 1; },
         [](Fixture* f) { f->target_->lookupEntry = 0; }},
        {"the target kept by the player's lookup, the second kind", true, 12,
         [](Fixture* f) { f->target_->lookupEntry = 1; }, [](Fixture* f) { f->target_->lookupEntry = 0; }},
        {"the stored value above its limit", false, 13, [](Fixture* f) { f->tracker_.playerSpeed = 9.0f; },
         [](Fixture* f) { f->tracker_.playerSpeed = 0.0f; }},
        {"a first target spec, the second kind", true, 9,
         [](Fixture* f) {
             f->tracker_.targetSpecs[EventTracker::kFirstSpec].entity = f->tracked_->GetHandle();
         },
         [](Fixture* f) { f->tracker_.targetSpecs[EventTracker::kFirstSpec].entity = EntityHandle{}; }},
        {"the target's aim not ready", false, 14,
         [](Fixture* f) { f->target_->engagement.aimReadiness = 0.0f; },
         [](Fixture* f) { f->target_->engagement.aimReadiness = 1.0f; }},
        {"the target attacked the player", true, 15,
         [](Fixture* f) {
             f->player_->engagement.attackers[0] = f->target_->GetHandle();
             f->player_->engagement.attackerCount = 1;
         },
         [](Fixture* f) { f->player_->engagement.attackerCount = 0; }},
        {"the player alert while the target is large on screen", true, 15,
         [](Fixture* f) { f->player_->alert = true; }, [](Fixture* f) { f->player_->alert = false; }},
        {"the target responded 149 ago", true, 15,
         [](Fixture* f) { f->target_->engagement.responseStamp = f->clock_.now - Units(149); },
         [](Fixture* f) { f->target_->engagement.responseStamp = kNeverTime; }},
        {"the target mounted 1799 ago", false, 19,
         [](Fixture* f) { f->target_->engagement.mountStamp = f->clock_.now - Units(1799); },
         [](Fixture* f) { f->target_->engagement.mountStamp = kNeverTime; }},
        {"the target mounted 4199 ago", true, 19,
         [](Fixture* f) { f->target_->engagement.mountStamp = f->clock_.now - Units(4199); },
         [](Fixture* f) { f->target_->engagement.mountStamp = kNeverTime; }},
        {"the target off screen", false, 20, [](Fixture*) { Camera::Get(0)->active = 0; },
         [](Fixture*) { Camera::Get(0)->active = 1; }},
        {"the record not yet confirmed for 90", false, 21,
         [](Fixture* f) { f->entry_.confirmedFor = Units(89); },
         [](Fixture* f) { f->entry_.confirmedFor = Units(100); }},
        {"the target too far from the owner", false, 22,
         [](Fixture* f) {
             f->owner_->transform.position = Vec4{41.0f, 0.0f, 5.0f, 1.0f};
         },
         [](Fixture* f) {
             f->owner_->transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
         }},
        {"equipping blocked", false, 23, [](Fixture* f) { f->target_->equipBlocked = 1; },
         [](Fixture* f) { f->target_->equipBlocked = 0; }},
        {"the target met the player 91 ago", false, 24,
         [](Fixture* f) { f->pairs_.rows[0].stamp = f->clock_.now - Units(91); },
         [](Fixture* f) { f->pairs_.rows[0].stamp = f->clock_.now; }},
        {"the target tracks nothing", false, 25, [](Fixture* f) { f->target_->fallback = nullptr; },
         [](Fixture* f) { f->target_->fallback = f->tracked_; }},
        {"two related characters crowd the spacing", false, 28,
         [](Fixture* f) {
             f->real_.relatedCount = 2;
             f->real_.nearestRelatedDistance = 9.0f;  // past the crowd radius, short of the spacing
         },
         [](Fixture* f) {
             f->real_.relatedCount = 0;
             f->real_.nearestRelatedDistance = FLT_MAX;
         }},
        {"the two nearest bunched around the player", false, 29,
         [](Fixture* f) {
             f->real_.alertedRelatedCount = 2;
             f->real_.nearestToPlayerDistance = 4.0f;
             f->real_.secondNearestToPlayerDistance = 5.9f;
         },
         [](Fixture* f) {
             f->real_.alertedRelatedCount = 0;
             f->real_.nearestToPlayerDistance = f->real_.secondNearestToPlayerDistance = FLT_MAX;
         }},
        {"the player acted 779 ago without a linked character", false, 27,
         [](Fixture* f) {
             TableOf(f->player_)->playerStatus = &f->status_;
             f->status_.stampA = f->clock_.now - Units(779);
         },
         [](Fixture* f) { TableOf(f->player_)->playerStatus = nullptr; }},
        {"the player acted 779 ago, the second kind", true, 27,
         [](Fixture* f) {
             TableOf(f->player_)->playerStatus = &f->status_;
             f->status_.stampA = f->clock_.now - Units(779);
         },
         [](Fixture* f) { TableOf(f->player_)->playerStatus = nullptr; }},
        {"no navigation from the target", true, 31, [](Fixture* f) { f->target_->navigation = -1.0f; },
         [](Fixture* f) { f->target_->navigation = 0.0f; }},
        {"a ready target with nothing else is no reason", false, 34,
         [](Fixture* f) { f->target_->itemReady = true; }, [](Fixture* f) { f->target_->itemReady = false; }},
        // Mended with an item that may be aimed at, which the target keeps holding.
        {"the target holds an item that may not be aimed at", false, 20,
         [](Fixture* f) {
             static HeldItemDefinition unaimable{};
             static HeldItem held{};
             unaimable.flags = 1u << 12;
             held.definition = &unaimable;
             f->target_->item = &held;
         },
         [](Fixture* f) {
             static HeldItemDefinition plain{};
             static HeldItem held{};
             plain.flags = 1u << 11;
             held.definition = &plain;
             f->target_->item = &held;
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        k.breakIt(this);
        EXPECT_EQ(Failing(k.secondKind), k.condition);
        k.mend(this);
        ASSERT_EQ(Failing(k.secondKind), 0);
    }
    target_->item = nullptr;
}

// The player's tag is a reason even with a ready target; the nearest distance of 0 needs no
// division for the spread test.
TEST_F(Module34OpportunityTest, AReasonAndTheSpreadAtZeroDistance) {
    target_->itemReady = true;
    TagSet::Add(&player_->engagement.tags, 0x2755ac451e25edb8);
    EXPECT_EQ(Failing(false), 0);

    real_.alertedRelatedCount = 2;
    real_.nearestToPlayerDistance = 0.0f;
    real_.secondNearestToPlayerDistance = 0.0f;
    EXPECT_EQ(Failing(false), 0) << "0 is at least 1.5 times 0";
}

// The spread test counts a type-four character as near only below its radius; the stored
// value at the mark limit needs no screen test, above it the target must sit inside the screen
// margin.
TEST_F(Module34OpportunityTest, TheSpreadAndMarkLimitsAreExclusive) {
    real_.nearestTypeFourDistance = 12.0f;
    real_.nearestToPlayerDistance = 4.0f;
    real_.secondNearestToPlayerDistance = 5.9f;
    EXPECT_EQ(Failing(false), 0) << "the type-four character at exactly the radius";
    real_.alertedRelatedCount = 1;
    EXPECT_EQ(Failing(false), 0) << "one alerted related character is no crowd";
    real_.alertedRelatedCount = 0;
    real_.nearestTypeFourDistance = 11.9f;
    EXPECT_EQ(Failing(false), 29);
    real_.nearestTypeFourDistance = FLT_MAX;

    // At x = -21.5 the target is on screen within the target margin, not within the screen margin.
    target_->transform.position = Vec4{-21.5f, 0.0f, 5.0f, 1.0f};
    TagSet::Add(&player_->engagement.tags, 0x2755ac451e25edb8);  // a reason though it stands far off
    tracker_.playerSpeed = 4.0f;
    EXPECT_EQ(Failing(false), 0) << "at the mark limit";
    tracker_.playerSpeed = 4.01f;
    EXPECT_EQ(Failing(false), 13);
}

// Above level 3 condition 6 waits the tier's second reaction time since the owner was last
// hit; an engagement just now does not count.
TEST_F(Module34OpportunityTest, AboveLevel3AnOpportunityWaitsTheSecondReactionTimeSinceTheLastHit) {
    const TierRecord2 tier{1.0f, 2.0f, 1.0f};
    SetTierRecord2(0, &tier);
    tracker_.playerStamp = clock_.now;
    const struct {
        int32_t level;
        float sinceHit;  // seconds
        bool waits;
    } cases[] = {{4, 1.9f, true}, {4, 2.0f, false}, {3, 0.0f, false}};
    for (const auto& k : cases) {
        LevelSettings::SetLevelSetting(k.level);
        tracker_.hitStampAt = clock_.now - SecondsToClockTicks(k.sinceHit);
        EXPECT_EQ(Failing(false) == 6, k.waits) << k.level << " " << k.sinceHit;
    }
    SetTierRecord2(0, nullptr);
    LevelSettings::SetLevelSetting(1);
}

// With one alerted related character and a quiet player, an idle, alert target that acted just
// now while the player aims at it is a reason even though it holds a ready item.
TEST_F(Module34OpportunityTest, AnAlertIdleTargetIsAReasonOnceItsAimIs780Old) {
    real_.alertedRelatedCount = 1;
    target_->idle = true;
    target_->alert = true;
    target_->itemReady = true;
    target_->lastActionStamp = clock_.now;
    player_->engagement.withinAim = 1;
    target_->engagement.aimStamp = clock_.now - Units(780);
    EXPECT_EQ(Failing(false), 0);
    target_->engagement.aimStamp = clock_.now - Units(779);
    EXPECT_EQ(Failing(false), 34);
}

// A player whose counter is spent to the ceiling gives a reason near the target only while the
// owner counts as seen: not kept by the player's lookup, and passing the view test as such.
TEST_F(Module34OpportunityTest, ASpentPlayerIsAReasonOnlyWhileTheOwnerCountsAsSeen) {
    CounterComponent counter;
    counter.count = 10;
    counter.value = 8;
    TableOf(player_)->counter = &counter;
    owner_->lookupEntry = 0;
    EXPECT_EQ(Failing(false), 0) << "seen";
    owner_->lookupEntry = 1;
    EXPECT_EQ(Failing(false), 34) << "kept by the lookup";
    counter.value = 7;
    EXPECT_EQ(Failing(false), 0) << "below the ceiling the lookup does not matter";
    TableOf(player_)->counter = nullptr;
    owner_->lookupEntry = 0;
}

// An entry whose closest approach lies ahead and passes through the target fails condition 33;
// one moving away (its closest approach behind it) is ignored.
TEST_F(Module34OpportunityTest, OnlyBallisticEntriesApproachingTheTargetCount) {
    const Vec4 at = target_->transform.position;
    BallisticEntry incoming{Vec4{at.x, at.y + 1.0f, at.z - 10.0f, 1.0f}, Vec4{0.0f, 0.0f, 20.0f, 0.0f}, 5.0f};
    BallisticEntry leaving{Vec4{at.x, at.y + 1.0f, at.z + 1.0f, 1.0f}, Vec4{0.0f, 0.0f, 20.0f, 0.0f}, 5.0f};
    EXPECT_EQ(Failing(false, &incoming, 1), 33);
    EXPECT_EQ(Failing(false, &leaving, 1), 0);
    incoming.longestFlightTime = 0.01f;  // it falls short: only its flight up to then counts
    EXPECT_EQ(Failing(false, &incoming, 1), 0);
}

TEST_F(Module34OpportunityTest, FindOpportunityAsksTheSecondKindOnlyWhenTheFirstFails) {
    ScriptedTests& scripted = scripted_;
    BehaviourModule::Init(&scripted, owner_, 34);
    attached_.push_back(&scripted);
    for (int32_t i = 0; i < 130; ++i)
        GetBallisticRegistry()->Add(BallisticEntry{target_->transform.position, Vec4{}, 1.0f});

    scripted.passA = scripted.passB = true;
    EXPECT_EQ(scripted.FindOpportunity(), 1);
    EXPECT_EQ(scripted.askedB, 0);
    EXPECT_EQ(scripted.lastCount, BehaviourModule34::kBallisticCapacity);
    scripted.passA = false;
    EXPECT_EQ(scripted.FindOpportunity(), 2);
    scripted.passB = false;
    EXPECT_EQ(scripted.FindOpportunity(), 0);

    const int32_t asked = scripted.askedA;
    const struct {
        const char* what;
        void (*set)(Module34OpportunityTest*, ScriptedTests*);
    } none[] = {
        {"mode 2", [](Module34OpportunityTest*, ScriptedTests* m) { m->mode = 2; }},
        {"a first target spec",
         [](Module34OpportunityTest* f, ScriptedTests*) {
             f->tracker_.targetSpecs[EventTracker::kFirstSpec].entity = f->player_->GetHandle();
         }},
        {"the second spec names a point",
         [](Module34OpportunityTest* f, ScriptedTests*) {
             f->tracker_.targetSpecs[EventTracker::kSecondSpec].pointMode = 1;
             f->tracker_.targetSpecs[EventTracker::kSecondSpec].point = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
         }},
    };
    scripted.passA = true;
    for (const auto& k : none) {
        SCOPED_TRACE(k.what);
        k.set(this, &scripted);
        EXPECT_EQ(scripted.FindOpportunity(), 0);
        scripted.mode = 0;
        tracker_.targetSpecs[EventTracker::kFirstSpec] = EventTracker::TargetSpec{};
        tracker_.targetSpecs[EventTracker::kSecondSpec] = EventTracker::TargetSpec{};
        tracker_.targetSpecs[EventTracker::kSecondSpec].entity = target_->GetHandle();
    }
    EXPECT_EQ(scripted.askedA, asked) << "neither test is asked";
}

// The guard spec is cleared on every run; the cheapest related character wins, the first in
// pool order on a tie, and is written as an entity spec.
TEST_F(Module34OpportunityTest, TheGuardSpecNamesTheCheapestRelatedCharacterOrNobody) {
    EventTracker::TargetSpec& guard = tracker_.targetSpecs[EventTracker::kPartnerSpec];
    guard.entity = player_->GetHandle();
    guard.point = Vec4{};
    CharacterComponentTable* table = TableOf(target_);
    CharacterComponent ready;
    table->readyComponent = &ready;
    ready.stamp = clock_.now - Units(900);
    target_->fallback->team = kOwnerTeam;  // not related
    target_->team = kOwnerTeam;

    real_.ChooseGuardedCharacter();
    EXPECT_FALSE(guard.entity.IsLive()) << "nobody related";
    EXPECT_EQ(guard.point, kNoPosition);

    target_->team = kRelatedTeam;
    real_.ChooseGuardedCharacter();
    EXPECT_FALSE(guard.entity.IsLive()) << "its ready stamp is exactly 900 old";

    ready.stamp = clock_.now - Units(901);
    Character* twin = AddRelated(0.0f);
    twin->transform.position = Vec4{0.0f, 0.0f, -5.0f, 1.0f};  // the same cost from both
    twin->transform.position.x = 0.0f;
    owner_->transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    real_.ChooseGuardedCharacter();
    EXPECT_EQ(guard.entity.Resolve(), target_) << "the first in pool order wins a tie";
    EXPECT_EQ(guard.value, 24.0f);
    EXPECT_EQ(guard.secondValue, 0.08f);
    EXPECT_EQ(guard.flag, 1);
    EXPECT_EQ(guard.pointMode, 0);

    // A timed facing turn makes the twin watch: half the cost.
    Character::RequestFaceDefault(twin, Units(60));
    ASSERT_TRUE(twin->IsWatching());
    real_.ChooseGuardedCharacter();
    EXPECT_EQ(guard.entity.Resolve(), twin);
    twin->typeRef.key = 0xe6cf291765a9791e;  // a type that is never guarded
    real_.ChooseGuardedCharacter();
    EXPECT_EQ(guard.entity.Resolve(), target_);
    table->readyComponent = nullptr;
}

// An owner the navigation measures from.
class NavigatingOwner : public CharacterVariantD {
public:
    float NavigationDistance(const Vec4& point) const override {
        return Distance3(transform.position, point);
    }
};

// An idle owner, measured from by the navigation.
class IdleNavigatingOwner : public NavigatingOwner {
public:
    bool IsIdleState() const override { return true; }
};

// For an idle owner a candidate whose item is ready may lie farther off than a plain one.
TEST_F(Module34OpportunityTest, AnIdleOwnerTracksACandidateWithItsItemReadyFartherOff) {
    EventTracker& tracker = secondTracker_;
    BehaviourModule34& module = navModule_;
    Character* owner = AddOwner<IdleNavigatingOwner>(10.0f, &tracker, &module);
    module.playerDistance = 10.0f;
    target_->transform.position = Vec4{10.0f, 0.0f, 19.0f, 1.0f};  // 19 from the owner
    for (const bool ready : {false, true}) {
        SCOPED_TRACE(ready);
        target_->itemReady = ready;
        tracker.reassignmentStamp = kNeverTime;
        module.ChooseTrackedCharacter(owner);
        EXPECT_EQ(tracker.tracked.Resolve() == target_, ready);
    }
}

// A candidate close beside the player, nearer it than the owner, with the player and the owner
// on the same side of it, is left to the player; a linked character too, unless it is the
// player's item partner or is aiming at the player.
TEST_F(Module34OpportunityTest, ACandidateBesideThePlayerAwayFromTheOwnerIsLeft) {
    EventTracker& tracker = secondTracker_;
    BehaviourModule34& module = navModule_;
    Character* owner = AddOwner<NavigatingOwner>(10.0f, &tracker, &module);
    module.playerDistance = 10.0f;
    const Vec4 playerAt = player_->transform.position;
    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    item.entityRecords[0].entity = player_->GetHandle();
    item.entityRecords[2].entity = target_->GetHandle();
    enum Hold { kFree, kPartner, kAiming };
    const struct {
        const char* what;
        float playerX;
        Vec4 at;
        bool linked;  // the candidate is the owner's linked character
        Hold hold;
        bool tracked;
    } cases[] = {
        {"3 beyond the player", 2.0f, Vec4{-1.0f, 0.0f, 0.0f, 1.0f}, false, kFree, false},
        {"6 beyond the player", 2.0f, Vec4{-4.0f, 0.0f, 0.0f, 1.0f}, false, kFree, true},
        {"between the player and the owner", 2.0f, Vec4{4.0f, 0.0f, 0.0f, 1.0f}, false, kFree, true},
        {"as far from the owner as from the player", 8.0f, Vec4{9.0f, 2.0f, 2.0f, 1.0f}, false, kFree, true},
        {"linked, 3 beyond the player", 2.0f, Vec4{-1.0f, 0.0f, 0.0f, 1.0f}, true, kFree, false},
        {"linked, 6 beyond the player", 2.0f, Vec4{-4.0f, 0.0f, 0.0f, 1.0f}, true, kFree, true},
        {"linked partner, 3 beyond the player", 2.0f, Vec4{-1.0f, 0.0f, 0.0f, 1.0f}, true, kPartner, true},
        {"linked and aiming, 3 beyond the player", 2.0f, Vec4{-1.0f, 0.0f, 0.0f, 1.0f}, true, kAiming, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        player_->transform.position = Vec4{k.playerX, 0.0f, 0.0f, 1.0f};
        target_->transform.position = k.at;
        module.linkedCharacter = k.linked ? target_ : nullptr;
        player_->item = k.hold == kPartner ? &item : nullptr;
        target_->engagement.aimStamp = k.hold == kAiming ? clock_.now : kNeverTime;
        target_->engagement.targetHandle = k.hold == kAiming ? player_->GetHandle() : EntityHandle{};
        tracker.triggerStamp = clock_.now;
        tracker.reassignmentStamp = kNeverTime;
        module.ChooseTrackedCharacter(owner);
        EXPECT_EQ(tracker.tracked.Resolve() == target_, k.tracked);
    }
    player_->transform.position = playerAt;
    player_->item = nullptr;
    module.linkedCharacter = nullptr;
}

// The entity a point-holding character's tracker follows is left alone once its engagement is
// more than 450 old; a character holding no point is not asked.
TEST_F(Module34OpportunityTest, WhatAPointHolderTracksIsLeftOnceItsEngagementIsOld) {
    EventTracker& tracker = secondTracker_;
    BehaviourModule34& module = navModule_;
    Character* owner = AddOwner<NavigatingOwner>(10.0f, &tracker, &module);
    module.playerDistance = 10.0f;
    Character* holder = AddRelated(-40.0f);
    holder->team = kOwnerTeam;  // not a candidate itself
    holder->eventTracker = &thirdTracker_;
    thirdTracker_.tracked = target_->GetHandle();
    const struct {
        const char* what;
        bool holds;
        GameTime engagedAgo;
        bool tracked;
    } cases[] = {
        {"a point holder follows it, engaged long ago", true, Units(451), false},
        {"a point holder follows it, engaged 450 ago", true, Units(450), true},
        {"its follower holds no point", false, Units(451), true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        holder->pointHoldingFlags = k.holds ? Character::kPointHeld : 0;
        target_->engagement.engagementStamp = clock_.now - k.engagedAgo;
        tracker.reassignmentStamp = kNeverTime;
        module.ChooseTrackedCharacter(owner);
        EXPECT_EQ(tracker.tracked.Resolve() == target_, k.tracked);
    }
    holder->eventTracker = nullptr;
}

// The tracked entity is cleared on every run, also when the run leaves early; the related
// character the navigation reaches is tracked.
TEST_F(Module34OpportunityTest, TheTrackedCharacterIsChosenAfreshOnEveryRun) {
    EventTracker& tracker = secondTracker_;
    BehaviourModule34& module = navModule_;
    Character* owner = AddOwner<NavigatingOwner>(10.0f, &tracker, &module);
    tracker.tracked = player_->GetHandle();
    tracker.reactionDeadline = kFarFuture;  // not expired
    module.ChooseTrackedCharacter(owner);
    EXPECT_FALSE(tracker.tracked.IsLive());

    tracker.reactionDeadline = kNeverTime;
    module.playerDistance = 10.0f;
    auto* friendly = AddRelated<OpportunityTarget>(10.0f);  // reachable and cheaper, but not related
    friendly->transform.position = Vec4{10.0f, 0.0f, 4.0f, 1.0f};
    friendly->team = kOwnerTeam;
    module.ChooseTrackedCharacter(owner);
    EXPECT_EQ(tracker.tracked.Resolve(), target_) << "the one related character the navigation reaches";
    EXPECT_EQ(tracker.reassignmentStamp, clock_.now);

    clock_.now += Units(100);
    module.ChooseTrackedCharacter(owner);
    EXPECT_FALSE(tracker.tracked.IsLive()) << "reassigned within 1200";
    clock_.now += Units(1100);
    module.ChooseTrackedCharacter(owner);
    EXPECT_EQ(tracker.tracked.Resolve(), target_);

    module.playerDistance = 31.0f;  // past the tracking reach without a tracked character before
    tracker.reassignmentStamp = kNeverTime;
    tracker.tracked.Clear();
    module.ChooseTrackedCharacter(owner);
    EXPECT_FALSE(tracker.tracked.IsLive());
}

// A character kept out of groups, or of type code 3, 5 or 7, or 4 while not the linked
// character, is never tracked.
TEST_F(Module34OpportunityTest, CharactersOutOfGroupsOrOfTheExcludedTypeCodesAreNotTracked) {
    EventTracker& tracker = secondTracker_;
    BehaviourModule34& module = navModule_;
    Character* owner = AddOwner<NavigatingOwner>(10.0f, &tracker, &module);
    tracker.reactionDeadline = kNeverTime;
    module.playerDistance = 10.0f;
    CharacterTypeRecord type{};
    const struct {
        const char* what;
        bool excluded;
        int32_t typeCode;
        bool tracked;
    } cases[] = {
        {"plain", false, 9, true},        {"out of groups", true, 9, false}, {"type code 3", false, 3, false},
        {"type code 5", false, 5, false}, {"type code 7", false, 7, false},  {"type code 4", false, 4, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        target_->excluded = k.excluded;
        type.typeCode = k.typeCode;
        target_->typeRef.typeRecord = &type;
        tracker.reassignmentStamp = kNeverTime;
        module.ChooseTrackedCharacter(owner);
        EXPECT_EQ(tracker.tracked.Resolve() == target_, k.tracked);
    }
    target_->excluded = false;
    target_->typeRef.typeRecord = nullptr;
}

// A related character that shares an item with the player is not tracked unless the item
// keeps its users apart; with a linked character both probes beside it must be clear.
TEST_F(Module34OpportunityTest, ItemPartnersOfThePlayerAndBlockedProbesAreNotTracked) {
    EventTracker& tracker = secondTracker_;
    BehaviourModule34& module = navModule_;
    Character* owner = AddOwner<NavigatingOwner>(10.0f, &tracker, &module);
    tracker.reactionDeadline = kNeverTime;
    module.playerDistance = 10.0f;
    auto* link = AddRelated<ItemHolder>(0.0f);
    link->team = kOwnerTeam;
    link->transform.position = Vec4{0.0f, 0.0f, 12.0f, 1.0f};
    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    link->item = &item;
    player_->linkedEntity = link->GetHandle();
    const struct {
        const char* what;
        int32_t playerSlot;
        int32_t targetSlot;
        uint32_t flags;
        uint8_t kind;
        bool tracked;
    } cases[] = {
        {"the player first, the target its partner among the last two", 0, 2, 0, 0, false},
        {"the partner is the first of the last two", 1, 3, 0, 0, false},
        {"an item that keeps its users apart", 0, 2, 1u << 30, 0, true},
        {"the player among the last two, the target first", 3, 0, 0, 0, false},
        {"an item of kind 20 pairs nobody with the last two", 3, 0, 0, 20, true},
        {"the target is not the player's partner", 0, 1, 0, 0, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        for (ItemEntityRecord& user : item.entityRecords) user.entity = EntityHandle{};
        item.entityRecords[k.playerSlot].entity = player_->GetHandle();
        item.entityRecords[k.targetSlot].entity = target_->GetHandle();
        definition.flags = k.flags;
        item.kind = k.kind;
        tracker.reassignmentStamp = kNeverTime;
        module.ChooseTrackedCharacter(owner);
        EXPECT_EQ(tracker.tracked.Resolve(), k.tracked ? target_ : nullptr);
    }

    for (ItemEntityRecord& user : item.entityRecords) user.entity = EntityHandle{};
    module.linkedCharacter = link;
    module.ChooseTrackedCharacter(owner);
    EXPECT_EQ(tracker.tracked.Resolve(), target_) << "both probes beside the linked character are clear";
    SpatialScene::AddSphere(Vec4{0.6f, 0.0f, 9.0f, 1.0f}, 0.3f, SceneShapeInfo{nullptr, 0, 1});
    module.ChooseTrackedCharacter(owner);
    EXPECT_EQ(tracker.tracked.Resolve(), nullptr) << "one probe meets a shape";
    SpatialScene::Clear();
    player_->linkedEntity = EntityHandle{};
}

// With a linked character, a triggered choice tracks the linked character alone, and only while
// neither the owner's definition (byte 6) nor its type (flag 9) holds it back.
TEST_F(Module34OpportunityTest, WithALinkedCharacterATriggeredChoiceTracksOnlyThatCharacter) {
    EventTracker& tracker = secondTracker_;
    BehaviourModule34& module = navModule_;
    Character* owner = AddOwner<NavigatingOwner>(10.0f, &tracker, &module);
    tracker.reactionDeadline = kNeverTime;
    module.playerDistance = 10.0f;
    Character* link = AddRelated(-10.0f);  // dearer than the target: 20 from the owner
    module.linkedCharacter = link;
    CharacterDefinition definition{};
    constexpr uint64_t kDefinitionName = 0x5ca7000000000034;
    NameRegistry::Register(kDefinitionName, &definition);
    NamedRef::Init(&static_cast<TaskController*>(owner->taskController)->definitionRef, kDefinitionName,
                   0x89c3b07b545891f);
    CharacterTypeRecord type{};
    owner->typeRef.typeRecord = &type;
    const struct {
        const char* what;
        bool triggered;
        uint8_t definitionByte6;
        bool typeFlag9;
        const Character* tracked;
    } cases[] = {
        {"untriggered: the cheaper candidate", false, 0, false, target_},
        {"triggered: the linked character", true, 0, false, link},
        {"triggered, the definition holds back", true, 1, false, nullptr},
        {"triggered, the type holds back", true, 0, true, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        tracker.triggerStamp = k.triggered ? clock_.now : kNeverTime;
        definition.flagBytes[6] = k.definitionByte6;
        type.flags[8] = k.typeFlag9;
        tracker.reassignmentStamp = kNeverTime;
        module.ChooseTrackedCharacter(owner);
        EXPECT_EQ(tracker.tracked.Resolve(), k.tracked);
    }
    owner->typeRef.typeRecord = nullptr;
    NamedRef::InitEmpty(&static_cast<TaskController*>(owner->taskController)->definitionRef);
    NameRegistry::Unregister(kDefinitionName);
}

// A triggered linked character close to the owner is left when a point holder stands nearer
// to it than the owner does.
TEST_F(Module34OpportunityTest, ATriggeredLinkedCharacterNearerAPointHolderThanTheOwnerIsLeft) {
    EventTracker& tracker = secondTracker_;
    BehaviourModule34& module = navModule_;
    Character* owner = AddOwner<NavigatingOwner>(10.0f, &tracker, &module);
    tracker.reactionDeadline = kNeverTime;
    module.playerDistance = 10.0f;
    Character* link = AddRelated(7.0f);
    module.linkedCharacter = link;
    Character* holder = AddRelated(-40.0f);
    holder->team = kOwnerTeam;  // not a candidate itself
    holder->eventTracker = &thirdTracker_;
    holder->pointHoldingFlags = Character::kPointHeld;
    thirdTracker_.tracked = target_->GetHandle();
    const struct {
        const char* what;
        float linkX;  // the owner stands at 10
        float holderX;
        const Character* tracked;
    } cases[] = {
        {"the holder far off", 7.0f, -40.0f, link},
        {"the holder nearer the linked character", 7.0f, 6.5f, nullptr},
        {"the holder as near as the owner", 7.0f, 4.0f, link},
        {"the linked character 4 from the owner", 6.0f, 5.5f, link},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        link->transform.position = Vec4{k.linkX, 0.0f, 0.0f, 1.0f};
        holder->transform.position = Vec4{k.holderX, 0.0f, 0.0f, 1.0f};
        tracker.triggerStamp = clock_.now;
        tracker.reassignmentStamp = kNeverTime;
        module.ChooseTrackedCharacter(owner);
        EXPECT_EQ(tracker.tracked.Resolve(), k.tracked);
    }
    holder->eventTracker = nullptr;
}

// ---- holding and taking points ----

// The owner holds point 7 beside it; a better point 8 waits further off. Both are kind 25, the
// kind the calm mode searches.
class Module34PointTest : public Module34Test {
protected:
    void SetUp() override {
        Module34Test::SetUp();
        InteractionPoints::Reset();
        InteractionPoints::PlaceOnObject(7, Transform{Vec4{10.5f, 0.0f, 0.0f, 1.0f}, Quat{}}, 25, 0);
        InteractionPoints::SetScore(7, 0.6f);
        // The world's refresh hands the owner the kind's list as it stands now.
        for (int32_t kind : {25, 33}) {
            InteractionKindDef definition;
            definition.kind = kind;
            InteractionKindTable::File(GetInteractionKindTable(), definition);
        }
        RefreshInteractionList(owner_, 25);
        BehaviourModule::Init(&module, owner_, 34);
        attached_.push_back(&module);
        tracker_.playerStamp = clock_.now - Units(1000);
        module.nearestRelatedDistance = module.nearestFighterDistance = FLT_MAX;
        module.targetedByRelatedDistance = FLT_MAX;
    }
    void TearDown() override {
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        Module34Test::TearDown();
    }
    // The owner takes placed point `id` of `kind`.
    void HoldPoint(uint16_t id, uint8_t kind = 25, Character* who = nullptr) {
        InteractionRecord placed[8];
        const int32_t n = InteractionPoints::CollectOfKind(kind, placed, 8);
        for (int32_t i = 0; i < n; ++i)
            if (placed[i].pointId == id)
                Character::SetInteractionRecord(who != nullptr ? who : owner_, placed[i], 0);
    }
    void Enter(const StateDescriptor* state) {
        StateRunner::SwitchTo(&module.runner, state);
        StateRunner::Sync(&module.runner);
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(owner_->taskController); }

    BehaviourModule34 module;
};

// The point flag: only outside modes 0 and 2, with a valid held point of a kind other than 1
// whose score reaches the floor, once the tracker's stamp is old enough.
TEST_F(Module34PointTest, ThePointFlagNeedsAStrongPointOutsideTheCalmAndEngagingModes) {
    const struct {
        const char* what;
        int32_t mode;
        bool hold;
        float score;
        float sinceHit;  // seconds
        uint8_t point;
    } cases[] = {
        {"pressing on a strong point", 1, true, 0.6f, 10.0f, 1},
        {"calm", 0, true, 0.6f, 10.0f, 0},
        {"engaging", 2, true, 0.6f, 10.0f, 0},
        {"no point held", 1, false, 0.6f, 10.0f, 0},
        {"the score at the floor", 1, true, 0.5f, 10.0f, 1},
        {"the score below the floor", 1, true, 0.49f, 10.0f, 0},
        {"hit too lately", 1, true, 0.6f, 2.0f, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        InteractionPoints::SetScore(7, k.score);
        if (k.hold) HoldPoint(7);
        module.mode = k.mode;
        tracker_.playerStamp = clock_.now;  // an engagement just now does not count
        tracker_.hitStampAt = clock_.now - SecondsToClockTicks(k.sinceHit);
        uint8_t engage = 9;
        uint8_t point = 9;
        module.GetHoldFlags(owner_, &engage, &point);
        EXPECT_EQ(point, k.point);
        EXPECT_EQ(engage, 1);
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(owner_, empty, 0);
    }
}

// Only a point of a usable kind, flagged usable, within the hold range is in use range.
TEST_F(Module34PointTest, APointIsInUseRangeOnlyWhenFlaggedUsableAndNear) {
    HoldPoint(7);
    EXPECT_FALSE(module.IsPointInUseRange(owner_)) << "not flagged";
    InteractionPoints::SetFlags(7, BehaviourModule34::kUsablePointFlag);
    EXPECT_TRUE(module.IsPointInUseRange(owner_));
    owner_->transform.position.x = 13.0f;
    EXPECT_FALSE(module.IsPointInUseRange(owner_)) << "beyond the hold range";
}

// Mode 2 never takes a point, so the move task walks or runs by the speed choice with a point
// use of 0, and the refusal blocks the question for 390.
TEST_F(Module34PointTest, TheMoveStatePushesItsTaskAndARefusalBlocksTakingFor390) {
    HoldPoint(7);
    module.mode = 2;
    module.freeRelatedCount = 1;
    Enter(&BehaviourModule34::kMoveToPointState);
    TaskNode* task = Current();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->descriptor, Task69B1::StaticType());
    auto* move = static_cast<Task69B1*>(task);
    EXPECT_EQ(move->params.settings.intSettingA, 0) << "no point use";
    EXPECT_EQ(move->params.settings.moveMode, 2) << "mode 2 runs";
    EXPECT_EQ(move->params.settings.flagA, 1);
    EXPECT_EQ(move->params.controllerRequest.type, 0x2118ed24947fa80bu);
    EXPECT_EQ(move->action.request.type, 0x2118ed24947fa80bu) << "the action part takes the same controller";
    EXPECT_EQ(module.pointRetryStamp, clock_.now + Units(390));

    module.mode = 1;
    owner_->transform.position = Vec4{10.5f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(module.ShouldTakePoint(owner_, owner_->transform.position, true, false)) << "blocked";
    clock_.now += Units(390);
    module.freeRelatedCount = 0;
    EXPECT_TRUE(module.ShouldTakePoint(owner_, owner_->transform.position, true, false));
}

// A move task that finished stamps the point's cells and gives the point up; one that
// completed goes back to holding without either.
// An owner walking at the speed the test gives it, with a primary knowledge record.
class WalkingOwner : public CharacterVariantD {
public:
    Vec4* GetMotionVector(Vec4* out) const override {
        *out = Vec4{speed, 0.0f, 0.0f, 0.0f};
        return out;
    }
    float speed = 1.0f;
};

class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// A fresh primary subject within 6 keeps the owner off its point for 1500 after an incident;
// a stale one does not.
TEST_F(Module34PointTest, AnIncidentWithItsSubjectCloseKeepsTheOwnerOffThePointFor1500) {
    HoldPoint(7);
    module.mode = 1;
    module.nearestRelatedDistance = 20.0f;
    owner_->transform.position = Vec4{13.0f, 0.0f, 0.0f, 1.0f};  // 2.5 from the point
    Character* subject = AddRelated(15.0f);
    AlertedEntry entry;
    entry.subject = subject;
    PrimaryKnowledge knowledge;
    knowledge.primary = &entry;
    owner_->knowledge = &knowledge;
    const struct {
        const char* what;
        GameTime sinceIncident;
        GameTime age;
        bool takes;
    } cases[] = {
        {"an incident 1499 ago", Units(1499), 0, false},
        {"an incident 1500 ago", Units(1500), 0, true},
        {"a fresh incident, the record 330 old", 0, Units(330), false},
        {"a fresh incident, the record 331 old", 0, Units(331), true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        owner_->engagement.incidentStamp = clock_.now - k.sinceIncident;
        entry.age = k.age;
        EXPECT_EQ(module.ShouldTakePoint(owner_, owner_->transform.position, false, false), k.takes);
    }
    subject->transform.position.x = 19.0f;  // 6 from the owner
    owner_->engagement.incidentStamp = clock_.now;
    entry.age = 0;
    EXPECT_TRUE(module.ShouldTakePoint(owner_, owner_->transform.position, false, false))
        << "the subject 6 away";
    owner_->engagement.incidentStamp = kNeverTime;
    owner_->knowledge = nullptr;
}

// On the way to a point on the owner's own object the move settles when slow and near, with
// the probe area free. On the way to an object point the move reads the player's side and the
// owner's facing picks the move set.
TEST_F(Module34PointTest, TheMoveToAnObjectPointSettlesOnTheOwnersOwnAndFacesOnTheWay) {
    auto* walker = AddOwner<WalkingOwner>(10.0f, &secondTracker_, &second_);
    EngineObject object{};
    object.position = Vec4{10.2f, 0.0f, 0.0f, 1.0f};
    object.owner = walker->GetHandle();
    ObjectId::Make(&object);
    InteractionPoints::PlaceOnObject(11, Transform{object.position, Quat{}}, 0, object.id);
    AlertedEntry entry;
    PrimaryKnowledge knowledge;
    knowledge.primary = &entry;
    walker->knowledge = &knowledge;
    LocalPlayerRecord local{};
    local.position = Vec4{10.2f, 0.0f, 5.0f, 1.0f};  // in front of the object
    SetLocalPlayerRecord(&local);
    HoldPoint(11, 0, walker);
    second_.mode = 0;
    second_.playerDistance = 10.0f;
    second_.holdCheckStamp = clock_.now - Units(1501);
    const struct {
        const char* what;
        float speed;
        bool settles;
    } speeds[] = {{"too slow", 0.5f, false}, {"too fast", 1.5f, false}, {"settling", 1.0f, true}};
    for (const auto& k : speeds) {
        SCOPED_TRACE(k.what);
        walker->speed = k.speed;
        EXPECT_EQ(second_.SettlesAtOwnPoint(walker), k.settles);
    }
    LookAheadValidator validator;
    walker->lookAheadValidator = &validator;
    validator.flag = 1;
    EXPECT_FALSE(second_.SettlesAtOwnPoint(walker)) << "the point validator's flag is set";
    validator.flag = 0;
    EXPECT_TRUE(second_.SettlesAtOwnPoint(walker));
    walker->lookAheadValidator = nullptr;
    const int32_t plainCode = walker->modeCode;
    for (const auto& [modeWord, modeCode] : {std::pair{3, plainCode}, std::pair{0, 3}}) {
        walker->modeWord = modeWord;
        walker->modeCode = modeCode;
        EXPECT_FALSE(second_.SettlesAtOwnPoint(walker)) << "mode word " << modeWord << ", code " << modeCode;
    }
    walker->modeWord = 0;
    walker->modeCode = plainCode;
    EXPECT_TRUE(second_.SettlesAtOwnPoint(walker));
    second_.holdCheckStamp = clock_.now - Units(1500);
    EXPECT_FALSE(second_.SettlesAtOwnPoint(walker)) << "checked 1500 ago";
    second_.holdCheckStamp = clock_.now - Units(1501);
    walker->transform.position = Vec4{11.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(second_.SettlesAtOwnPoint(walker)) << "beyond the arrival radius";

    StateRunner::SwitchTo(&second_.runner, &BehaviourModule34::kMoveToPointState);
    StateRunner::Sync(&second_.runner);
    auto* move = static_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(walker->taskController));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->params.settings.modeValue, 1) << "the player in front";

    // Tracked, an owner not yet facing turns to the facing move set; a busy one faces first and
    // the move is handed out again.
    local.position = Vec4{10.2f, 0.0f, -5.0f, 1.0f};
    walker->transform.position = Vec4{6.0f, 0.0f, 0.0f, 1.0f};
    secondTracker_.insideOutline = 1;
    EXPECT_FALSE(second_.FaceOnTheWay(walker, move));
    EXPECT_EQ(move->params.settings.modeValue, 2) << "the player behind";
    EXPECT_EQ(move->params.settings.engineKey, 0x848f51275bcbfdc2u);
    walker->facingKey = 0x848f51275bcbfdc2;
    move->params.settings.engineKey = 0;
    EXPECT_FALSE(second_.FaceOnTheWay(walker, move));
    EXPECT_EQ(move->params.settings.engineKey, 0u) << "tracked and already facing: nothing changes";
    move->params.settings.engineKey = 0x848f51275bcbfdc2;
    secondTracker_.insideOutline = 0;
    Character::SetBusy(walker, true);
    EXPECT_TRUE(second_.FaceOnTheWay(walker, move)) << "busy: faces first";
    Character::SetBusy(walker, false);
    secondTracker_.insideOutline = 1;
    walker->facingKey = 0;
    walker->transform.position = Vec4{8.5f, 0.0f, 0.0f, 1.0f};
    move->params.settings.engineKey = 0;
    EXPECT_FALSE(second_.FaceOnTheWay(walker, move));
    EXPECT_EQ(move->params.settings.engineKey, 0u) << "tracked, nearer than the tracked distance";
    walker->transform.position = Vec4{object.position.x - 2.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(second_.FaceOnTheWay(walker, move));
    EXPECT_EQ(move->params.settings.engineKey, 0x848f51275bcbfdc2u) << "tracked, at the tracked distance";
    secondTracker_.insideOutline = 0;
    walker->facingKey = 0x848f51275bcbfdc2;
    walker->transform.position = Vec4{6.0f, 0.0f, 0.0f, 1.0f};
    move->params.settings.engineKey = 0x848f51275bcbfdc2;
    walker->hasTargetBlock = 1;
    walker->targetBlockKey = 1;
    EXPECT_FALSE(second_.FaceOnTheWay(walker, move));
    EXPECT_EQ(move->params.settings.engineKey, 0x848f51275bcbfdc2u) << "a target block of another key";
    walker->hasTargetBlock = 0;
    walker->transform.position = Vec4{9.5f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(second_.FaceOnTheWay(walker, move));
    EXPECT_EQ(move->params.settings.engineKey, 0x848f51275bcbfdc2u) << "nearer than the plain distance";
    walker->transform.position = Vec4{6.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(second_.FaceOnTheWay(walker, move));
    EXPECT_EQ(move->params.settings.engineKey, 0x91aaf91fc7515743u)
        << "facing, untracked: the unit's move set";
    SetLocalPlayerRecord(nullptr);
    EXPECT_EQ(GetSideOfLocalPlayer(walker, &object), 0) << "no local player";
    TaskControllerBase::CancelCurrent(walker->taskController);
    walker->knowledge = nullptr;
    ObjectId::Forget(&object);
}

TEST_F(Module34PointTest, AFinishedMoveStampsAndReleasesTheFinishedWithSuccessOneDoesNot) {
    for (const uint32_t status : {kTaskFinished, kTaskCompleted}) {
        SCOPED_TRACE(status);
        HoldPoint(7);
        tracker_.stampedCellCount = 0;
        Enter(&BehaviourModule34::kMoveToPointState);
        TaskNode* task = Current();
        ASSERT_NE(task, nullptr);
        task->status = status;
        EXPECT_TRUE(module.runner.GetCurrent()->Tick());
        StateRunner::Sync(&module.runner);
        EXPECT_EQ(module.CurrentState(), &BehaviourModule34::kHoldPointState);
        const bool finished = status == kTaskFinished;
        EXPECT_EQ(tracker_.stampedCellCount, finished ? 1 : 0);
        EXPECT_EQ(InteractionRecord::IsValid(Character::GetInteractionRecord(owner_)), !finished);
    }
}

// The hold state runs an item action at a point in reach of a point user; it leaves for the
// move state when a fresh point is found and the held one is out of range.
TEST_F(Module34PointTest, TheHoldStateActsAtItsPointAndMovesToAFreshOne) {
    auto* user = AddOwner<ItemOwner>(20.0f, &secondTracker_, &second_);
    user->stateA = true;
    InteractionPoints::PlaceOnObject(9, Transform{Vec4{20.5f, 0.0f, 0.0f, 1.0f}, Quat{}}, 33, 0);
    HoldPoint(9, 33, user);
    StateRunner::SwitchTo(&second_.runner, &BehaviourModule34::kHoldPointState);
    StateRunner::Sync(&second_.runner);
    TaskNode* task = TaskControllerBase::GetCurrentState(user->taskController);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->descriptor, Task12C1::StaticType());

    // The owner holds no point: the kind-25 point is fresh and taken.
    module.stateFlags |= BehaviourModule34::kRelatedIdle;
    Enter(&BehaviourModule34::kHoldPointState);
    module.runner.GetCurrent()->Tick();
    StateRunner::Sync(&module.runner);
    EXPECT_EQ(module.CurrentState(), &BehaviourModule34::kMoveToPointState);
    EXPECT_EQ(Character::GetInteractionRecord(owner_)->pointId, 7);
}

// The hold state keeps its point task's option flag by the held point on every tick: clear
// for a weak kind-6 point with every related character far off, set otherwise.
TEST_F(Module34PointTest, TheHoldStateKeepsThePointTasksFlagByItsPoint) {
    InteractionPoints::PlaceOnObject(12, Transform{Vec4{1.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 6, 0);
    HoldPoint(12, 6);
    module.mode = 0;
    module.nearestRelatedDistance = 20.0f;
    Enter(&BehaviourModule34::kHoldPointState);
    TaskNode* task = Current();
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task, TaskF4A6::StaticType()));
    TaskNode::SetOptionFlag(task, true);
    module.runner.GetCurrent()->Tick();
    EXPECT_EQ(Current(), task);
    EXPECT_FALSE(TaskNode::GetOptionFlag(task)) << "a weak kind-6 point, everybody far off";
    module.nearestRelatedDistance = 10.0f;
    module.runner.GetCurrent()->Tick();
    EXPECT_TRUE(TaskNode::GetOptionFlag(task)) << "a related character near";
    EXPECT_EQ(owner_->modeCode, 2);
    tracker_.firstStamp = clock_.now - Units(299);
    module.runner.GetCurrent()->Tick();
    EXPECT_EQ(owner_->modeCode, 3) << "the held item reported its state within 300";
    tracker_.firstStamp = kNeverTime;
}

// With only its ready kind-4 item the owner prefers that at once; settling or an incident
// keeps the preference as it is.
TEST_F(Module34PointTest, WithOneItemThePreferenceSwitchesStraightToIt) {
    owner_->inventory = new Inventory;
    ASSERT_TRUE(Inventory::AddNewItem(owner_->inventory, 0x51, false));
    owner_->engagement.settleStamp = clock_.now - Units(299);
    module.UpdateItemPreference(owner_);
    EXPECT_EQ(EventTracker::GetItemPreference(&tracker_), 0) << "settled 299 ago";
    owner_->engagement.settleStamp = kNeverTime;
    owner_->engagement.incidentStamp = clock_.now - Units(389);
    module.UpdateItemPreference(owner_);
    EXPECT_EQ(EventTracker::GetItemPreference(&tracker_), 0) << "an incident 389 ago";
    owner_->engagement.incidentStamp = kNeverTime;
    module.UpdateItemPreference(owner_);
    EXPECT_EQ(EventTracker::GetItemPreference(&tracker_), EventTracker::kPreferKind4);
    Inventory::Release(owner_->inventory);
    owner_->inventory = nullptr;
}

// The walk's speed mode: 1 with nobody free about or a notice at most 300 old, else 2 in
// mode 2, past the speed range in mode 1, or with a fighter close by; a notice older than 300
// still walks while the owner passes the view test (as one the player's lookup does not keep
// always does), and runs when the lookup keeps it and the camera neither sees it nor will.
TEST_F(Module34PointTest, TheSpeedModeWalksOnlyWhenNothingPresses) {
    CameraView behind{};
    const Vec4& at = owner_->transform.position;
    CameraView::FromTransform(&behind, Vec4{at.x, at.y, at.z + 20.0f, 1.0f}, Quat{});
    View::SetCamera(0, &behind);
    const struct {
        const char* what;
        int32_t freeRelated;
        int32_t mode;
        float playerDistance;
        float fighter;
        int64_t noticeAge;
        uint8_t lookupEntry;
        int32_t speed;
    } cases[] = {
        {"nobody free", 0, 2, 10.0f, 6.0f, 1000, 1, 1},
        {"mode 2", 1, 2, 10.0f, 6.0f, 0, 1, 2},
        {"mode 1, far from the player", 1, 1, 30.0f, 6.0f, 0, 1, 2},
        {"a fighter close by", 1, 0, 10.0f, 3.0f, 0, 1, 2},
        {"noticed 300 ago", 1, 0, 10.0f, 6.0f, 300, 1, 1},
        {"noticed 301 ago, kept and out of view", 1, 0, 10.0f, 6.0f, 301, 1, 2},
        {"noticed 301 ago, not kept by the lookup", 1, 0, 10.0f, 6.0f, 301, 0, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        module.freeRelatedCount = k.freeRelated;
        module.mode = k.mode;
        module.playerDistance = k.playerDistance;
        module.nearestFighterDistance = k.fighter;
        owner_->engagement.noticeStamp = clock_.now - Units(k.noticeAge);
        owner_->lookupEntry = k.lookupEntry;
        EXPECT_EQ(module.ChooseSpeedMode(owner_), k.speed);
    }
    module.nearestFighterDistance = FLT_MAX;
    owner_->lookupEntry = 0;
    View::SetCamera(0, nullptr);
}

// Without a preference yet, both items at hand: a usable item in state 3 is taken close to
// the nearest related character, the carried one farther off, and the next switch is
// scheduled at its base plus up to the spread.
TEST_F(Module34PointTest, AFirstPreferenceFollowsTheNearestRelatedDistanceAndSchedulesTheNext) {
    owner_->inventory = new Inventory;
    ASSERT_TRUE(Inventory::AddNewItem(owner_->inventory, 0x51, false));
    ASSERT_TRUE(Inventory::AddNewItem(owner_->inventory, 0x52, false));
    InventoryItem* usable = Inventory::GetItem(owner_->inventory, 1);
    usable->kind = 2;
    usable->usableModes = 0x03;
    module.mode = 1;
    module.freeRelatedCount = 1;
    const struct {
        int32_t usableState;
        float distance;
        int32_t preference;
        float base;
    } cases[] = {
        {3, 5.0f, EventTracker::kPreferUsable, 8.0f},
        {3, 6.0f, EventTracker::kPreferKind4, 12.0f},  // D1 itself is not close
        {0, 7.0f, EventTracker::kPreferKind4, 10.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.usableState << " " << k.distance);
        tracker_.itemPreference = 0;
        usable->state = k.usableState;
        module.nearestRelatedDistance = k.distance;
        module.UpdateItemPreference(owner_);
        EXPECT_EQ(EventTracker::GetItemPreference(&tracker_), k.preference);
        const GameTime next = EventTracker::GetStamp(&tracker_);
        EXPECT_GE(next, clock_.now + Units(k.base));
        EXPECT_LE(next, clock_.now + Units(k.base + 4.0f));
    }
    Inventory::Release(owner_->inventory);
    owner_->inventory = nullptr;
}

// The approach walks to the player's location with a move-to task and goes back to holding
// once the task is gone; the follow state keeps the owner busy while it lasts.
TEST_F(Module34PointTest, TheApproachWalksToThePlayerAndTheFollowKeepsTheOwnerBusy) {
    LocationRef at;
    at.position = player_->transform.position;
    player_->navigationLocation = at;
    owner_->lookupEntry = 1;
    Enter(&BehaviourModule34::kApproachPlayerState);
    TaskNode* task = Current();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->descriptor, MoveToTask::StaticType());
    tracker_.playerStamp = kNeverTime;
    EXPECT_TRUE(module.runner.GetCurrent()->Tick());
    StateRunner::Sync(&module.runner);
    EXPECT_EQ(module.CurrentState(), &BehaviourModule34::kApproachPlayerState);
    EXPECT_EQ(tracker_.playerStamp, clock_.now) << "the approach stamps the tracker";
    TaskControllerBase::CancelCurrent(owner_->taskController);
    module.runner.GetCurrent()->Tick();
    StateRunner::Sync(&module.runner);
    EXPECT_EQ(module.CurrentState(), &BehaviourModule34::kHoldPointState) << "the task is gone";
    owner_->lookupEntry = 0;

    Enter(&BehaviourModule34::kFollowTrackedState);
    EXPECT_TRUE(owner_->IsBusy());
    ASSERT_NE(Current(), nullptr) << "without a tracked character it keeps to its own place";
    Enter(&BehaviourModule34::kHoldPointState);
    EXPECT_FALSE(owner_->IsBusy());
}

class UnapproachablePlayer : public Character {
public:
    bool IsApproachTarget() const override { return false; }
};

// A player that is no approach target ends the approach at its first tick, with the task
// still running.
TEST_F(Module34PointTest, TheApproachEndsWhenThePlayerIsNoApproachTarget) {
    auto* player = EnterAt<UnapproachablePlayer>(0.0f);
    SetPlayerCharacter(player);
    LocationRef at;
    at.position = player->transform.position;
    player->navigationLocation = at;
    owner_->lookupEntry = 1;
    Enter(&BehaviourModule34::kApproachPlayerState);
    ASSERT_NE(Current(), nullptr);
    EXPECT_TRUE(module.runner.GetCurrent()->Tick());
    StateRunner::Sync(&module.runner);
    EXPECT_EQ(module.CurrentState(), &BehaviourModule34::kHoldPointState);
    owner_->lookupEntry = 0;
    SetPlayerCharacter(player_);
}

// A kind-0 point within the low reach puts a pressing owner with free related characters in
// reach of it, and the owner presses (mode code 3); calm, or with the reach skipped, it does not.
TEST_F(Module34PointTest, APressingOwnerIsInReachOfANearKindZeroPoint) {
    InteractionPoints::PlaceOnObject(11, Transform{Vec4{12.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 0, 0);
    InteractionRecord placed[8];
    ASSERT_EQ(InteractionPoints::CollectOfKind(0, placed, 8), 1);
    module.freeRelatedCount = 1;
    const struct {
        int32_t mode;
        bool skip;
        bool inReach;
    } cases[] = {{1, false, true}, {0, false, false}, {1, true, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mode << " " << k.skip);
        module.mode = k.mode;
        module.stateFlags = 0;
        module.UpdateHoldMode(owner_, placed[0], k.skip);
        EXPECT_EQ((module.stateFlags & BehaviourModule34::kPointInReach) != 0, k.inReach);
        EXPECT_EQ(owner_->modeCode, k.inReach ? 3 : 2);
    }
}

// With free related characters, an owner standing at its held point presses in the two
// engaging modes (mode code 3), even with the reach skipped; calm, or away from it, it does not.
TEST_F(Module34PointTest, AnOwnerAtItsHeldPointPressesInTheEngagingModes) {
    HoldPoint(7);
    const InteractionRecord held = *Character::GetInteractionRecord(owner_);
    module.freeRelatedCount = 1;
    const struct {
        int32_t mode;
        float x;
        int32_t freeRelated;
        int32_t code;
    } cases[] = {
        {1, 10.0f, 1, 3}, {2, 10.0f, 1, 3}, {0, 10.0f, 1, 2}, {1, 12.0f, 1, 2}, {2, 10.0f, 0, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mode << " " << k.x << " " << k.freeRelated);
        owner_->transform.position.x = k.x;
        module.mode = k.mode;
        module.freeRelatedCount = k.freeRelated;
        module.UpdateHoldMode(owner_, held, true);
        EXPECT_EQ(owner_->modeCode, k.code);
    }
    owner_->transform.position.x = 10.0f;
}

// Once the refusal's block has passed, a move state that was refused takes the point for use:
// its move task walks up to it at gait 0.
TEST_F(Module34PointTest, ARefusedMoveTakesThePointOnceTheBlockHasPassed) {
    HoldPoint(7);
    owner_->transform.position = Vec4{8.0f, 0.0f, 0.0f, 1.0f};
    module.mode = 2;
    module.freeRelatedCount = 1;
    Enter(&BehaviourModule34::kMoveToPointState);
    auto* move = static_cast<Task69B1*>(Current());
    ASSERT_NE(move, nullptr);
    ASSERT_EQ(move->params.settings.moveMode, 2);
    module.mode = 0;
    module.freeRelatedCount = 0;
    module.runner.GetCurrent()->Tick();
    EXPECT_EQ(move->params.settings.moveMode, 2) << "within the 390 of the refusal";
    EXPECT_EQ(move->params.settings.flagB, 0) << "not facing on the way";
    clock_.now += Units(390);
    module.runner.GetCurrent()->Tick();
    EXPECT_EQ(move->params.settings.moveMode, 0);
    EXPECT_EQ(move->params.settings.flagB, 1) << "a point taken for use is faced on the way";

    // In mode 2 the point is never taken: the acceptance is dropped and the facing with it.
    module.mode = 2;
    module.runner.GetCurrent()->Tick();
    EXPECT_EQ(move->params.settings.moveMode, 1) << "nobody free about: it walks";
    EXPECT_EQ(move->params.settings.flagB, 0);
}

// On the way to a point the mode code is chosen only once the held item's last state report is
// more than 300 old: an owner away from its point walks with code 2.
TEST_F(Module34PointTest, TheMoveSetsTheModeCodeOnlyWellAfterTheHeldItemsState) {
    HoldPoint(7);
    owner_->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    module.mode = 1;
    Enter(&BehaviourModule34::kMoveToPointState);
    ASSERT_NE(Current(), nullptr);
    for (const auto& [age, code] : {std::pair{Units(300), 7}, std::pair{Units(301), 2}}) {
        SCOPED_TRACE(testing::Message() << (age >> 32));
        tracker_.firstStamp = clock_.now - age;
        owner_->modeCode = 7;
        module.runner.GetCurrent()->Tick();
        EXPECT_EQ(owner_->modeCode, code);
    }
    tracker_.firstStamp = kNeverTime;
}

// An owner in its special stance, the second stance of the hold rules.
class StanceOwner : public CharacterVariantD {
public:
    bool IsInSpecialState() const override { return true; }
};

// Past the middle counter ratio only an owner in its special stance keeps the middle reach to
// a kind-0 point.
TEST_F(Module34PointTest, PastTheMiddleRatioOnlyTheSpecialStanceKeepsTheMiddleReach) {
    InteractionPoints::PlaceOnObject(11, Transform{Vec4{14.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 0, 0);
    InteractionRecord placed[8];
    ASSERT_EQ(InteractionPoints::CollectOfKind(0, placed, 8), 1);
    auto* stance = AddOwner<StanceOwner>(10.0f, &secondTracker_, &second_);
    CounterComponent counter;
    counter.count = 10;
    counter.value = 7;
    const struct {
        Character* owner;
        BehaviourModule34* module;
        bool inReach;
    } cases[] = {{owner_, &module, false}, {stance, &second_, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.inReach);
        TableOf(k.owner)->counter = &counter;
        k.module->mode = 1;
        k.module->freeRelatedCount = 1;
        k.module->stateFlags = 0;
        k.module->UpdateHoldMode(k.owner, placed[0], false);
        EXPECT_EQ((k.module->stateFlags & BehaviourModule34::kPointInReach) != 0, k.inReach);
        TableOf(k.owner)->counter = nullptr;
    }
}

// The mode code presses (3) while the owner's held item reported its state within 300,
// whatever its point; the tracker's engagement stamp has no say in it.
TEST_F(Module34PointTest, AHeldItemStateWithin300PressesTheModeCode) {
    HoldPoint(7);
    const InteractionRecord held = *Character::GetInteractionRecord(owner_);
    module.freeRelatedCount = 0;
    module.mode = 1;
    const struct {
        const char* what;
        GameTime itemStateAge;
        GameTime engagementAge;
        int32_t code;
    } cases[] = {
        {"the item's state 299 ago", Units(299), Units(1000), 3},
        {"the item's state 300 ago", Units(300), Units(1000), 2},
        {"only the engagement is recent", Units(1000), 0, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        tracker_.firstStamp = clock_.now - k.itemStateAge;
        tracker_.playerStamp = clock_.now - k.engagementAge;
        owner_->modeCode = 0;
        module.UpdateHoldMode(owner_, held, true);
        EXPECT_EQ(owner_->modeCode, k.code) << "the hold mode";
        owner_->modeCode = 0;
        Enter(&BehaviourModule34::kHoldPointState);
        EXPECT_EQ(owner_->modeCode, k.code) << "entering the hold";
    }
    tracker_.firstStamp = kNeverTime;
    tracker_.playerStamp = clock_.now - Units(1000);
}

// The hold state hands its point and engage flags to the running item action each tick once
// the owner has not aimed for 180.
TEST_F(Module34PointTest, TheHoldStateKeepsTheItemActionsOptionsCurrent) {
    auto* user = AddOwner<ItemOwner>(20.0f, &secondTracker_, &second_);
    user->stateA = true;
    InteractionPoints::PlaceOnObject(9, Transform{Vec4{20.5f, 0.0f, 0.0f, 1.0f}, Quat{}}, 33, 0);
    HoldPoint(9, 33, user);
    StateRunner::SwitchTo(&second_.runner, &BehaviourModule34::kHoldPointState);
    StateRunner::Sync(&second_.runner);
    auto* task = static_cast<Task12C1*>(TaskControllerBase::GetCurrentState(user->taskController));
    ASSERT_NE(task, nullptr);
    second_.itemAimStamp = kNeverTime;
    task->params.enabled = task->params.allowPause = 7;
    second_.runner.GetCurrent()->Tick();
    EXPECT_EQ(task->params.enabled, 0) << "a calm owner's point flag";
    EXPECT_EQ(task->params.allowPause, 1);
}

// ---- the follow's callouts ----

// An owner that knows every entity, moves at 3 a second and whose navigation measures straight.
class CalloutOwner : public CharacterVariantD {
public:
    float NavigationDistance(const Vec4& point) const override {
        return Distance3(transform.position, point);
    }
    Vec4* GetMotionVector(Vec4* out) const override {
        *out = Vec4{speed, 0.0f, 0.0f, 0.0f};
        return out;
    }
    float speed = 3.0f;
};

class Module34CalloutTest : public Module34Test {
protected:
    void SetUp() override {
        Module34Test::SetUp();
        ResetDeferredQueueStoreForTests();
        DebugDraw::Clear();
        owner = AddOwner<CalloutOwner>(10.0f, &secondTracker_, &second_);
        state_ = BehaviourStateRecord::Create();
        state_->flags = BehaviourStateRecord::kKnowsAll;
        owner->behaviourState = state_;
        tracked = AddRelated(14.0f);
        tracked->transform.position = Vec4{10.0f, 0.0f, 4.0f, 1.0f};
        SetUpDefaults(nullptr);
    }
    void SetUpDefaults(Character* linked) {
        owner->variantSelector.key = 1;
        owner->linkedEntity = EntityHandle{};
        owner->engagement.engagementStamp = kNeverTime;
        // A walked path of two produced points.
        owner->path.count = 2;
        owner->path.flags = PathObject::kProducedFlag;
        owner->path.entries[1].words[0] = 0;
        owner->speed = 3.0f;
        second_.linkedCharacter = linked;
        second_.playerDistance = 10.0f;
        second_.nearestTypeCodeDistance = 9.0f;
        second_.nearestToPlayerDistance = 8.0f;
        second_.relatedFlags = BehaviourModule34::kNearestEngaged;
        second_.nearestRelatedPosition = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        second_.moveCalloutStamp = second_.sideCalloutStamp = kNeverTime;
    }
    void TearDown() override {
        owner->behaviourState = nullptr;
        BehaviourStateRecord::Release(state_);
        ResetDeferredQueueStoreForTests();
        Module34Test::TearDown();
    }
    // The raises of the event queued so far, the last one's values in *values.
    static int32_t Raised(uint64_t event, LockedKeyVector** values = nullptr) {
        int32_t count = 0;
        const DeferredQueueStore* store = GetDeferredQueueStore();
        for (int32_t i = 0; i < store->count; ++i) {
            auto* raise = static_cast<PendingRaise*>(store->items[i]);
            if (raise->eventKey != event) continue;
            ++count;
            if (values != nullptr) *values = raise->values;
        }
        return count;
    }
    // The tracked character's slot-12 component answering both readiness tests.
    void MakeTrackedReady() {
        CharacterComponentTable* table = TableOf(tracked);
        auto* ready = CharacterComponent12::Create(tracked);
        ready->readyA = ready->readyB = 1;
        ComponentTable::Set(table, 12, ready);
    }

    CalloutOwner* owner = nullptr;
    Character* tracked = nullptr;
    BehaviourStateRecord* state_ = nullptr;
};

// Beside a linked character the move callout is raised for the owner, then not again until
// strictly more than 21000 have passed; without the link, or with a live link handle, never.
TEST_F(Module34CalloutTest, TheMoveCalloutComesBesideALinkedCharacterAtMostOncePer21000) {
    second_.RaiseMoveCallout(owner, player_);
    EXPECT_EQ(Raised(BehaviourModule34::kMoveCalloutEvent), 0) << "no linked character";
    second_.linkedCharacter = tracked;
    second_.RaiseMoveCallout(owner, player_);
    ASSERT_EQ(Raised(BehaviourModule34::kMoveCalloutEvent), 1);
    EXPECT_EQ(second_.moveCalloutStamp, clock_.now);

    clock_.now += Units(21000);
    second_.RaiseMoveCallout(owner, player_);
    EXPECT_EQ(Raised(BehaviourModule34::kMoveCalloutEvent), 1) << "exactly 21000 later";
    second_.nearestTypeCodeDistance = 5.0f;  // at the clearance, the player within it and the margin
    owner->transform.position.x = 7.0f;
    clock_.now += Units(1);
    ResetDeferredQueueStoreForTests();
    second_.RaiseMoveCallout(owner, player_);
    EXPECT_EQ(Raised(BehaviourModule34::kMoveCalloutEvent), 1);
    owner->transform.position.x = 10.0f;
    second_.nearestTypeCodeDistance = 9.0f;

    // Engaged strictly more than 750 ago, and a point past the path's count of the avoided kind.
    clock_.now += Units(21001);
    owner->engagement.engagementStamp = clock_.now - Units(751);
    owner->path.entries[2].words[0] = 3;
    ResetDeferredQueueStoreForTests();
    second_.RaiseMoveCallout(owner, player_);
    EXPECT_EQ(Raised(BehaviourModule34::kMoveCalloutEvent), 1);
    owner->path.entries[2].words[0] = 0;

    const struct {
        const char* what;
        std::function<void()> change;
    } refusals[] = {
        {"a path not produced", [this] { owner->path.flags = 0; }},
        {"an avoided path point", [this] { owner->path.entries[1].words[0] = 3; }},
        {"the player at the floor", [this] { second_.playerDistance = 4.0f; }},
        {"nearest type code too close", [this] { second_.nearestTypeCodeDistance = 4.9f; }},
        {"the player past the nearest type code and the margin",
         [this] { second_.nearestTypeCodeDistance = 7.9f; }},
        {"the owner too slow", [this] { owner->speed = 2.0f; }},
        {"the player at the callout reach", [this] { second_.playerDistance = 30.0f; }},
        {"engaged exactly 750 ago", [this] { owner->engagement.engagementStamp = clock_.now - Units(750); }},
        {"a live link handle", [this] { owner->linkedEntity = tracked->GetHandle(); }},
        {"engaged within 750", [this] { owner->engagement.engagementStamp = clock_.now; }},
        {"the player unknown", [this] { owner->variantSelector.key = 0; }},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        ResetDeferredQueueStoreForTests();
        SetUpDefaults(tracked);
        refusal.change();
        second_.RaiseMoveCallout(owner, player_);
        EXPECT_EQ(Raised(BehaviourModule34::kMoveCalloutEvent), 0);
        SetUpDefaults(tracked);
    }
}

// The side callout names the owner, the player, the tracked character and the side the tracked
// one stands on seen from the player against the nearest related character, at most once per
// 27000; a linked character suppresses it, and an unset nearest position leaves the stamp.
TEST_F(Module34CalloutTest, TheSideCalloutCarriesFourValuesAndComesAtMostOncePer27000) {
    second_.RaiseSideCallout(owner, player_, tracked);
    EXPECT_EQ(Raised(BehaviourModule34::kSideCalloutEvent), 0) << "the tracked one is not ready";
    MakeTrackedReady();
    second_.nearestRelatedPosition = kNoPosition;
    second_.RaiseSideCallout(owner, player_, tracked);
    EXPECT_EQ(Raised(BehaviourModule34::kSideCalloutEvent), 0);
    EXPECT_EQ(second_.sideCalloutStamp, kNeverTime) << "the stamp waits for a set position";

    owner->scriptId = 0x11;
    player_->scriptId = 0x22;
    tracked->scriptId = 0x33;
    const struct {
        Vec4 nearest;
        uint64_t side;
    } sides[] = {{{0.0f, 0.0f, 10.0f, 1.0f}, BehaviourModule34::kRightSide},
                 {{0.0f, 0.0f, -10.0f, 1.0f}, BehaviourModule34::kLeftSide},
                 {{20.0f, 0.0f, 8.0f, 1.0f}, 0}};
    for (const auto& k : sides) {
        SCOPED_TRACE(k.side);
        ResetDeferredQueueStoreForTests();
        second_.sideCalloutStamp = kNeverTime;
        second_.nearestRelatedPosition = k.nearest;
        second_.RaiseSideCallout(owner, player_, tracked);
        LockedKeyVector* values = nullptr;
        ASSERT_EQ(Raised(BehaviourModule34::kSideCalloutEvent, &values), 1);
        ASSERT_NE(values, nullptr);
        const std::pair<uint64_t, uint64_t> expected[] = {{BehaviourModule34::kCalloutOwnerKey, 0x11},
                                                          {BehaviourModule34::kCalloutPlayerKey, 0x22},
                                                          {BehaviourModule34::kCalloutTrackedKey, 0x33},
                                                          {BehaviourModule34::kCalloutSideKey, k.side}};
        for (const auto& [key, value] : expected) {
            TypedValue read;
            ASSERT_TRUE(LockedKeyVector::TryGetValue(values, &key, &read));
            EXPECT_EQ(read.tag, ValueTag::Key);
            EXPECT_EQ(read.GetKey(), value);
        }
    }

    ResetDeferredQueueStoreForTests();
    clock_.now += Units(27000);
    second_.RaiseSideCallout(owner, player_, tracked);
    EXPECT_EQ(Raised(BehaviourModule34::kSideCalloutEvent), 0) << "exactly 27000 later";
    clock_.now += Units(1);
    second_.nearestToPlayerDistance = 15.0f;
    second_.RaiseSideCallout(owner, player_, tracked);
    EXPECT_EQ(Raised(BehaviourModule34::kSideCalloutEvent), 0) << "the nearest at the callout range";
    second_.nearestToPlayerDistance = 8.0f;
    // A nearest related character not engaged counts only while its stamp is at most 840 old.
    second_.relatedFlags = 0;
    second_.nearestRelatedStamp = clock_.now - Units(841);
    second_.RaiseSideCallout(owner, player_, tracked);
    EXPECT_EQ(Raised(BehaviourModule34::kSideCalloutEvent), 0) << "the nearest stamp 841 old";
    second_.nearestRelatedStamp = clock_.now - Units(840);
    second_.RaiseSideCallout(owner, player_, tracked);
    EXPECT_EQ(Raised(BehaviourModule34::kSideCalloutEvent), 1);
    EXPECT_EQ(DebugDraw::TextCount(), 0u) << "the developer texts are off";
    ResetDeferredQueueStoreForTests();
    second_.relatedFlags = BehaviourModule34::kNearestEngaged;
    clock_.now += Units(27001);
    second_.linkedCharacter = tracked;
    clock_.now += Units(1);
    second_.RaiseSideCallout(owner, player_, tracked);
    EXPECT_EQ(Raised(BehaviourModule34::kSideCalloutEvent), 0) << "a linked character";
    second_.linkedCharacter = nullptr;
    second_.RaiseSideCallout(owner, player_, tracked);
    EXPECT_EQ(Raised(BehaviourModule34::kSideCalloutEvent), 1);
}

// A move whose path to the point runs much longer than the navigation's distance there ends
// with the detour result, stamps the cells at the path's end and gives the point up; a path
// about as long as that distance goes on.
TEST_F(Module34PointTest, ADetouringMoveEndsWithTheDetourResultAndGivesThePointUp) {
    InteractionPoints::PlaceOnObject(12, Transform{Vec4{20.0f, 0.0f, 0.0f, 1.0f}, Quat{}}, 25, 0);
    owner_->navAgent.index = 0;
    const struct {
        const char* what;
        std::vector<Vec4> points;
        bool detour;
    } cases[] = {
        {"straight", {{10, 0, 0, 1}, {20, 0, 0, 1}}, false},
        {"around", {{10, 0, 0, 1}, {10, 0, 15, 1}, {20, 0, 15, 1}, {20, 0, 0, 1}}, true},
        {"around to elsewhere", {{10, 0, 0, 1}, {10, 0, 15, 1}, {20, 0, 15, 1}, {20, 0, 5, 1}}, false},
        {"exactly the detour factor longer",
         {{10, 0, 0, 1}, {10, 0, 4, 1}, {20, 0, 4, 1}, {20, 0, 0, 1}},
         false},
        {"around to just beside the point",
         {{10, 0, 0, 1}, {10, 0, 15, 1}, {20, 0, 15, 1}, {20, 0, 0.5f, 1}},
         true},
    };
    const ProfileRecord* profile = BehaviourModule34::GetProfile(BehaviourModule34::kDetourProfile);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const uint32_t measured = profile->count;
        HoldPoint(12);
        tracker_.stampedCellCount = 0;
        owner_->path.count = static_cast<int32_t>(k.points.size());
        for (size_t i = 0; i < k.points.size(); ++i) owner_->path.points[i] = k.points[i];
        owner_->path.flags = PathObject::kProducedFlag;
        Enter(&BehaviourModule34::kMoveToPointState);
        TaskNode* task = Current();
        ASSERT_NE(task, nullptr);
        task->status = kTaskRunning;
        module.runner.GetCurrent()->Tick();
        EXPECT_EQ(
            TaskNode::GetStatus(task) == kTaskFinished && task->resultId == BehaviourModule34::kDetourResult,
            k.detour);
        EXPECT_EQ(tracker_.stampedCellCount, k.detour ? 1 : 0);
        EXPECT_EQ(profile->count, measured + (k.points.back().z == 5.0f ? 0 : 1))
            << "measured in a profile scope once the path ends at the point";
        if (k.detour) {
            EXPECT_EQ(tracker_.stampedCells[0], k.points.back()) << "the cells at the path's end";
        }
        EXPECT_EQ(InteractionRecord::IsValid(Character::GetInteractionRecord(owner_)), !k.detour);
        StateRunner::Sync(&module.runner);
        EXPECT_EQ(module.CurrentState(),
                  k.detour ? &BehaviourModule34::kHoldPointState : &BehaviourModule34::kMoveToPointState);
    }
    owner_->navAgent.index = NavAgentRecord::kUnbound;
}

// ---- the hold state's item action ----

// A point user whose waiting with nobody free about is heard.
class HoldingUser : public ItemOwner {
public:
    void NotifyHoldAlone(int32_t value) override {
        ++notices;
        lastValue = value;
    }
    int32_t notices = 0;
    int32_t lastValue = -1;
};

const EntityClock* g_itemClock = nullptr;
GameTime ItemClockNow() {
    return g_itemClock->now;
}

class Module34ItemActionTest : public Module34PointTest {
protected:
    void SetUp() override {
        Module34PointTest::SetUp();
        g_itemClock = &clock_;
        TickScheduler::SetClock(&ItemClockNow);
        user = AddOwner<HoldingUser>(20.0f, &secondTracker_, &second_);
        user->stateA = true;
        InteractionPoints::PlaceOnObject(9, Transform{Vec4{20.5f, 0.0f, 0.0f, 1.0f}, Quat{}}, 33, 0);
        HoldPoint(9, 33, user);
        StateRunner::SwitchTo(&second_.runner, &BehaviourModule34::kHoldPointState);
        StateRunner::Sync(&second_.runner);
        task = static_cast<Task12C1*>(TaskControllerBase::GetCurrentState(user->taskController));
        second_.itemAimStamp = kNeverTime;
        second_.freeRelatedCount = 1;
    }
    void TearDown() override {
        TickScheduler::SetClock(nullptr);
        Module34PointTest::TearDown();
    }
    void EnterTaskState(const StateDescriptor* state) {
        StateRunner::SwitchTo(&task->runner, state);
        StateRunner::Sync(&task->runner);
    }
    void Tick() { second_.runner.GetCurrent()->Tick(); }

    HoldingUser* user = nullptr;
    Task12C1* task = nullptr;
};

// Without either option a use running strictly longer than 450, or a pause longer than 390, is
// asked to move on; a use at exactly 450 is not.
TEST_F(Module34ItemActionTest, ALongUseWithoutOptionsIsAskedToMoveOn) {
    ASSERT_NE(task, nullptr);
    second_.stateFlags |= BehaviourModule34::kHoldsBack;  // engage 0 beside free related characters
    const struct {
        const StateDescriptor* state;
        int64_t in;
        uint32_t posts;
    } cases[] = {{&Task12C1::kUseState, 450, 0},
                 {&Task12C1::kUseState, 451, 1},
                 {&Task12C1::kPauseState, 390, 0},
                 {&Task12C1::kPauseState, 391, 1},
                 {&Task12C1::kDecideState, 900, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.state->name << " " << k.in);
        task->namedStatePosts = 0;
        EnterTaskState(k.state);
        clock_.now += Units(k.in);
        Tick();
        EXPECT_EQ(task->params.enabled, 0);
        EXPECT_EQ(task->params.allowPause, 0);
        EXPECT_EQ(task->namedStatePosts, k.posts);
    }
}

// A short wait with both options off keeps them while the player does not look, until it has
// waited more than 510; an owner waiting with nobody free about says so once.
TEST_F(Module34ItemActionTest, AShortWaitKeepsItsOptionsOffAndWaitingAloneIsToldOnce) {
    ASSERT_NE(task, nullptr);
    task->params.enabled = task->params.allowPause = 7;
    second_.itemAimStamp = clock_.now - Units(180);
    Tick();
    EXPECT_EQ(task->params.allowPause, 7) << "aimed at 180 ago";
    second_.itemAimStamp = clock_.now - Units(181);
    Tick();
    EXPECT_EQ(task->params.allowPause, 1);
    second_.itemAimStamp = kNeverTime;
    EnterTaskState(&Task12C1::kDecideState);
    task->params.enabled = task->params.allowPause = 0;
    clock_.now += Units(510);
    Tick();
    EXPECT_EQ(task->params.allowPause, 0) << "waited 510 with both off";
    clock_.now += Units(1);
    Tick();
    EXPECT_EQ(task->params.allowPause, 1) << "the engage flag";
    EXPECT_EQ(user->notices, 0) << "related characters are free";

    second_.freeRelatedCount = 0;
    Tick();
    Tick();
    EXPECT_EQ(user->notices, 1);
    EXPECT_EQ(user->lastValue, 0);
    EnterTaskState(&Task12C1::kUseState);
    second_.extraFlags = 0;
    Tick();
    EXPECT_EQ(user->notices, 1) << "only while waiting";
}

// The player's view line meets the aim shapes of the owner's direct target: one aim point
// gives a segment below it, more give points (the second only when flagged, the first only up
// to three).
TEST_F(Module34ItemActionTest, ThePlayerSeesTheHolderThroughTheAimShapesOfItsTarget) {
    EngineObject object{};
    object.position = Vec4{20.0f, 1.0f, 5.0f, 1.0f};
    Camera view{1, Vec4{20.0f, 1.0f, -20.0f, 1.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.7f, 100.0f};
    const struct {
        int32_t aimCount;
        uint32_t flags;
        float viewX;
        bool seen;
    } shapes[] = {{1, 0, 20.0f, true},  {1, 0, 20.5f, true},    {1, 0, 20.7f, false},  {2, 0, 20.0f, true},
                  {4, 0, 20.0f, false}, {4, 0x10, 20.0f, true}, {3, 0x10, 20.5f, true}};
    for (const auto& k : shapes) {
        SCOPED_TRACE(testing::Message()
                     << k.aimCount << " aims, flags " << k.flags << ", view at " << k.viewX);
        object.aimCount = k.aimCount;
        object.flagWord = k.flags;
        view.position.x = k.viewX;
        EXPECT_EQ(BehaviourModule34::IsTargetInView(user, &object, &view), k.seen);
    }

    // Seen at work, the holder turns both options off, and a use older than 360 moves on once
    // the player has looked for more than 90.
    ASSERT_NE(task, nullptr);
    object.aimCount = 1;
    user->target = &object;
    player_->transform.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    player_->alert = true;
    *Camera::Get(0) = Camera{1, Vec4{20.0f, 1.0f, -20.0f, 1.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.7f, 100.0f};
    EnterTaskState(&Task12C1::kUseState);
    task->params.enabled = task->params.allowPause = 7;
    clock_.now += Units(361);
    second_.itemNoAimStamp = clock_.now;
    Tick();
    EXPECT_EQ(task->params.enabled, 0);
    EXPECT_EQ(task->params.allowPause, 0);
    EXPECT_EQ(second_.itemAimStamp, clock_.now);
    EXPECT_EQ(task->namedStatePosts, 0u) << "looked at only now";
    second_.itemNoAimStamp = clock_.now - Units(91);
    Tick();
    EXPECT_EQ(task->namedStatePosts, 1u);

    player_->alert = false;  // not alert: not seen
    task->params.allowPause = 7;
    clock_.now += Units(181);
    Tick();
    EXPECT_EQ(second_.itemNoAimStamp, clock_.now);
    EXPECT_EQ(task->params.allowPause, 1) << "unseen, the engage flag again";
    Camera::Get(0)->active = 0;
    user->target = nullptr;
}

// The side is read around the player wherever it stands, and the shown text is one of the
// side callout's own.
TEST_F(Module34CalloutTest, TheSideIsReadAroundThePlayerAndItsTextIsTheCalloutsOwn) {
    MakeTrackedReady();
    const Vec4 offset{-30.0f, 0.0f, 20.0f, 0.0f};
    player_->transform.position = player_->transform.position + offset;
    tracked->transform.position = tracked->transform.position + offset;
    owner->transform.position = owner->transform.position + offset;
    second_.nearestRelatedPosition = Vec4{0.0f, 0.0f, -10.0f, 1.0f} + offset;
    BehaviourModule34::calloutTexts = 1;
    const std::string texts[] = {"flank them", "go around", "cut them off"};
    for (uint32_t seed = 0; seed < 12; ++seed) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        DebugDraw::Clear();
        ResetDeferredQueueStoreForTests();
        second_.sideCalloutStamp = kNeverTime;
        second_.RaiseSideCallout(owner, player_, tracked);
        LockedKeyVector* values = nullptr;
        ASSERT_EQ(Raised(BehaviourModule34::kSideCalloutEvent, &values), 1);
        TypedValue side;
        const uint64_t key = BehaviourModule34::kCalloutSideKey;
        ASSERT_TRUE(LockedKeyVector::TryGetValue(values, &key, &side));
        EXPECT_EQ(side.GetKey(), BehaviourModule34::kLeftSide);
        ASSERT_EQ(DebugDraw::TextCount(), 1u);
        const DebugDrawnText shown = DebugDraw::TextAt(0);
        EXPECT_NE(std::find(std::begin(texts), std::end(texts), std::string(shown.text)), std::end(texts))
            << shown.text;
        EXPECT_EQ(shown.lifetime, Units(900));
    }
    BehaviourModule34::calloutTexts = 0;
    DebugDraw::Clear();
}

// The follow raises the side callout about the character it follows, and with nobody to
// follow it keeps to its place without one.
TEST_F(Module34CalloutTest, TheFollowCallsOutAboutTheCharacterItFollows) {
    MakeTrackedReady();
    StateRunner::SwitchTo(&second_.runner, &BehaviourModule34::kFollowTrackedState);
    StateRunner::Sync(&second_.runner);
    TaskNode* move = TaskControllerBase::GetCurrentState(owner->taskController);
    ASSERT_NE(move, nullptr);
    move->status = kTaskRunning;
    second_.runner.GetCurrent()->Tick();
    EXPECT_EQ(Raised(BehaviourModule34::kSideCalloutEvent), 0) << "nobody followed";
    secondTracker_.tracked = tracked->GetHandle();
    second_.runner.GetCurrent()->Tick();
    EXPECT_EQ(Raised(BehaviourModule34::kSideCalloutEvent), 1);
    StateRunner::Stop(&second_.runner);
}

// Following, the owner takes up its kind-2 item when it holds no ready one; beside a linked
// character whose item cannot be aimed it empties its hand instead.
// Past the callout range, without a lookup entry, the owner calls out only while it faces the
// player: it faces along the z axis of its rotation.
TEST_F(Module34CalloutTest, PastTheCalloutRangeTheOwnerCallsOutOnlyFacingThePlayer) {
    second_.playerDistance = 20.0f;
    ASSERT_TRUE(Character::IsEntityKnownWithin(owner, player_, 5.0f));
    const struct {
        Vec4 facing;
        bool calls;
    } cases[] = {{{-1.0f, 0.0f, 0.0f, 0.0f}, true},
                 {{1.0f, 0.0f, 0.0f, 0.0f}, false},
                 {{0.0f, 0.0f, 1.0f, 0.0f}, false}};
    for (const auto& k : cases) {
        owner->transform.rotation = Quat::FromForward(k.facing);
        EXPECT_EQ(second_.MayCallOut(owner, player_), k.calls) << k.facing.x << " " << k.facing.z;
    }
    owner->transform.rotation = Quat{};
}

// A character moving at the velocity the test gives it.
class MovingCharacter : public Character {
public:
    Vec4* GetMotionVector(Vec4* out) const override {
        *out = motion;
        return out;
    }
    Vec4 motion{};
};

// Following a linked character on its navigation section, the owner walks to the clear place
// behind it that the follow curve rates nearest, and along the way it moves once it moves.
TEST_F(Module34CalloutTest, TheFollowOfALinkedCharacterTakesTheNearestClearPlaceBehindIt) {
    NavMesh::Reset();
    ASSERT_NE(NavMesh::AddArea(Vec4{-50.0f, -1.0f, -50.0f, 0.0f}, Vec4{50.0f, 1.0f, 50.0f, 0.0f}), nullptr);
    auto* linked = AddRelated<MovingCharacter>(10.0f);
    linked->transform.position = Vec4{10.0f, 0.0f, 4.0f, 1.0f};
    linked->navigationLocation = LocationRef::FromPoint(linked->transform.position);
    secondTracker_.tracked = linked->GetHandle();
    second_.linkedCharacter = linked;
    const auto followedTo = [&]() {
        TaskControllerBase::CancelCurrent(owner->taskController);
        second_.FollowTracked(owner);
        auto* move = static_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(owner->taskController));
        EXPECT_NE(move, nullptr);
        LocationRef at;
        if (move != nullptr) move->GetDestination(&at);
        return move != nullptr ? LocationRef::GetPosition(at) : kNoPosition;
    };
    Vec4 at = followedTo();
    EXPECT_NEAR(at.x, 10.0f, 1e-4f) << "straight behind, the nearest";
    EXPECT_NEAR(at.z, 2.0f, 1e-4f);
    SpatialScene::AddSphere(Vec4{10.0f, 0.0f, 3.0f, 1.0f}, 0.2f, SceneShapeInfo{nullptr, 0, 1});
    at = followedTo();
    EXPECT_LT(at.x, 10.0f) << "the first of the two turned places, the straight one blocked";
    EXPECT_LT(at.z, 2.0f);
    SpatialScene::Clear();

    auto* move = static_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(owner->taskController));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->params.settings.hasDirection, 0) << "standing still gives no direction";
    linked->motion = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    second_.FollowTracked(owner);
    EXPECT_EQ(move->params.settings.hasDirection, 1);
    EXPECT_EQ(move->params.settings.direction.z, 2.0f);

    linked->navigationLocation = LocationRef{};  // off every section: its own probe position
    at = followedTo();
    EXPECT_EQ(at.z, 4.0f);
    NavMesh::Reset();
}

TEST_F(Module34CalloutTest, TheFollowTakesUpItsKindTwoItemOrEmptiesTheHandBesideALinkedCharacter) {
    CharacterComponentTable* table = TableOf(owner);
    ItemHandler handler;
    table->itemHandler = &handler;
    EquipmentComponent equipment;
    table->equipment = &equipment;
    owner->inventory = new Inventory;
    auto* item = new InventoryItem(0x2a);
    item->kind = 2;
    ASSERT_TRUE(Inventory::AddItem(owner->inventory, item));
    owner->currentItemId = 0;
    handler.mayEquip = 0;
    second_.FollowTracked(owner);
    EXPECT_EQ(owner->currentItemId, 0u) << "the handler may not equip";
    handler.mayEquip = 1;
    owner->equipBlocked = 1;
    second_.FollowTracked(owner);
    EXPECT_EQ(owner->currentItemId, 0u) << "equipping is blocked";
    owner->equipBlocked = 0;
    second_.FollowTracked(owner);
    EXPECT_EQ(owner->currentItemId, 0x2au);

    HeldItemDefinition unaimable{};
    unaimable.flags = 1u << 12;
    HeldItem held{};
    held.definition = &unaimable;
    auto* linked = AddRelated<ItemHolder>(12.0f);
    linked->item = &held;
    secondTracker_.tracked = linked->GetHandle();
    second_.linkedCharacter = linked;
    owner->currentItemId = 0;
    owner->armedState = 1;
    second_.FollowTracked(owner);
    EXPECT_EQ(owner->armedState, 0) << "the hand emptied";
    EXPECT_EQ(owner->currentItemId, 0u) << "and no item taken up";
    linked->item = nullptr;

    table->itemHandler = nullptr;
    table->equipment = nullptr;
    Inventory::Release(owner->inventory);
    owner->inventory = nullptr;
}
