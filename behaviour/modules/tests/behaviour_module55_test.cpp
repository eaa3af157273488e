/*
 * Drives behaviour module 55 and the character query it relies on, AnyTrackedCharacterNearPoint,
 * against stub watchers and knowledge records whose answers the tests set directly. The fixture
 * wires one owner to a definition, a clock, a knowledge list and the table of interaction points;
 * a derived fixture adds a placed point and steps the module's states by hand. A tick leaves a
 * state change pending and StateRunner::Sync makes it current, so tests look at the pending switch
 * or sync first. The global mode flag, the shared settings and the registries outlive a test, so
 * whatever changes them must put them back.
 */
#include <gtest/gtest.h>

#include "behaviour/modules/behaviour_module55.h"
#include "character/class/character.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/data/data_ref.h"
#include "engine/data/named_records.h"
#include "engine/data/named_ref.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/tasks/task_node.h"
#include "engine/tick/tick_scheduler.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/events/event_post.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task69b1.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"

namespace {

// The key that ties the fixture together: the definition is registered under it, and the owner's
// task controller is given the key, not a pointer to the definition.
constexpr uint64_t kDefinitionName = 0x55d5;

// A point on the x axis with w at 1. Most tests keep everybody on this line, so a distance is
// simply the difference of two x values.
Vec4 At(float x) {
    return Vec4{x, 0.0f, 0.0f, 1.0f};
}

// A watcher whose path to the point the test asks about has the length the test sets
// (negative: unreachable); every other point is far off its paths.
class Watcher : public CharacterVariantE {
public:
    // The path length is given out for pathEnd alone, with a tolerance of 0.001 since the squared
    // distance is held against 1e-6. A query about a point 0.01 away has a squared distance of
    // 1e-4 and gets 1000, so code that asks about the wrong point or in the wrong frame fails its
    // row. A negative travel is returned before the point matters.
    float NavigationDistance(const Vec4& point) const override {
        const Vec4 d{point.x - pathEnd.x, point.y - pathEnd.y, point.z - pathEnd.z, 0.0f};
        if (travel < 0.0f || Dot3(d, d) < 1.0e-6f) return travel;
        return 1000.0f;
    }
    float travel = kNoNavDistance;
    Vec4 pathEnd{};
};

class InactiveWatcher : public CharacterVariantE {
public:
    bool IsInactive() const override { return true; }
};

// A knowledge entry about one subject, answering the tests the watcher query asks.
class AboutEntry : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    // Without a subject the caller gets a default handle, so a record about nobody can be asked
    // without a null check. The returned pointer is the caller's own buffer.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    bool IsValid() const override { return valid; }
    bool IsAlerted() const override { return alerted; }
    bool HasPosition() const override { return hasPosition; }
    float GetValueA(float /*argument*/) override { return value; }
    bool ReactionTest() override { return reacts; }
    // Init fills the whole result first, and then the position alone is overwritten. The stored
    // position comes back even when hasPosition is false, so a caller has to ask HasPosition
    // before it believes the answer.
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = stored;
        return out;
    }
    WorldEntity* subject = nullptr;
    bool valid = true;
    bool alerted = false;
    bool hasPosition = true;
    float value = 1.0f;
    bool reacts = false;
    Vec4 stored{};
};

class OutOfPlayWatcher : public CharacterVariantE {
public:
    bool IsOutOfAction() const override { return true; }
};

// The primary entry is a plain pointer, separate from the list that AppendEntry fills. A test can
// therefore set a primary record without listing it, or list an entry without making it primary.
class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// An owner whose current target, held item and idleness for the global mode the test sets.
class TargetingOwner : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    void* GetHeldItem() const override { return held; }
    bool IsIdleForMode() const override { return idleForMode; }
    // The mode code test uses this to hand the owner a tracked character that belongs to a group;
    // with the default null the owner tracks nobody.
    WorldEntity* GetFallbackTrackedEntity() const override { return fallback; }
    EngineObject* target = nullptr;
    WorldEntity* fallback = nullptr;
    HeldItem* held = nullptr;
    bool idleForMode = true;
};

// Stands for a character that watches somebody. The follow rule looks at whom the subject of the
// owner's primary record tracks, and this class lets a test name that entity.
class TrackingCharacter : public Character {
public:
    WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
    WorldEntity* tracked = nullptr;
};

class IdleForMode : public Character {
public:
    bool IsIdleForMode() const override { return idle; }
    bool idle = false;
};

