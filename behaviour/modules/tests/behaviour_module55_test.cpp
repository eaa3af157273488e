#include <gtest/gtest.h>

#include "behaviour/modules/behaviour_module55.h"
#include "character/class/character.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/data/data_ref.h"
#include "engine/data/named_records.h"
#include "engine/data/named_ref.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "tasks/action_tasks.h"
#include "tasks/held_tasks.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"

namespace {

constexpr uint64_t kDefinitionName = 0x55d5;

Vec4 At(float x) {
    return Vec4{x, 0.0f, 0.0f, 1.0f};
}

// A watcher whose path distance to any point the test sets (negative: unreachable).
class Watcher : public CharacterVariantE {
public:
    float NavigationDistance(const Vec4& /*point*/) const override { return travel; }
    float travel = kNoNavDistance;
};

// A knowledge entry about one subject, answering the tests the watcher query asks.
class AboutEntry : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    bool IsAlerted() const override { return alerted; }
    bool HasPosition() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = stored;
        return out;
    }
    WorldEntity* subject = nullptr;
    bool alerted = false;
    Vec4 stored{};
};

class OutOfPlayWatcher : public CharacterVariantE {
public:
    bool IsOutOfAction() const override { return true; }
};

class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// An owner whose current target the test sets.
class TargetingOwner : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    EngineObject* target = nullptr;
};

class IdleForMode : public Character {
public:
    bool IsIdleForMode() const override { return idle; }
    bool idle = false;
};

// An owner at the origin whose knowledge holds one entry about a variant-E watcher; the
// near radius is 5, the tracking radius 20 and the spot radius 3.
class Module55Test : public ::testing::Test {
protected:
    void SetUp() override {
        definition_.nearPointRadius = 5.0f;
        definition_.trackingRadius = 20.0f;
        definition_.spotRadius = 3.0f;
        definition_.watchInnerRadius = 1.0f;
        definition_.watchOuterRadius = 2.0f;
        NameRegistry::RegisterNamed(kNamedRecordNamespace, kDefinitionName, &definition_);
        const TypedValue name = TypedValue::MakeKey(kDefinitionName);
        owner_.taskController->SetParameter(kTaskParamDefinition, &name, 0);
        owner_.clock = &clock_;
        owner_.transform.position = At(0.0f);
        knowledge_ = new PrimaryKnowledge;
        owner_.knowledge = knowledge_;
        entry_.subject = &watcher_;
        knowledge_->AppendEntry(&entry_);
        InteractionPoints::Reset();
        InteractionKindDef kind;
        kind.kind = BehaviourModule55::kPointKind;
        InteractionKindTable::File(GetInteractionKindTable(), kind);
        RefreshInteractionList(&owner_, BehaviourModule55::kPointKind);
        GlobalModeFlag = 0;
    }
    void TearDown() override {
        knowledge_->UnlinkEntry(&entry_);
        watcherKnowledge_.UnlinkEntry(&watcherEntry_);
        watcher_.knowledge = nullptr;
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        GlobalModeFlag = 0;
        NameRegistry::Reset();
    }
    bool Near(const Vec4& point, float factor = 1.0f) {
        const bool answer = Character::AnyTrackedCharacterNearPoint(&owner_, point, factor);
        EXPECT_EQ(knowledge_->Lock.SharedDepthOfThisThread(), 0)
            << "the knowledge lock is held after the query";
        return answer;
    }
    // Registers `object` and places point 1 on it, of the module's kind, 30 units behind the owner.
    void PlacePointOn(EngineObject* object) {
        ObjectId::Make(object);
        Transform place;
        Transform::InitIdentity(&place);
        place.position = At(-30.0f);
        InteractionPoints::PlaceOnObject(1, place, BehaviourModule55::kPointKind, object->id);
        RefreshInteractionList(&owner_, BehaviourModule55::kPointKind);
    }
    // The watcher knows about `subject` as its primary record.
    void WatcherKnows(WorldEntity* subject, bool alerted, const Vec4& stored) {
        watcherEntry_.subject = subject;
        watcherEntry_.alerted = alerted;
        watcherEntry_.stored = stored;
        watcherKnowledge_.primary = &watcherEntry_;
        watcher_.knowledge = &watcherKnowledge_;
    }

    ScopedAssertThrow assertThrow_;
    CharacterDefinition definition_{};
    EntityClock clock_{0, GameTime{100000} << 32, 0};
    TargetingOwner owner_;
    Watcher watcher_;
    PrimaryKnowledge* knowledge_ = nullptr;
    AboutEntry entry_;
    PrimaryKnowledge watcherKnowledge_;
    AboutEntry watcherEntry_;
};