// An owner at the origin whose knowledge holds one entry about a variant-E watcher; the
// near radius is 5, the tracking radius 20 and the spot radius 3.
class Module55Test : public ::testing::Test {
public:
    // The definition must be filled and registered before the controller is given its name, and
    // the point kind must be filed before the owner's list for that kind is refreshed. The list
    // ends up fresh but empty, so a search made now fails at once instead of waiting for a newer
    // list.
    void SetUp() override {
        definition_.nearPointRadius = 5.0f;
        definition_.trackingRadius = 20.0f;
        definition_.spotRadius = 3.0f;
        // These two are factors of the near radius, not distances: with a near radius of 5 the
        // watch state goes back to the point inside 5 * 1 = 5 and ends beyond 5 * 2 = 10.
        definition_.watchInnerRadius = 1.0f;
        definition_.watchOuterRadius = 2.0f;
        NameRegistry::RegisterNamed(kNamedRecordNamespace, kDefinitionName, &definition_);
        const TypedValue name = TypedValue::MakeKey(kDefinitionName);
        owner_.taskController->SetParameter(kTaskParamDefinition, &name, 0);
        // The owner keeps a pointer to the fixture's clock, so a test moves time for it by writing
        // clock_.now.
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
        // The flag is a global, so it is cleared here and again in TearDown; a value left by one
        // test would change the rules for the next.
        GlobalModeFlag = 0;
    }
    // Members are destroyed in reverse order of declaration, so the entries and the watcher's
    // knowledge go before the two characters do. The entries are unlinked and the watcher's
    // pointer is dropped here, while everything still exists, so that no character or list is left
    // pointing at a destroyed member.
    void TearDown() override {
        knowledge_->UnlinkEntry(&entry_);
        watcherKnowledge_.UnlinkEntry(&watcherEntry_);
        watcher_.knowledge = nullptr;
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        GlobalModeFlag = 0;
        NameRegistry::Reset();
    }
    // Every query made through this helper also proves that the shared lock was let go, whichever
    // way the walk over the entries ended. EXPECT is needed here: ASSERT returns without a value
    // and would not compile in a function that returns bool.
    bool Near(const Vec4& point, float factor = 1.0f) {
        const bool answer = Character::AnyTrackedCharacterNearPoint(&owner_, point, factor);
        EXPECT_EQ(knowledge_->Lock.SharedDepthOfThisThread(), 0)
            << "the knowledge lock is held after the query";
        return answer;
    }
    // Registers `object` and places point 1 on it, of the module's kind, 30 units behind the owner.
    void PlacePointOn(EngineObject* object) {
        // The object needs its id before the point is placed, because the point refers to the
        // object by id. The owner's list is refreshed last so that it contains the new point. The
        // caller has to call ObjectId::Forget before the object goes out of scope.
        ObjectId::Make(object);
        Transform place;
        Transform::InitIdentity(&place);
        place.position = At(-30.0f);
        InteractionPoints::PlaceOnObject(1, place, BehaviourModule55::kPointKind, object->id);
        RefreshInteractionList(&owner_, BehaviourModule55::kPointKind);
    }
    // The watcher knows about `subject` as its primary record.
    void WatcherKnows(WorldEntity* subject, bool alerted, const Vec4& stored) {
        // One entry is reused, so each call replaces what the watcher knew before. The entry keeps
        // its other defaults: valid, with a position, and not reacting.
        watcherEntry_.subject = subject;
        watcherEntry_.alerted = alerted;
        watcherEntry_.stored = stored;
        watcherKnowledge_.primary = &watcherEntry_;
        watcher_.knowledge = &watcherKnowledge_;
    }

    ScopedAssertThrow assertThrow_;
    // The definition and the clock are declared before the owner and so outlive it, which matters
    // because the owner reaches both by pointer or by name.
    CharacterDefinition definition_{};
    // GameTime holds whole seconds from bit 32 upwards, so GameTime{1} << 32 is one second and the
    // clock starts at 100,000 s. Adding or taking away a plain 1 moves it by the smallest step
    // there is, which the tests use to probe both sides of a limit.
    EntityClock clock_{0, GameTime{100000} << 32, 0};
    TargetingOwner owner_;
    Watcher watcher_;
    PrimaryKnowledge* knowledge_ = nullptr;
    AboutEntry entry_;
    PrimaryKnowledge watcherKnowledge_;
    AboutEntry watcherEntry_;
};

TEST_F(Module55Test, WatchersCountInsideTheStrictRadiusOrThroughTheirPathBetweenOneAndTwoRadii) {
    // The point and the watchers stand 2 above the ground; the watchers between the radii
    // stand off the line and face along x, so their path is asked in their own frame.
    const Vec4 point{0.0f, 2.0f, 1.0f, 1.0f};
    // A quarter turn about y, with sine and cosine of 45 degrees as its parts: it takes the z
    // axis, the unrotated forward, onto x.
    const Quat facingX{0.0f, 0.7071068f, 0.0f, 0.7071068f};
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
        {"between the radii, a path of no length", 7.0f, true, 0.0f, true},
        {"between the radii, a path exactly the radius", 7.0f, true, 5.0f, false},
        {"between the radii, long path", 7.0f, true, 6.0f, false},
        {"between the radii, unreachable", 7.0f, true, kNoNavDistance, false},
        {"between the radii, no agent", 7.0f, false, 4.0f, false},
        {"exactly twice the radius", 10.0f, true, 1.0f, false},
        {"beyond twice the radius", 10.5f, true, 1.0f, false},
    };
    // With a near radius of 5, a watcher counts below 5 whatever its path. Above 5 and below 10 it
    // needs an agent and a path length from 0 up to but not including 5. At 10 and beyond, not
    // even a path of 1 helps.
    for (const auto& c : cases) {
        // Only rows strictly between the radii are moved off the line, by 0.5 in z: at x 7 the
        // distance becomes about 7.02, still between 5 and 10. The other rows share the point's y
        // and z, so 5.0 and 10.0 are exact distances and really test the strict limits.
        const bool between = c.watcherX > 5.0f && c.watcherX < 10.0f;
        watcher_.transform.position = Vec4{c.watcherX, 2.0f, between ? 1.5f : 1.0f, 1.0f};
        watcher_.transform.rotation = between ? facingX : Quat{};
        watcher_.navAgent.index = c.hasAgent ? 0 : NavAgentRecord::kUnbound;
        watcher_.travel = c.travel;
        watcher_.pathEnd = point;
        EXPECT_EQ(Near(point), c.near) << c.what;
    }
    watcher_.transform.rotation = Quat{};
    watcher_.transform.position = At(4.0f);
    watcher_.navAgent.index = NavAgentRecord::kUnbound;
    // The watcher is 4 away: inside 5 * 1, but outside 5 * 0.5 = 2.5. It has no agent here, so the
    // path rule cannot bring it in for the smaller radius.
    EXPECT_TRUE(Near(At(0.0f), 1.0f));
    EXPECT_FALSE(Near(At(0.0f), 0.5f)) << "the factor scales the radius";
    entry_.valid = false;
    EXPECT_FALSE(Near(At(0.0f))) << "an entry that fails its validity test is passed over";
    entry_.valid = true;
    // This watcher and the next stand 1 away, well inside the radius, so nothing but the
    // overridden answer can keep them from counting. Both are locals, and entry_.subject is set
    // back to watcher_ before they go out of scope.
    OutOfPlayWatcher other;
    other.transform.position = At(1.0f);
    entry_.subject = &other;
    EXPECT_FALSE(Near(At(0.0f))) << "a watcher out of play is passed over";
    InactiveWatcher inactive;
    inactive.transform.position = At(1.0f);
    entry_.subject = &inactive;
    EXPECT_FALSE(Near(At(0.0f))) << "an inactive watcher is passed over";
    Character plain;
    entry_.subject = &plain;
    EXPECT_FALSE(Near(At(0.0f))) << "only variant-E characters watch";
    entry_.subject = &watcher_;
    owner_.knowledge = nullptr;
    EXPECT_FALSE(Character::AnyTrackedCharacterNearPoint(&owner_, At(0.0f), 1.0f))
        << "no knowledge, no watcher";
    owner_.knowledge = knowledge_;
}