TEST_F(Module55Test, WatchersCountInsideTheStrictRadiusOrThroughTheirPathBetweenOneAndTwoRadii) {
    const struct {
        const char* what;
        float watcherX;
        bool hasAgent;
        float travel;
        bool near;
    } cases[] = {
        {"inside the radius", 4.9f, false, kNoNavDistance, true},
        {"exactly at the radius", 5.0f, false, kNoNavDistance, false},
        {"between the radii, short path", 7.0f, true, 4.0f, true},
        {"between the radii, long path", 7.0f, true, 6.0f, false},
        {"between the radii, unreachable", 7.0f, true, kNoNavDistance, false},
        {"between the radii, no agent", 7.0f, false, 4.0f, false},
        {"beyond twice the radius", 10.5f, true, 1.0f, false},
    };
    for (const auto& c : cases) {
        watcher_.transform.position = At(c.watcherX);
        watcher_.navAgent.index = c.hasAgent ? 0 : NavAgentRecord::kUnbound;
        watcher_.travel = c.travel;
        EXPECT_EQ(Near(At(0.0f)), c.near) << c.what;
    }
    watcher_.transform.position = At(4.0f);
    watcher_.navAgent.index = NavAgentRecord::kUnbound;
    EXPECT_TRUE(Near(At(0.0f), 1.0f));
    EXPECT_FALSE(Near(At(0.0f), 0.5f)) << "the factor scales the radius";
    OutOfPlayWatcher other;
    other.transform.position = At(1.0f);
    entry_.subject = &other;
    EXPECT_FALSE(Near(At(0.0f))) << "a watcher out of play is passed over";
    Character plain;
    entry_.subject = &plain;
    EXPECT_FALSE(Near(At(0.0f))) << "only variant-E characters watch";
}

TEST_F(Module55Test, AFarWatcherCountsByWhatItKnows) {
    watcher_.transform.position = At(15.0f);
    EXPECT_FALSE(Near(At(0.0f))) << "a watcher without a record is skipped after the distance tests";

    WatcherKnows(&owner_, true, At(100.0f));
    EXPECT_TRUE(Near(At(0.0f))) << "alerted about the owner, within the tracking radius";
    watcher_.transform.position = At(25.0f);
    EXPECT_FALSE(Near(At(0.0f))) << "beyond the tracking radius";

    Character someoneElse;
    WatcherKnows(&someoneElse, true, At(2.0f));
    EXPECT_TRUE(Near(At(0.0f))) << "its record's stored position lies within the spot radius of the point";
    WatcherKnows(&someoneElse, true, At(3.5f));
    EXPECT_FALSE(Near(At(0.0f)));
    WatcherKnows(&owner_, false, At(1.0f));
    EXPECT_TRUE(Near(At(0.0f))) << "not alerted about the owner: the spot test decides";
}