TEST_F(Module55Test, AFarWatcherCountsByWhatItKnows) {
    // At 15 the watcher is beyond twice the near radius, 10, so neither distance rule counts it
    // and its own primary record has to decide.
    watcher_.transform.position = At(15.0f);
    EXPECT_FALSE(Near(At(0.0f))) << "a watcher without a record is skipped after the distance tests";

    // The stored position is 100 away so that the spot test cannot pass. What remains is the rule
    // for a watcher alerted about the owner, which needs a distance strictly below 20: 15 passes,
    // 20 and 25 do not.
    WatcherKnows(&owner_, true, At(100.0f));
    EXPECT_TRUE(Near(At(0.0f))) << "alerted about the owner, within the tracking radius";
    watcher_.transform.position = At(20.0f);
    EXPECT_FALSE(Near(At(0.0f))) << "exactly at the tracking radius";
    watcher_.transform.position = At(25.0f);
    EXPECT_FALSE(Near(At(0.0f))) << "beyond the tracking radius";

    Character someoneElse;
    // The watcher still stands at 25, beyond the tracking radius. The spot test does not depend on
    // where the watcher is: 2 lies within the spot radius of 3, while 3.5 and exactly 3 do not.
    WatcherKnows(&someoneElse, true, At(2.0f));
    EXPECT_TRUE(Near(At(0.0f))) << "its record's stored position lies within the spot radius of the point";
    WatcherKnows(&someoneElse, true, At(3.5f));
    EXPECT_FALSE(Near(At(0.0f)));
    WatcherKnows(&someoneElse, true, At(3.0f));
    EXPECT_FALSE(Near(At(0.0f))) << "exactly at the spot radius";
    WatcherKnows(&owner_, false, At(1.0f));
    EXPECT_TRUE(Near(At(0.0f))) << "not alerted about the owner: the spot test decides";
}

TEST_F(Module55Test, UnderTheFollowRuleOnlyAFarWatchersRecordOfTheOwnerCounts) {
    Character player;
    SetPlayerCharacter(&player);
    AboutEntry aboutPlayer;
    aboutPlayer.subject = &player;
    knowledge_->primary = &aboutPlayer;
    // The follow rule needs three things together: the global mode, the watch rule, and a primary
    // subject that is the player or tracks the owner. The last two are set once here, so each row
    // can switch the rule on and off with the flag alone.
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
    // The rows are opposites. Following, a calm record of the owner is enough and a spot near the
    // point is not; otherwise the calm record fails, being neither alerted nor within 3 of the
    // point, and the spot 1 away counts.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        WatcherKnows(k.subject, k.alerted, k.stored);
        GlobalModeFlag = 1;
        EXPECT_EQ(Near(At(0.0f)), k.nearFollowing);
        GlobalModeFlag = 0;
        EXPECT_EQ(Near(At(0.0f)), k.nearOtherwise);
    }
    // The record is a local, so the owner's knowledge must let go of it before the test returns.
    // The settings and the player are shared with other tests and are put back as well.
    knowledge_->primary = nullptr;
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    SetPlayerCharacter(nullptr);
}

// In the global mode the owner's primary subject decides: a player or a character that
// watches the owner puts the far watchers under the follow rule when the watch rule is on.
TEST_F(Module55Test, TheFollowRuleNeedsTheWatchRuleAndAPlayerOrWatchingSubject) {
    Character player;
    SetPlayerCharacter(&player);
    TrackingCharacter watchingOwner;
    watchingOwner.tracked = &owner_;
    TrackingCharacter watchingElse;
    watchingElse.tracked = &player;
    AboutEntry aboutSubject;
    watcher_.transform.position = At(15.0f);
    WatcherKnows(&owner_, false, At(100.0f));  // counts only under the follow rule
    GlobalModeFlag = 1;
    const struct {
        const char* what;
        bool hasRecord;
        WorldEntity* subject;
        uint8_t watchRule;
        bool follows;
    } cases[] = {
        {"the player", true, &player, 1, true},
        {"the player without the watch rule", true, &player, 0, false},
        {"a character watching the owner", true, &watchingOwner, 1, true},
        {"a character watching another", true, &watchingElse, 1, false},
        {"a record without a subject", true, nullptr, 1, false},
        {"no primary record", false, nullptr, 1, false},
    };
    // The watcher at 15 holds a calm record of the owner, stored 100 away, so no other rule can
    // count it and the query's answer equals whether the follow rule applied.
    for (const auto& k : cases) {
        aboutSubject.subject = k.subject;
        knowledge_->primary = k.hasRecord ? &aboutSubject : nullptr;
        GetSharedSettingsRecord()->watchRule = k.watchRule;
        EXPECT_EQ(Near(At(0.0f)), k.follows) << k.what;
    }
    aboutSubject.subject = &player;
    knowledge_->primary = &aboutSubject;
    GetSharedSettingsRecord()->watchRule = 1;
    watcher_.transform.position = At(20.0f);
    EXPECT_FALSE(Near(At(0.0f))) << "following, exactly at the tracking radius";
    knowledge_->primary = nullptr;
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    SetPlayerCharacter(nullptr);
}

TEST_F(Module55Test, TheModeGateAppliesOnlyInTheGlobalMode) {
    // The character starts out not idle, yet it passes while the global mode is off: the gate
    // looks at idleness only when the flag is set.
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
    // The fixture places no point, yet the module may start: activation asks for a known watcher,
    // and the missing point shows up only when the first state searches.
    ASSERT_TRUE(module.CanActivate(&owner_, &value));
    EXPECT_EQ(knowledge_->Lock.SharedDepthOfThisThread(), 0) << "the activation walk lets the lock go";

    module.Activate(&owner_, 0, 0);
    EXPECT_EQ(owner_.navAgentMode, 8);
    // Activation is followed by a Sync throughout these tests, so that the module's first state is
    // current before it is ticked or looked at.
    StateRunner::Sync(&module.runner);
    EXPECT_FALSE(StateRunner::TickCurrent(&module.runner)) << "no point of kind 60 exists";
    EXPECT_EQ(module.lastFailureStamp, clock_.now);
    EXPECT_FALSE(module.Update(&owner_));
    module.End(&owner_);
    EXPECT_EQ(owner_.navAgentMode, Character::kDefaultNavAgentMode);

    // The block ends inclusively: one smallest step before failure time plus kFailureBlock the
    // module is still refused, and exactly at that time it may start again.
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
    // The owner stands at 0 and the point at -30, so this watcher is near the owner but 31 away
    // from the point.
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
    // The type is asserted before the casts below, because a static_cast checks nothing itself.
    ASSERT_TRUE(TaskNode::IsOfType(watching, Task12C1::StaticType()));
    EXPECT_EQ(static_cast<const Task12C1*>(watching)->params.enabled, 0) << "the watch uses no item";
    EXPECT_EQ(static_cast<const Task12C1*>(watching)->params.allowPause, 0);
    // The outer radius is 5 * 2 = 10 around the owner, so a watcher at 25 leaves nobody to watch
    // and the state ends.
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
        // Completing the task by hand stands for the arrival; the owner's transform does not
        // change. The tick after it sees the finished move and picks the next state.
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
        // The rows share one owner, so each must leave it clean: the state is left, the task
        // cancelled and the claimed point replaced by an empty record. Otherwise the next row
        // would start with point 1 still claimed by this one.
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

namespace {

// From an owner that may start (a watcher 1 off, both known), each row changes one thing. The
// react radius is a factor of the near radius (5): 3 takes the watcher in, 0.1 does not.
TEST_F(Module55Test, ActivationWantsAFreeOwnerThatKnowsALiveWatcherAndAWatcherNearAReadyPlayer) {
    Character player;
    SetPlayerCharacter(&player);
    AboutEntry aboutPlayer;
    aboutPlayer.subject = &player;
    HeldItemDefinition plainItem{};
    HeldItem held{};
    held.definition = &plainItem;
    Character plain;
    definition_.reactNearRadius = 3.0f;
    watcher_.transform.position = At(1.0f);
    const struct {
        const char* what;
        // Plain function pointers cannot carry captures, so whatever a row may change is passed
        // in. The lambdas reach the fixture through a Module55Test pointer, which compiles because
        // its members are public; protected ones are not accessible through a base pointer from
        // the derived test class.
        void (*change)(Module55Test*, AboutEntry*, HeldItem*, Character*);
        bool starts;
    } cases[] = {
        {"nothing changed", [](Module55Test*, AboutEntry*, HeldItem*, Character*) {}, true},
        {"an item not of kind 20 in hand",
         [](Module55Test* t, AboutEntry*, HeldItem* item, Character*) { t->owner_.held = item; }, false},
        {"busy in the global mode",
         [](Module55Test* t, AboutEntry*, HeldItem*, Character*) {
             GlobalModeFlag = 1;
             t->owner_.idleForMode = false;
         },
         false},
        {"idle in the global mode",
         [](Module55Test*, AboutEntry*, HeldItem*, Character*) { GlobalModeFlag = 1; }, true},
        {"a ready player record and the watcher within the react radius",
         [](Module55Test* t, AboutEntry* record, HeldItem*, Character*) {
             t->knowledge_->primary = record;
             record->value = 0.4f;
             record->reacts = true;
         },
         true},
        {"a ready player record and no watcher within the react radius",
         [](Module55Test* t, AboutEntry* record, HeldItem*, Character*) {
             t->knowledge_->primary = record;
             record->value = 0.4f;
             record->reacts = true;
             t->definition_.reactNearRadius = 0.1f;
         },
         false},
        {"a player record at the reaction threshold",
         [](Module55Test* t, AboutEntry* record, HeldItem*, Character*) {
             t->knowledge_->primary = record;
             record->value = 0.5f;
             record->reacts = true;
             t->definition_.reactNearRadius = 0.1f;
         },
         true},
        {"a player record that does not react",
         [](Module55Test* t, AboutEntry* record, HeldItem*, Character*) {
             t->knowledge_->primary = record;
             record->value = 0.4f;
             t->definition_.reactNearRadius = 0.1f;
         },
         true},
        {"no knowledge",
         [](Module55Test* t, AboutEntry*, HeldItem*, Character*) { t->owner_.knowledge = nullptr; }, false},
        {"knows no variant-E character",
         [](Module55Test* t, AboutEntry*, HeldItem*, Character* other) { t->entry_.subject = other; }, false},
    };
    for (const auto& k : cases) {
        BehaviourModule55 module;
        BehaviourModule::Init(&module, &owner_, 55);
        aboutPlayer.value = 1.0f;
        aboutPlayer.reacts = false;
        k.change(this, &aboutPlayer, &held, &plain);
        // Starting at 1 shows that CanActivate writes the value itself, on a refusal as well as on
        // a success.
        uint64_t value = 1;
        EXPECT_EQ(module.WantsActivation(&owner_), k.starts) << k.what;
        EXPECT_EQ(module.CanActivate(&owner_, &value), k.starts) << k.what;
        EXPECT_EQ(value, 0u);
        // Undoes whatever the row changed, except the player record's value and reacts, which are
        // reset at the top of the loop. A new row that touches another field needs its undo here,
        // or the rows after it test something else.
        GlobalModeFlag = 0;
        owner_.idleForMode = true;
        owner_.held = nullptr;
        owner_.knowledge = knowledge_;
        knowledge_->primary = nullptr;
        entry_.subject = &watcher_;
        definition_.reactNearRadius = 3.0f;
        StateRunner::Destroy(&module.runner);
    }
    SetPlayerCharacter(nullptr);
}

// While it runs the module sets the mode code by the action rules, and it gives way once
// asked to; its end leaves the character with no task, no applied controller and the
// default navigation mode.
TEST_F(Module55Test, TheRunningModuleSetsTheModeCodeUntilAskedToGiveWayAndItsEndLetsGo) {
    EngineObject object{};
    PlacePointOn(&object);
    watcher_.transform.position = At(1.0f);
    const struct {
        uint8_t rulesPass;
        int32_t code;
    } cases[] = {{1, 3}, {0, 2}};
    for (const auto& k : cases) {
        definition_.flagBytes[3] = k.rulesPass;
        BehaviourModule55 module;
        BehaviourModule::Init(&module, &owner_, 55);
        module.Activate(&owner_, 0, 0);
        StateRunner::Sync(&module.runner);
        // A code that neither rule produces, so the checks can tell a fresh write from a leftover.
        // It is set again before the second Update, which has to return false without touching it.
        owner_.modeCode = -7;
        EXPECT_TRUE(module.Update(&owner_)) << "walking to its point";
        EXPECT_EQ(owner_.modeCode, k.code);

        // After this call Update reports false, but the module's task stays until End is called;
        // that is where the controller is cleared.
        module.OnSwitchRequest(&owner_, "other", BehaviourModule55::kName);
        owner_.modeCode = -7;
        EXPECT_FALSE(module.Update(&owner_)) << "asked to give way";
        EXPECT_EQ(owner_.modeCode, -7);

        // Raised by hand, so that finding it cleared after End proves that End did it.
        ControllerSlots::SetApplyFlag(owner_.controllerSlots, true);
        module.End(&owner_);
        EXPECT_EQ(module.stopRequested, 0);
        EXPECT_EQ(TaskControllerBase::GetCurrentState(owner_.taskController), nullptr);
        EXPECT_FALSE(ControllerSlots::GetApplyFlag(owner_.controllerSlots));
        EXPECT_EQ(owner_.navAgentMode, Character::kDefaultNavAgentMode);
        StateRunner::Destroy(&module.runner);
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(&owner_, empty, 0);
    }
    definition_.flagBytes[3] = 0;
    ObjectId::Forget(&object);
}

}  // namespace

namespace {

// A tracked variant E with a group: the group's team-6 members decide, unless one holds an
// entry of the owner's kind; then the action rules do.
TEST_F(Module55Test, ATrackedGroupSetsTheModeCodeUnlessItsMembersKnowTheKind) {
    constexpr uint8_t kKind = 5;
    ActorCoordinator coordinator;
    CharacterVariantE lead;
    // The lead refers to its group by an index into the registry, not by pointer. Add can fail
    // with a negative index, so the index is checked before anything relies on it.
    lead.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(lead.coordinatorIndex, 0);
    Character member;
    member.team = 6;
    PrimaryKnowledge memberKnowledge;
    member.knowledge = &memberKnowledge;
    AboutEntry known;
    // The entry's kind has to equal the owner's entryKindByte, set to the same 5 below; a match is
    // what makes a member count as knowing.
    known.Kind = kKind;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, member.GetHandle()));
    owner_.fallback = &lead;
    owner_.entryKindByte = kKind;
    BehaviourModule55 module;
    BehaviourModule::Init(&module, &owner_, 55);
    const struct {
        const char* what;
        bool memberKnows;
        uint8_t rulesPass;
        int32_t code;
    } cases[] = {
        {"no member knows, the rules fail", false, 0, 3},
        {"a member knows, the rules pass", true, 1, 3},
        {"a member knows, the rules fail", true, 0, 2},
    };
    // In the first row the rules fail, so the code 3 can come only from the group. Once a member
    // holds the matching entry, the code follows the rules: 3 when they pass, 2 when they fail.
    // The entry is linked for its own row alone, so each row states its own case.
    for (const auto& k : cases) {
        if (k.memberKnows) memberKnowledge.AppendEntry(&known);
        definition_.flagBytes[3] = k.rulesPass;
        owner_.modeCode = -7;
        module.UpdateModeCode(&owner_);
        EXPECT_EQ(owner_.modeCode, k.code) << k.what;
        if (k.memberKnows) memberKnowledge.UnlinkEntry(&known);
    }
    definition_.flagBytes[3] = 0;
    // The lead, the member's knowledge and the coordinator are all locals. The pointers to them
    // and the registry's entry are dropped here, before they are destroyed.
    owner_.fallback = nullptr;
    member.knowledge = nullptr;
    StateRunner::Destroy(&module.runner);
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// The point of the fixture lies at x -30; the tests walk the module to it and on.
class Module55PointTest : public Module55Test {
public:
    // The base set-up has to run first: placing a point relies on the kind it files and on the
    // clock it gives the owner.
    void SetUp() override {
        Module55Test::SetUp();
        PlacePointOn(&object_);
        watcher_.transform.position = At(1.0f);
        BehaviourModule::Init(&module_, &owner_, 55);
    }
    void TearDown() override {
        // The runner goes first, while the owner, the point and the object it works with still
        // exist. The base tear-down comes last, since it resets the tables that these steps use.
        StateRunner::Destroy(&module_.runner);
        TaskControllerBase::CancelCurrent(owner_.taskController);
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(&owner_, empty, 0);
        owner_.registryEntry = nullptr;
        owner_.target = nullptr;
        knowledge_->primary = nullptr;
        ObjectId::Forget(&object_);
        Module55Test::TearDown();
    }
    void Start() {
        // Tests move the clock between starts, and a state that finds an outdated list waits
        // instead of walking. The refresh makes the walk begin on the Sync below.
        RefreshInteractionList(&owner_, BehaviourModule55::kPointKind);
        module_.Activate(&owner_, 0, 0);
        StateRunner::Sync(&module_.runner);
    }
    bool Tick() { return StateRunner::TickCurrent(&module_.runner); }
    const TaskNode* CurrentTask() const { return TaskControllerBase::GetCurrentState(owner_.taskController); }
    // A finished move does not count as walking, even while it is still the controller's current
    // task.
    bool Walking() const {
        const TaskNode* task = CurrentTask();
        return task != nullptr && TaskNode::IsOfType(task, Task69B1::StaticType()) &&
               TaskNode::GetStatus(task) == kTaskRunning;
    }
    // Moves the clock on and brings the character's list of points up to date.
    void Wait(GameTime span) {
        clock_.now += span;
        RefreshInteractionList(&owner_, BehaviourModule55::kPointKind);
    }
    // The point is placed again under the same number, at the same place and on the same object,
    // so nothing but its direction changes.
    void TurnPoint(const Quat& rotation) {
        InteractionPoints::PlaceOnObject(1, Transform{At(-30.0f), rotation}, BehaviourModule55::kPointKind,
                                         object_.id);
    }
    // The point is given up (a watcher stands at it) and taken again at once.
    void GiveUpAndRetake() {
        // Needs a module that is already walking. After the 600 s wait a watcher at -29, 1 away
        // from the point, makes the first tick give the point up; with the watcher back at 1, 31
        // away, the second tick claims it again. A failed ASSERT in here leaves the helper, not
        // the test that called it.
        Wait(BehaviourModule55::kPointGiveUpAfter);
        watcher_.transform.position = At(-29.0f);
        ASSERT_TRUE(Tick());
        watcher_.transform.position = At(1.0f);
        ASSERT_TRUE(Tick());
        ASSERT_TRUE(Walking()) << "the point is walked to again";
    }
    // The move arrives; with a usable target the character reacts there.
    void ArriveAtTarget() {
        // The target is zero-initialised, so it is not done and the arrival leads to the reaction.
        // The tick asks for the switch and the Sync enters the state, which is when the facing and
        // the task are set.
        owner_.target = &target_;
        TaskNode* move = Character::GetCurrentMoveToTask(&owner_);
        ASSERT_NE(move, nullptr);
        TaskNode::Complete(move);
        ASSERT_TRUE(Tick());
        StateRunner::Sync(&module_.runner);
        ASSERT_EQ(module_.runner.current->descriptor, &BehaviourModule55::kReactState);
    }

    EngineObject object_{};
    EngineObject target_{};
    BehaviourModule55 module_;
    EventPost post_{};
};

TEST_F(Module55PointTest, TheWalkToThePointCarriesItsObjectItsPlaceAndTheModulesRequest) {
    // A turn of 60 degrees about y: the parts are the sine and cosine of 30 degrees. With x and z
    // at zero, comparing y and w is enough.
    const Quat turned{0.0f, 0.5f, 0.0f, 0.8660254f};
    for (const bool onObject : {true, false}) {
        SCOPED_TRACE(onObject);
        // An id of 0 places the point on no object. The walk must then carry ObjectId::kNone as
        // its destination object, while place and direction stay the same.
        InteractionPoints::PlaceOnObject(1, Transform{At(-30.0f), turned}, BehaviourModule55::kPointKind,
                                         onObject ? object_.id : 0);
        RefreshInteractionList(&owner_, BehaviourModule55::kPointKind);
        Start();
        ASSERT_TRUE(Walking());
        EXPECT_EQ(CurrentTask()->mode, 2);
        const MoveToTaskParams& move = static_cast<const Task69B1*>(CurrentTask())->params;
        EXPECT_EQ(move.destinationObject, onObject ? object_.id : ObjectId::kNone);
        EXPECT_EQ(LocationRef::GetPosition(move.destination), At(-30.0f));
        EXPECT_NEAR(move.destinationRotation.y, turned.y, 1e-6f)
            << "the walk ends facing the way the point does";
        EXPECT_NEAR(move.destinationRotation.w, turned.w, 1e-6f);
        EXPECT_EQ(move.controllerRequest.hasParams, 0);
        EXPECT_EQ(move.controllerRequest.type, BehaviourModule55::kMoveControllerType);
        EXPECT_EQ(move.settings.moveMode, 1);
        EXPECT_EQ(move.limitA, BehaviourModule55::kControllerDuration);
        EXPECT_EQ(move.limitB, BehaviourModule55::kControllerDuration);
        EXPECT_EQ(Character::GetInteractionRecord(&owner_)->pointId, 1);
        EXPECT_EQ(Character::InteractionFlags(&owner_) & Character::kPointHeld, 0) << "claimed, not held";
        StateRunner::Destroy(&module_.runner);
        BehaviourModule::Init(&module_, &owner_, 55);
    }
}

TEST_F(Module55PointTest, AnOutdatedListOfPointsIsWaitedForNotTakenForAFailedSearch) {
    // Start is not used here, because it would refresh the list and hide the case under test.
    clock_.now += GameTime{9} << 32;  // the list is older than a search takes
    module_.Activate(&owner_, 0, 0);
    StateRunner::Sync(&module_.runner);
    EXPECT_EQ(CurrentTask(), nullptr);
    EXPECT_TRUE(Tick()) << "the state waits for a fresh list";
    // With no failure stamped the module is not blocked, so the same activation can go on to walk
    // as soon as the list is refreshed.
    EXPECT_EQ(module_.lastFailureStamp, kNeverTime);
    RefreshInteractionList(&owner_, BehaviourModule55::kPointKind);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(Walking());
}

// With its walk gone, a point that is still sound sends the character to watch; one found
// compromised 600 s or more after the walk began is given up and sought again.
TEST_F(Module55PointTest, ACompromisedPointIsGivenUpOnlyFrom600SecondsOnAndSoughtAgain) {
    const struct {
        const char* what;
        GameTime after;
        bool coordinator;
        bool watcherAtPoint;
        bool pointLost;
        bool givenUp;
    } cases[] = {
        {"a sound point", BehaviourModule55::kPointGiveUpAfter, true, false, false, false},
        {"a watcher at the point", BehaviourModule55::kPointGiveUpAfter, true, true, false, true},
        {"a watcher at the point 599 s on", GameTime{599} << 32, true, true, false, false},
        {"the point lost", BehaviourModule55::kPointGiveUpAfter, true, false, true, true},
        {"its use refused without a coordinator", BehaviourModule55::kPointGiveUpAfter, false, false, false,
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        owner_.registryEntry = k.coordinator ? &post_ : nullptr;
        // Each row claims the point, loses its walk, lets time pass and then spoils one thing.
        // Given up means that the module stays in its point state with no switch pending, and the
        // next tick claims the point anew. In the other rows, including the spoiled point at 599
        // s, the tick asks for the watch state.
        Start();
        TaskControllerBase::CancelCurrent(owner_.taskController);
        Wait(k.after);
        if (k.watcherAtPoint) watcher_.transform.position = At(-29.0f);
        if (k.pointLost) {
            InteractionRecord empty;
            InteractionRecord::Init(&empty);
            Character::SetInteractionRecord(&owner_, empty, 0);
        }
        EXPECT_TRUE(Tick());
        EXPECT_EQ(module_.runner.GetPendingSwitch(), k.givenUp ? nullptr : &BehaviourModule55::kWatchState);
        if (k.givenUp) {
            watcher_.transform.position = At(1.0f);
            EXPECT_TRUE(Tick());
            EXPECT_TRUE(Walking()) << "sought again";
            EXPECT_EQ(Character::GetInteractionRecord(&owner_)->pointId, 1);
        }
        StateRunner::Destroy(&module_.runner);
        BehaviourModule::Init(&module_, &owner_, 55);
        TaskControllerBase::CancelCurrent(owner_.taskController);
        watcher_.transform.position = At(1.0f);
    }
}

// Taken again, the point is compared with the direction it had when it was taken: turned by
// 60 degrees or more it sends the character to watch; while the character aligns the
// direction follows the point instead.
TEST_F(Module55PointTest, ARetakenPointThatTurnedFarSendsTheCharacterToWatch) {
    // The parts are the sine and cosine of 22.5 degrees, half the turn. The forwards then meet at
    // a cosine of about 0.71, above the 0.5 at which the turn of 60 degrees sends the character to
    // watch.
    const Quat turned45{0.0f, 0.38268343f, 0.0f, 0.9238795f};
    const Quat turned60{0.0f, 0.5f, 0.0f, 0.8660254f};  // its forward meets the old one at 0.5
    const struct {
        const char* what;
        Quat rotation;
        bool aligning;
        bool watches;
    } cases[] = {
        {"unturned", Quat{}, false, false},
        {"turned by 45 degrees", turned45, false, false},
        {"turned by 60 degrees", turned60, false, true},
        {"turned by 60 degrees while aligning", turned60, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // With a coordinator present, use of the point is not refused for lack of one, so the
        // direction alone decides the row.
        owner_.registryEntry = &post_;
        // The row before may have left the point turned, and the direction remembered when it is
        // taken is the reference, so it is set back before the walk starts.
        TurnPoint(Quat{});
        Start();
        GiveUpAndRetake();
        TurnPoint(k.rotation);
        if (k.aligning) Character::RequestFaceDirection(&owner_, Vec4{0, 0, 1, 0}, GameTime{2} << 32);
        EXPECT_TRUE(Tick());
        EXPECT_EQ(module_.runner.GetPendingSwitch(), k.watches ? &BehaviourModule55::kWatchState : nullptr);
        if (!k.watches && !k.aligning) {
            TurnPoint(turned60);
            EXPECT_TRUE(Tick());
            EXPECT_FALSE(module_.runner.HasPendingSwitch()) << "compared once, after the point was taken";
        }
        if (k.aligning) {
            // The request to face lasts 2 s, so 3 s later the character no longer aligns and the
            // comparison is made. The remembered direction had followed the point to 60 degrees,
            // so the difference is nil and no switch is asked for.
            clock_.now += GameTime{3} << 32;
            EXPECT_TRUE(Tick());
            EXPECT_FALSE(module_.runner.HasPendingSwitch()) << "compared with the direction it followed";
        }
        StateRunner::Destroy(&module_.runner);
        BehaviourModule::Init(&module_, &owner_, 55);
        owner_.faceRequest = Character::FaceRequest{};
    }
}

TEST_F(Module55PointTest, APointThatTurnsUnderAWalkThatWasNeverGivenUpIsKept) {
    Start();
    // Half a turn about y, far beyond the 60 degrees that matter after a retake. It is ignored
    // here, because the comparison is made only for a point that was given up and taken again.
    TurnPoint(Quat{0.0f, 1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Tick());
    EXPECT_FALSE(module_.runner.HasPendingSwitch());
    EXPECT_TRUE(Walking());
}

TEST_F(Module55PointTest, TheWatchGoesBackToThePointStateOnceAWatcherIsWithinTheInnerRadius) {
    Start();
    TaskControllerBase::CancelCurrent(owner_.taskController);
    EXPECT_TRUE(Tick());
    StateRunner::Sync(&module_.runner);
    ASSERT_EQ(module_.runner.current->descriptor, &BehaviourModule55::kWatchState);
    const struct {
        float watcherX;
        bool stays;
        const StateDescriptor* next;
    } cases[] = {
        {4.0f, true, &BehaviourModule55::kPointState},  // within the near radius times the inner factor 1
        {7.0f, true, nullptr},                          // within it times the outer factor 2
        {12.0f, false, nullptr},
    };
    for (const auto& k : cases) {
        watcher_.transform.position = At(k.watcherX);
        EXPECT_EQ(Tick(), k.stays) << k.watcherX;
        EXPECT_EQ(module_.runner.GetPendingSwitch(), k.next) << k.watcherX;
        // The first row leaves a switch to the point state pending. It is dropped without a Sync,
        // so the watch state stays current and the second row can expect no switch.
        module_.runner.ClearPendingSwitch();
    }
}

// Arrived, the character turns to what its primary record places, or about when the record
// places nothing; the reaction lasts 3 s plus up to 4 s drawn.
TEST_F(Module55PointTest, AReactionFacesWhatTheOwnerKnowsOrTurnsAboutAndLastsItsDrawnTime) {
    // The character arrives at (-30, 1, 2).
    const Vec4 at{-30.0f, 1.0f, 2.0f, 1.0f};
    AboutEntry known;
    const struct {
        const char* what;
        bool hasRecord;
        bool placed;
        Vec4 stored;
        Vec4 facing;
    } cases[] = {
        {"a record with a place", true, true, Vec4{-28.0f, 2.0f, 4.0f, 1.0f},
         Vec4{2.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f, 0.0f}},
        {"a record placing it where the character stands", true, true, at, Vec4{}},
        {"a record without a place", true, false, Vec4{}, Vec4{0.0f, 0.0f, -1.0f, 0.0f}},
        {"no record", false, true, Vec4{}, Vec4{0.0f, 0.0f, -1.0f, 0.0f}},
    };
    // In the first row the record lies (2, 1, 2) from the character, a vector of length 3, which
    // gives the facing (2/3, 1/3, 2/3). A record at the character's own place gives a zero
    // direction rather than a division by zero. Without a known place the character turns to -z,
    // away from its unrotated forward.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        known.hasPosition = k.placed;
        known.stored = k.stored;
        knowledge_->primary = k.hasRecord ? &known : nullptr;
        Start();
        // Completing the move does not carry the owner to the point, so it is put down by hand,
        // after the start and before the arrival that reads its position.
        owner_.transform.position = at;
        // The same seed is set twice: first to work out the duration in advance, then to let the
        // module draw the same number. A draw of 0.5 gives 0.5 * 4 + 3 = 5 s. This holds as long
        // as the reaction's duration is the first number drawn during the arrival.
        SeedRandom(55);
        const GameTime duration = SecondsToTime(RandomFloat01() * BehaviourModule55::kReactSpreadSeconds +
                                                BehaviourModule55::kReactBaseSeconds);
        SeedRandom(55);
        ArriveAtTarget();
        const GameTime arrived = clock_.now;
        // The face point is the position plus the facing, so a zero facing leaves it at the
        // character itself.
        const Vec4 face = owner_.facePoint;
        EXPECT_NEAR(face.x, at.x + k.facing.x, 1e-5f);
        EXPECT_NEAR(face.y, at.y + k.facing.y, 1e-5f);
        EXPECT_NEAR(face.z, at.z + k.facing.z, 1e-5f);
        EXPECT_EQ(owner_.faceRequest.kind, Character::FaceRequest::kDirection);
        EXPECT_NEAR(owner_.faceRequest.direction.x, k.facing.x, 1e-5f);
        EXPECT_NEAR(owner_.faceRequest.direction.y, k.facing.y, 1e-5f);
        EXPECT_NEAR(owner_.faceRequest.direction.z, k.facing.z, 1e-5f);
        EXPECT_EQ(owner_.faceRequest.until, arrived + BehaviourModule55::kFacingDuration);
        const TaskNode* reaction = CurrentTask();
        ASSERT_NE(reaction, nullptr);
        ASSERT_EQ(reaction->descriptor, Task718D::StaticType());
        EXPECT_EQ(reaction->mode, 2);
        // Both bits of the mask have to be set; the other flags are left open.
        EXPECT_EQ(static_cast<const Task718D*>(reaction)->params.action.flags & 0x09, 0x09);
        EXPECT_EQ(static_cast<const Task718D*>(reaction)->params.action.request.hasParams, 0);

        // The end is inclusive: one smallest step before the drawn time the state stays, and
        // exactly at that time it asks for the point state.
        clock_.now = arrived + duration - 1;
        EXPECT_TRUE(Tick());
        EXPECT_FALSE(module_.runner.HasPendingSwitch()) << "still reacting";
        clock_.now = arrived + duration;
        EXPECT_TRUE(Tick());
        EXPECT_EQ(module_.runner.GetPendingSwitch(), &BehaviourModule55::kPointState);
        StateRunner::Destroy(&module_.runner);
        BehaviourModule::Init(&module_, &owner_, 55);
        owner_.transform.position = At(0.0f);
        TaskControllerBase::CancelCurrent(owner_.taskController);
        InteractionRecord empty;
        InteractionRecord::Init(&empty);
        Character::SetInteractionRecord(&owner_, empty, 0);
    }
}

// The reaction is the module at work: its keep-running test holds through the whole state.
TEST_F(Module55PointTest, TheModuleRunsOnWhileItReacts) {
    Start();
    ArriveAtTarget();
    EXPECT_TRUE(module_.Update(&owner_));
    // One second is below the shortest reaction of 3 s, so the state cannot have run out whatever
    // time was drawn.
    clock_.now += GameTime{1} << 32;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_.Update(&owner_)) << "still reacting a second later";
}

// A module destroyed in the middle of a reaction takes its runner out of the scheduler, so
// no later pass ticks a state whose module is gone.
TEST_F(Module55PointTest, AModuleDestroyedWhileItReactsLeavesTheScheduler) {
    // On the heap, so that the test picks the moment of destruction. The fixture's own module_ is
    // not activated in this test.
    auto* module = new BehaviourModule55;
    ASSERT_TRUE(BehaviourModule::Init(module, &owner_, 55));
    owner_.target = &target_;
    module->Activate(&owner_, 0, 0);
    StateRunner::Sync(&module->runner);
    TaskNode::Complete(Character::GetCurrentMoveToTask(&owner_));
    ASSERT_TRUE(StateRunner::TickCurrent(&module->runner));
    StateRunner::Sync(&module->runner);
    ASSERT_EQ(module->runner.current->descriptor, &BehaviourModule55::kReactState);

    // Counted while the reaction is current, so that the difference after the delete is the
    // module's own runner and nothing else.
    const size_t registered = TickScheduler::Count();
    delete module;
    EXPECT_EQ(TickScheduler::Count(), registered - 1) << "the tasks' runners stay; the module's goes";
}

// A reaction that failed, or one with no task left, is run again; one still running is not.
TEST_F(Module55PointTest, AFailedOrLostReactionIsRunAgain) {
    Start();
    ArriveAtTarget();
    // Each run of the reaction sets the end of the facing to the current time plus
    // kFacingDuration, so this value shows whether the reaction was started again. The clock moves
    // by a second before each check, or a new run would give the same end. The 2 s in all stay
    // below the 3 s minimum, so the state does not run out meanwhile.
    const GameTime firstUntil = owner_.faceRequest.until;
    clock_.now += GameTime{1} << 32;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(owner_.faceRequest.until, firstUntil) << "the running reaction goes on";

    // Finish with 0 ends the task as failed, unlike the Complete used for arrivals. The const_cast
    // is needed because CurrentTask hands out a const pointer.
    TaskNode::Finish(const_cast<TaskNode*>(CurrentTask()), 0);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(owner_.faceRequest.until, clock_.now + BehaviourModule55::kFacingDuration);
    ASSERT_NE(CurrentTask(), nullptr);
    EXPECT_EQ(TaskNode::GetStatus(CurrentTask()), kTaskRunning);

    clock_.now += GameTime{1} << 32;
    // The second way to lose a reaction: no task is left at all, so the state has no status to
    // read and must start a new one.
    TaskControllerBase::CancelCurrent(owner_.taskController);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(owner_.faceRequest.until, clock_.now + BehaviourModule55::kFacingDuration);
    EXPECT_NE(CurrentTask(), nullptr);
}

}  // namespace