TEST_F(Module55Test, UnderTheFollowRuleOnlyAFarWatchersRecordOfTheOwnerCounts) {
    Character player;
    SetPlayerCharacter(&player);
    AboutEntry aboutPlayer;
    aboutPlayer.subject = &player;
    knowledge_->primary = &aboutPlayer;
    GetSharedSettingsRecord()->watchRule = 1;
    watcher_.transform.position = At(15.0f);
    Character someoneElse;
    const struct {
        const char* what;
        WorldEntity* subject;
        bool alerted;
        Vec4 stored;
        bool nearFollowing;
        bool nearOtherwise;
    } cases[] = {
        {"a calm record of the owner", &owner_, false, At(100.0f), true, false},
        {"a record of another stored near the point", &someoneElse, true, At(1.0f), false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        WatcherKnows(k.subject, k.alerted, k.stored);
        GlobalModeFlag = 1;
        EXPECT_EQ(Near(At(0.0f)), k.nearFollowing);
        GlobalModeFlag = 0;
        EXPECT_EQ(Near(At(0.0f)), k.nearOtherwise);
    }
    knowledge_->primary = nullptr;
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    SetPlayerCharacter(nullptr);
}

TEST_F(Module55Test, TheModeGateAppliesOnlyInTheGlobalMode) {
    IdleForMode character;
    EXPECT_TRUE(Character::PassesModeGate(&character));
    GlobalModeFlag = 1;
    EXPECT_FALSE(Character::PassesModeGate(&character));
    character.idle = true;
    EXPECT_TRUE(Character::PassesModeGate(&character));
}

TEST_F(Module55Test, AFailedPointSearchEndsTheModuleAndBlocksItFor1500Seconds) {
    BehaviourModule55 module;
    BehaviourModule::Init(&module, &owner_, 55);
    watcher_.transform.position = At(1.0f);
    uint64_t value = 0;
    ASSERT_TRUE(module.CanActivate(&owner_, &value));
    EXPECT_EQ(knowledge_->Lock.SharedDepthOfThisThread(), 0) << "the activation walk lets the lock go";

    module.Activate(&owner_, 0, 0);
    EXPECT_EQ(owner_.navAgentMode, 8);
    StateRunner::Sync(&module.runner);
    EXPECT_FALSE(StateRunner::TickCurrent(&module.runner)) << "no point of kind 60 exists";
    EXPECT_EQ(module.lastFailureStamp, clock_.now);
    EXPECT_FALSE(module.Update(&owner_));
    module.End(&owner_);
    EXPECT_EQ(owner_.navAgentMode, Character::kDefaultNavAgentMode);

    const GameTime failed = clock_.now;
    clock_.now = failed + BehaviourModule55::kFailureBlock - 1;
    EXPECT_FALSE(module.CanActivate(&owner_, &value));
    clock_.now = failed + BehaviourModule55::kFailureBlock;
    EXPECT_TRUE(module.CanActivate(&owner_, &value));
    StateRunner::Destroy(&module.runner);
}

TEST_F(Module55Test, APointIsTakenAndWatchersAtThePointSendTheCharacterOn) {
    EngineObject object{};
    PlacePointOn(&object);
    BehaviourModule55 module;
    BehaviourModule::Init(&module, &owner_, 55);
    watcher_.transform.position = At(1.0f);

    module.Activate(&owner_, 0, 0);
    StateRunner::Sync(&module.runner);
    EXPECT_EQ(Character::GetInteractionRecord(&owner_)->pointId, 1) << "the free point is claimed";
    ASSERT_NE(Character::GetCurrentMoveToTask(&owner_), nullptr) << "a move-to task walks there";
    EXPECT_TRUE(StateRunner::TickCurrent(&module.runner));

    // The move stops: with no task left the character watches from where it is.
    TaskControllerBase::CancelCurrent(owner_.taskController);
    EXPECT_TRUE(StateRunner::TickCurrent(&module.runner));
    StateRunner::Sync(&module.runner);
    EXPECT_EQ(module.runner.current->descriptor, &BehaviourModule55::kWatchState);
    const TaskNode* watching = TaskControllerBase::GetCurrentState(owner_.taskController);
    ASSERT_NE(watching, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(watching, Task12C1::StaticType()));
    EXPECT_EQ(static_cast<const Task12C1*>(watching)->params.enabled, 0) << "the watch uses no item";
    EXPECT_EQ(static_cast<const Task12C1*>(watching)->params.allowPause, 0);
    watcher_.transform.position = At(25.0f);
    EXPECT_FALSE(StateRunner::TickCurrent(&module.runner)) << "nobody within the outer radius";
    StateRunner::Destroy(&module.runner);
    ObjectId::Forget(&object);
}

TEST_F(Module55Test, AnArrivalReactsOnlyToATargetThatIsNotDone) {
    EngineObject object{};
    PlacePointOn(&object);
    watcher_.transform.position = At(1.0f);
    EngineObject target{};
    const struct {
        const char* what;
        EngineObject* target;
        uint8_t done;
        const StateDescriptor* next;
    } cases[] = {
        {"no current target", nullptr, 0, &BehaviourModule55::kPointState},
        {"a target still to act on", &target, 0, &BehaviourModule55::kReactState},
        {"a target that is done", &target, 1, &BehaviourModule55::kPointState},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        BehaviourModule55 module;
        BehaviourModule::Init(&module, &owner_, 55);
        owner_.target = k.target;
        target.done = k.done;
        module.Activate(&owner_, 0, 0);
        StateRunner::Sync(&module.runner);
        TaskNode* move = Character::GetCurrentMoveToTask(&owner_);
        ASSERT_NE(move, nullptr);
        TaskNode::Complete(move);
        EXPECT_TRUE(StateRunner::TickCurrent(&module.runner));
        StateRunner::Sync(&module.runner);
        ASSERT_NE(module.runner.current, nullptr);
        EXPECT_EQ(module.runner.current->descriptor, k.next);
        if (k.next == &BehaviourModule55::kReactState) {
            TaskNode* reaction = TaskControllerBase::GetCurrentState(owner_.taskController);
            ASSERT_NE(reaction, nullptr);
            ASSERT_EQ(reaction->descriptor, Task718D::StaticType());
            const Task718DParams& params = static_cast<Task718D*>(reaction)->params;
            EXPECT_EQ(params.actionMode, 2);
            EXPECT_EQ(params.countLimit, -1) << "the reaction runs until the state's time is up";
            EXPECT_EQ(params.action.request.type, 0x23dfcc0b7c7bb7ddu);
            EXPECT_TRUE(Character::IsBusyOrTargetMarked(&owner_)) << "busy while it reacts";
        }
        module.End(&owner_);
        BehaviourModule::StopRunner(&module);
        EXPECT_FALSE(Character::IsBusyOrTargetMarked(&owner_)) << "not busy once the state is left";
        TaskControllerBase::CancelCurrent(owner_.taskController);
        StateRunner::Destroy(&module.runner);
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(&owner_, empty, 0);
    }
    owner_.target = nullptr;
    ObjectId::Forget(&object);
}

}  // namespace
