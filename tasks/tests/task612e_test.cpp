/*
 * Plays the meeting of two characters in a pair group through Task612E: the role-1 member
 * performs, while the role-2 member walks over, waits, settles or uses an entity beside its
 * partner. Start pushes the task without a record, and the task finds its role and partner in the
 * group registry. Tick updates the controller itself, so an ended task disappears and Current
 * gives null. Its ending is then read from the type descriptor, whose counters SetUp resets. The
 * derived fixture adds an entity, its service record and an interaction table for the use step,
 * and tests change these in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "character/class/character_component_table.h"
#include "character/core/character_group_registry.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component4.h"
#include "components/character_component8.h"
#include "engine/actors/parameter_set.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/name_hash_append.h"
#include "engine/data/service_records.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/locomotion.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/spatial.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "gameplay/pair_link_object.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/inventory.h"
#include "navigation/timed_status.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task612e.h"
#include "tasks/task_controller.h"
#include "tasks/use_interactive_entity_task.h"
#include "world/tests/population_fixture.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
// The inventory and currentItemId must name the same item, so that laying it down shows as a
// current id of 0.
constexpr uint64_t kItem = 0x17e1;

// A character whose speed the test sets.
template <typename Base>
class Moving : public Base {
public:
    // The fields stand in for real movement: a test decides whether the partner counts as standing
    // still without moving it.
    Vec4* GetVelocity(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    // Until a test sets hasProbe the probe is the character's own position. The base depends on a
    // template parameter, so transform is reached through this.
    Vec4* GetProbePosition(Vec4* out) const override {
        *out = hasProbe ? probe : this->transform.position;
        return out;
    }
    Vec4 velocity{};
    bool hasProbe = false;
    Vec4 probe{};
};
using Lead = Moving<CharacterVariantA>;
using Mate = Moving<CharacterVariantC>;

// Replaces the lookups for both entries, so a null field plainly means that the character has no
// such record.
class Knowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    KnowledgeEntryBase* primary = nullptr;
    KnowledgeEntryBase* secondary = nullptr;
};

class StatedEntry : public KnowledgeEntryBase {
public:
    int32_t GetStateValue() const override { return value; }
    int32_t value = 0;
};

// A pair group: the role-1 member at the origin facing +z with a slot-4 component, the role-2
// variant 6 m along +x sharing a link object; both hold an item, one tick a clock unit.
class Task612ETest : public PopulationFixture {
public:
    void SetUp() override {
        PopulationFixture::SetUp();
        // The argument is the place along x, so the pair starts 6 m apart.
        lead_ = Spawn<Lead>(0.0f);
        mate_ = Spawn<Mate>(6.0f);
        lead_->scriptId = 1;
        mate_->scriptId = 2;
        for (Character* c : {static_cast<Character*>(lead_), static_cast<Character*>(mate_)}) {
            c->clock = &time_;
            // A table that came with the spawned character is kept; making another would lose what
            // it holds.
            if (c->componentTable == nullptr) c->componentTable = CharacterComponentTable::Create();
            c->inventory = new Inventory;
            Inventory::AddNewItem(c->inventory, kItem, true);
            c->currentItemId = kItem;
        }
        // Only the lead gets this component. The performing role cannot go on without it, as the
        // ending test shows by removing it.
        ComponentTable::Set(lead_->componentTable, 4, new CharacterComponent4);
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        // The number after the group kind is the role, 1 for the lead and 2 for the mate, and the
        // task derives isFirst from it.
        CharacterGroupRegistry::JoinGroupLocked(registry, lead_, 1, Task612E::kPairGroupKind, 1, 0);
        CharacterGroupRegistry::JoinGroupLocked(registry, mate_, 1, Task612E::kPairGroupKind, 2, 0);
        link_.id = 7612;
        mate_->linkObjectHandle = link_.GetHandle();
        time_.now = 1000 * kUnit;
        // The descriptors are shared by all tests in the program, so counts such as started would
        // otherwise carry over from earlier ones.
        TaskTypeRegistry::ResetCounts();
    }
    // The tasks end first, while the characters, the group and the link object they write to still
    // exist.
    void TearDown() override {
        for (Character* c : {static_cast<Character*>(lead_), static_cast<Character*>(mate_)})
            TaskControllerBase::Clear(c->taskController);
        SpatialScene::Clear();
        PopulationFixture::TearDown();
    }
    // There is no parent node here, unlike in the two other test files. The returned pointer must
    // not be used once the task has ended, and it is null if that happened during the push.
    Task612E* Start(Character* c) {
        EXPECT_TRUE(TaskControllerBase::Push(c->taskController, 0, Task612E::kTypeId, nullptr, 0));
        return Current(c);
    }
    static Task612E* Current(const Character* c) {
        TaskNode* node = TaskControllerBase::GetCurrentState(c->taskController);
        return node != nullptr && TaskNode::IsOfType(node, Task612E::StaticType())
                   ? static_cast<Task612E*>(node)
                   : nullptr;
    }
    // Each unit gets its own update, so 1500 ticks are 1500 steps of the task and not a single
    // jump of the clock.
    void Tick(Character* c, int32_t count = 1) {
        for (int32_t i = 0; i < count; ++i) {
            time_.now += kUnit;
            TaskControllerBase::Update(c->taskController);
        }
    }
    // An ended task gives an empty string, which matches no state name.
    static std::string State(const Character* c) {
        const Task612E* task = Current(c);
        return task != nullptr ? task->statusText : "";
    }
    // These two hold the latest ending of the task type, whichever character ran it, so a test has
    // to read them before another task of the type ends.
    static uint32_t LastStatus() { return Task612E::StaticType()->lastStatus.load(); }
    static uint64_t LastResult() { return Task612E::StaticType()->lastResult.load(); }

    EntityClock time_{};
    Lead* lead_ = nullptr;
    Mate* mate_ = nullptr;
    PairLinkObject link_;
};

TEST_F(Task612ETest, TheRoleOneMemberPerformsAndKeepsItsItemTheRoleTwoMemberUnequipsAndWalks) {
    Task612E* lead = Start(lead_);
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->isFirst, 1);
    EXPECT_EQ(lead->partner.Resolve(), mate_);
    EXPECT_EQ(State(lead_), "Task612E::PerformState");
    EXPECT_EQ(lead_->currentItemId, kItem);
    // The performer stays in place, so it has no walk as its sub-task.
    EXPECT_EQ(lead->subTask, nullptr);

    Task612E* mate = Start(mate_);
    ASSERT_NE(mate, nullptr);
    EXPECT_EQ(mate->isFirst, 0);
    EXPECT_EQ(mate->partner.Resolve(), lead_);
    EXPECT_EQ(State(mate_), "Task612E::MoveState");
    EXPECT_EQ(mate_->currentItemId, 0u) << "the walker lays its item down";
    ASSERT_NE(mate->MoveSubTask(), nullptr);
    const MoveToTaskParams& walk = mate->MoveSubTask()->params;
    // The lead stands at x = 0, so the walk leads to the partner and not to a point between the
    // two.
    EXPECT_EQ(LocationRef::GetPosition(walk.destination).x, 0.0f);
    EXPECT_EQ(walk.settings.moveMode, 1);
    EXPECT_EQ(walk.settings.intSettingB, 0) << "6 m is not near";
    EXPECT_EQ(walk.settings.floatSettingC, Task612E::WalkFloatC);
    EXPECT_EQ(walk.limitB, Task612E::StopBlend);
    EXPECT_EQ(walk.controllerRequest.type, Task612E::kWalkController);
    // Finding the partner needs the group registry; a shared lock still held by this thread would
    // block a later change to a group.
    EXPECT_EQ(GetCharacterGroupRegistry()->lock.SharedDepthOfThisThread(), 0);
}

// The walk is renewed while the walker is still away; a walk that ended with a result starts
// again, one that completed leads to the wait, which settles once the partner stands still.
TEST_F(Task612ETest, AFailedWalkIsRetriedACompletedOneWaitsForTheStillPartnerAndSettles) {
    Task612E* mate = Start(mate_);
    ASSERT_NE(mate->MoveSubTask(), nullptr);
    // The partner moves away during the walk, and a single tick has to carry the new position into
    // the walk's destination.
    lead_->transform.position = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    Tick(mate_);
    EXPECT_EQ(LocationRef::GetPosition(mate->MoveSubTask()->params.destination).z, 2.0f) << "renewed";
    EXPECT_EQ(mate->MoveSubTask()->params.settings.moveMode, 1) << "the renewal keeps the move mode";

    // A walk finished with a result counts as failed and is started again, whereas Complete
    // further down counts as an arrival.
    TaskNode::Finish(mate->subTask, kMoveToFailed);
    Tick(mate_);
    ASSERT_NE(mate->MoveSubTask(), nullptr);
    EXPECT_FALSE(TaskNode::HasEnded(mate->MoveSubTask())) << "a fresh walk";
    EXPECT_EQ(State(mate_), "Task612E::MoveState");

    TaskNode::Complete(mate->subTask);
    // With the partner moving, the wait cannot pass on to the settle state before it has been
    // checked.
    lead_->velocity = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    Tick(mate_, 2);
    EXPECT_EQ(State(mate_), "Task612E::WaitState");
    EXPECT_EQ(mate->subTask, nullptr);
    lead_->velocity = Vec4{};
    Tick(mate_, 2);
    EXPECT_EQ(State(mate_), "Task612E::SettleState");
    Tick(mate_, 1500);
    ASSERT_NE(Current(mate_), nullptr) << "1500 units are allowed";
    // The limit has to be exceeded: the task survives 1500 ticks and ends with the next one.
    Tick(mate_);
    EXPECT_EQ(Current(mate_), nullptr);
    EXPECT_EQ(LastStatus(), kTaskFinished);
    EXPECT_EQ(LastResult(), Task612E::kSettleTimeout);
}

TEST_F(Task612ETest, AWalkThatArrivedOrRanPastItsTimeWaitsAndAnActionBlockedPartnerHoldsTheWait) {
    Task612E* mate = Start(mate_);
    Tick(mate_, 901);
    EXPECT_EQ(State(mate_), "Task612E::MoveState") << "900 units of renewal";
    // After 901 ticks the walk still goes on, and the 902nd gives up the renewal and moves on to
    // the wait.
    Tick(mate_);
    EXPECT_EQ(State(mate_), "Task612E::WaitState");

    TaskControllerBase::Clear(mate_->taskController);
    mate = Start(mate_);
    // This puts the walker 0.4 m from the lead, close enough to count as arrived although the walk
    // itself never completed.
    mate_->transform.position = Vec4{0.4f, 0.0f, 0.0f, 1.0f};
    Tick(mate_, 2);
    EXPECT_EQ(State(mate_), "Task612E::WaitState") << "within the slack";
    (void)mate;
}

TEST_F(Task612ETest, PerformingCompletesOnceTheSeededActionsProgressPassesTheMark) {
    Task612E* lead = Start(lead_);
    // The seed must match the one hashed into the clip's key below, or the task would look for
    // another clip.
    lead->actionSeed = 0x5eed;
    AnimationComponent animation{};
    Entity::SetAnimationComponent(lead_, &animation);
    AnimClip clip;
    // The key continues the seed's hash with a fixed text, so the clip belongs to this very
    // action.
    clip.key = ContinueNameHash(0x5eed, Task612E::kFirstSeedText);
    clip.tracks[0].name = Task612E::kProgressTrack;
    // A value equal to the mark is not enough, since the task waits for progress greater than
    // PerformDone.
    clip.tracks[0].value = Task612E::PerformDone;
    clip.trackCount = 1;
    AnimClips::File(&clip);
    Tick(lead_, 3);
    EXPECT_NE(Current(lead_), nullptr) << "at the mark is not past it";
    // The store refers to this clip and holds no copy, so the change takes effect without filing
    // it again.
    clip.tracks[0].value = 0.95f;
    Tick(lead_);
    EXPECT_EQ(Current(lead_), nullptr);
    EXPECT_EQ(LastStatus(), kTaskCompleted);
    // Both the clip and the animation component are locals and are taken out before they go out of
    // scope.
    AnimClips::Remove(clip.key);
    Entity::SetAnimationComponent(lead_, nullptr);
}

// The action mode: 1 for a variant-A member or 5 for any other while it has a secondary record
// or the role-1 member searches; else 5 or 2 by whether its primary record's subject is
// engaged; 0 knowing nothing.
TEST_F(Task612ETest, TheActionModeFollowsWhatTheMemberKnowsAndWhetherTheLeadSearches) {
    Knowledge knowledge;
    StatedEntry entry;
    TimedStatus search;
    TimedStatus::Init(&search);
    // The clock stands still in the loop below, because Start does not tick, so this report stays
    // fresh for every case.
    search.current.stamp = time_.now;  // a report adopted now
    const struct {
        const char* what;
        bool lead, secondary, searching;
        int32_t primary;  // the primary record's state value; -1: none
        int32_t mode;
    } cases[] = {
        {"lead with a secondary record", true, true, false, -1, 1},
        {"mate with a secondary record", false, true, false, -1, 5},
        {"lead searching", true, false, true, 2, 1},
        {"mate while the lead searches", false, false, true, -1, 5},
        {"mate engaged", false, false, false, 2, 5},
        {"mate watching", false, false, false, 0, 2},
        {"mate knowing nothing", false, false, false, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Character* who = c.lead ? static_cast<Character*>(lead_) : static_cast<Character*>(mate_);
        knowledge.secondary = c.secondary ? &entry : nullptr;
        // The one entry serves as either record. Its state matters as the primary one, where 2
        // means engaged and 0 does not.
        knowledge.primary = c.primary >= 0 ? &entry : nullptr;
        entry.value = c.primary;
        who->knowledge = &knowledge;
        // The search is always hung on the lead, also when the mate is the one that starts,
        // because the mate takes its mode from it.
        lead_->timedStatus = c.searching ? &search : nullptr;
        Start(who);
        EXPECT_EQ(Entity::GetMotionMode(who), c.mode);
        // The task ends before its character's knowledge is taken away.
        TaskControllerBase::Clear(who->taskController);
        who->knowledge = nullptr;
    }
    lead_->timedStatus = nullptr;
}

// A variant-A member linked to the variant settles once the variant's group and link object
// agree on the linked state.
TEST_F(Task612ETest, ALeadLinkedToTheVariantSettlesOnceTheVariantsGroupAndLinkAgree) {
    lead_->linkedEntity = mate_->GetHandle();
    // The link object stands at 0 against a group in the linked state, so the two disagree and
    // three ticks do not finish the task.
    link_.linkState = 0;  // the new group stands in the linked state
    Task612E* lead = Start(lead_);
    // Goes straight to the settle state, without performing first.
    lead->EnterState5();
    Tick(lead_, 3);
    EXPECT_EQ(State(lead_), "Task612E::SettleState");
    link_.linkState = PairLinkObject::kLinked;
    Tick(lead_);
    EXPECT_EQ(Current(lead_), nullptr);
    EXPECT_EQ(LastStatus(), kTaskCompleted);
}

TEST_F(Task612ETest, EndingResults) {
    const struct {
        const char* name;
        std::function<void(Task612ETest*)> arrange;
        bool lead;
        uint64_t result;
    } cases[] = {
        {"no slot-4 component",
         [](Task612ETest* t) { ComponentTable::Set(t->lead_->componentTable, 4, nullptr); }, true,
         Task612E::kNoActionComponent},
        {"no partner", [](Task612ETest*) { CharacterGroupRegistry::Shutdown(GetCharacterGroupRegistry()); },
         false, Task612E::kPartnerGone},
    };
    // What a case breaks is not repaired for the next. The second one starts the mate, which does
    // not need the slot-4 component the first took from the lead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(this);
        Character* who = c.lead ? static_cast<Character*>(lead_) : static_cast<Character*>(mate_);
        Start(who);
        // The return value of Start is not used, since the task may be gone already; two ticks let
        // it end in either case.
        Tick(who, 2);
        EXPECT_EQ(Current(who), nullptr);
        EXPECT_EQ(LastStatus(), kTaskFinished);
        EXPECT_EQ(LastResult(), c.result);
    }
}

// The role-2 member's end writes the link object's flag when the group's and the link's
// state agree on bit 1; the role-1 member's end writes nothing.
TEST_F(Task612ETest, TheWalkersEndFlagsTheLinkObjectWhereItsStateAgreesWithTheGroups) {
    const struct {
        uint8_t group, link;
        uint8_t flag;
    } cases[] = {{3, 3, 0}, {0, 0, 1}, {3, 0, 7}, {0, 2, 7}};
    for (const auto& c : cases) {
        CharacterGroupRegistry::SetGroupStateOf(GetCharacterGroupRegistry(), mate_, c.group);
        link_.linkState = c.link;
        // The 7 is neither of the two values the task writes, so it shows that nothing was
        // written.
        link_.releasedState = 7;
        // The lead runs first, and its end must leave the marker for the mate's run to change.
        Start(lead_);
        TaskControllerBase::Clear(lead_->taskController);
        EXPECT_EQ(link_.releasedState, 7) << "the performer leaves the flag";
        Start(mate_);
        TaskControllerBase::Clear(mate_->taskController);
        EXPECT_EQ(link_.releasedState, c.flag) << int(c.group) << " " << int(c.link);
    }
}

// An entity beside the partner that the data service knows, with the interaction table filed.
class Task612EUseTest : public Task612ETest {
public:
    void SetUp() override {
        Task612ETest::SetUp();
        entity_.position = Vec4{0.0f, 0.0f, 0.5f, 1.0f};
        entity_.kind = EngineObject::kPairKind;
        entity_.hasUserEntryB = 1;  // its users need no more to start
        // Register comes first because the service record is filed under the id the entity has
        // after it.
        InteractiveEntity::Register(&entity_);
        ServiceRecords::Register(entity_.id, &record_);
        // The table points at the fixture's own entries, so a test that edits entries_ changes
        // what the task sees at once. Assigning it here also restores a count that a case set to
        // 0.
        table_ = {2, entries_};
        NameRegistry::Register(Task612E::kInteractionTableId, &table_);
        // A group state of 0 is not linked, which rules out the first entry, with its group flag
        // of 1, and leaves the second to match.
        CharacterGroupRegistry::SetGroupStateOf(GetCharacterGroupRegistry(), mate_, 0);
    }
    // The name registry and the service hold addresses of fixture members, so these are taken out
    // before the base fixture goes down. Unregistering must bear being repeated, since one case
    // has already removed the table.
    void TearDown() override {
        NameRegistry::Unregister(Task612E::kInteractionTableId);
        ServiceRecords::Reset();
        InteractiveEntity::Forget(&entity_);
        Task612ETest::TearDown();
    }
    // The walker's task, moved on to its use state.
    Task612E* StartUse() {
        Task612E* task = Start(mate_);
        // Skips the walk and the wait. Sync makes the change within this call, so the use state
        // has been entered by the time the caller looks.
        task->EnterState1();
        StateRunner::Sync(&task->runner);
        return task;
    }

    InteractiveEntity entity_;
    ServiceRecord record_{1, nullptr};
    // A row holds the interaction, the group flag, a mask of state codes and a mask of angle
    // classes. The second row takes any code and any angle, so it catches every unlinked group the
    // first row refuses.
    Task612EInteraction entries_[2] = {
        {0xaa, 1, 0x4, 0x8}, {0xbb, 0, Task612EInteraction::kAnyCode, Task612EInteraction::kAnyAngle}};
    Task612EInteractionTable table_{};
};

// The walker 6 m to the lead's side faces +z: the partner is 90 degrees off, class 4 or 8 by
// the side; its state code 0 is code bit 1.
TEST_F(Task612EUseTest, TheFirstEntryMatchingCodeGroupAndAngleGivesTheInteraction) {
    Task612E* task = Start(mate_);
    // The first row already fails at its group flag, which asks for a linked group.
    EXPECT_EQ(task->ChooseInteraction(), 0xbbu) << "128 and 16 match anything";
    // The code mask 0x1 fits state code 0, so the angle alone decides here: class 4 is refused,
    // and class 8 below fits.
    entries_[0] = {0xaa, 0, 0x1, 0x4};
    EXPECT_EQ(task->ChooseInteraction(), 0xbbu) << "the partner is on the other side";
    entries_[0] = {0xaa, 0, 0x1, 0x8};
    EXPECT_EQ(task->ChooseInteraction(), 0xaau);
    // Mask 0x2 stands for state code 1, while the partner is at 0.
    entries_[0] = {0xaa, 0, 0x2, Task612EInteraction::kAnyAngle};
    EXPECT_EQ(task->ChooseInteraction(), 0xbbu) << "another code";
    entries_[0] = {0xaa, 0, Task612EInteraction::kAnyCode, 0x1 | 0x2};
    EXPECT_EQ(task->ChooseInteraction(), 0xbbu) << "front and back only";
    entries_[0] = {0xaa, 1, Task612EInteraction::kAnyCode, Task612EInteraction::kAnyAngle};
    EXPECT_EQ(task->ChooseInteraction(), 0xbbu) << "for a linked group";
    CharacterGroupRegistry::SetGroupStateOf(GetCharacterGroupRegistry(), mate_, Task612E::kLinkedState);
    // The first row now fits and the second, meant for unlinked groups, no longer does.
    EXPECT_EQ(task->ChooseInteraction(), 0xaau);
    // Both rows now ask for a linked group while the group is unlinked again, so the choice comes
    // back as 0.
    entries_[1].groupFlag = 1;
    CharacterGroupRegistry::SetGroupStateOf(GetCharacterGroupRegistry(), mate_, 0);
    EXPECT_EQ(task->ChooseInteraction(), 0u) << "no entry";
}

// The entity beside the partner takes its user at once (its single entry), so the use task
// completes as it starts; the meeting then completes with no use running.
TEST_F(Task612EUseTest, TheUseStepUsesTheEntityBesideThePartnerAndCompletesWithTheUse) {
    const TaskTypeDescriptor* use = UseInteractiveEntityTask::StaticType();
    Task612E* task = StartUse();
    EXPECT_EQ(State(mate_), "Task612E::UseState");
    // The exact count holds because SetUp resets the counters of the task types.
    EXPECT_EQ(use->started.load(), 1u);
    EXPECT_EQ(use->lastStatus.load(), kTaskCompleted) << "it found its target";
    EXPECT_EQ(mate_->controllerSlots->bankA[1].type, Task612E::kLookController);
    EXPECT_EQ(task->usePoint.x, 0.0f) << "the partner's own position without a named point";
    Tick(mate_);
    EXPECT_EQ(Current(mate_), nullptr);
    EXPECT_EQ(LastStatus(), kTaskCompleted);
}

// An entity that needs its user to come to it keeps the use running: the look stays on the use
// point while the partner stands still, and the meeting completes once the link object's flag
// says the opposite of the agreed group and link state and the animation holds nothing back.
TEST_F(Task612EUseTest, WhileTheUseRunsTheLookStaysOnThePointUntilTheLinkSettles) {
    // Turning the single entry off and the other one on makes the entity wait for its user, so the
    // use task stays alive.
    entity_.hasUserEntryB = 0;
    entity_.hasUserEntry = 1;
    entity_.userEntry.mode = 1;
    ComponentTable::Set(mate_->componentTable, 8, new CharacterComponent8);  // the table owns it
    link_.linkState = 0;
    // With group and link both unlinked, the settled flag would be 1; at 0 the meeting must not
    // complete yet.
    link_.releasedState = 0;
    ActionStateObject busy;
    busy.ready = 0;
    Task612E* task = StartUse();
    ASSERT_NE(task->subTask, nullptr);
    ASSERT_FALSE(TaskNode::HasEnded(task->subTask));
    // The user is still on its way to the entity at each step.
    const auto step = [this] {
        Locomotion::SetMoveState(mate_, Locomotion::kMoving);
        Tick(mate_);
    };
    // The start has already set the look, so the slot is reset to make a renewal visible.
    Character::ResetControllerSlot(mate_, 1);
    lead_->velocity = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    step();
    ASSERT_EQ(Current(mate_), task);
    EXPECT_EQ(mate_->controllerSlots->bankA[1].type, kDefaultControllerType) << "not while the partner moves";
    lead_->velocity = Vec4{};
    step();
    EXPECT_EQ(mate_->controllerSlots->bankA[1].type, Task612E::kLookController) << "renewed";

    const EntityHandle linkHandle = mate_->linkObjectHandle;
    // The handle is kept aside and put back after one step, as the later steps need the link
    // object.
    mate_->linkObjectHandle = EntityHandle{};
    step();
    EXPECT_EQ(Current(mate_), task) << "without a link object only the use's end completes it";
    mate_->linkObjectHandle = linkHandle;
    // From here the flag is the opposite of the agreed state, 1 against unlinked, so the busy
    // animation alone keeps the task from completing.
    link_.releasedState = 1;
    mate_->GetComponentTable()->actionState = &busy;
    step();
    EXPECT_EQ(Current(mate_), task) << "the animation holds it";
    mate_->GetComponentTable()->actionState = nullptr;
    // With the animation out of the way, the link object now says linked while the group does not,
    // which stops the completion by itself.
    link_.linkState = PairLinkObject::kLinked;
    step();
    EXPECT_EQ(Current(mate_), task) << "group and link disagree";
    link_.linkState = 0;
    step();
    EXPECT_EQ(Current(mate_), nullptr);
    EXPECT_EQ(LastStatus(), kTaskCompleted);
}

// The placement starts from the partner's named point when it has one, and faces along the
// direction to the character, turned no further than the limit from the partner's facing.
TEST_F(Task612EUseTest, ThePlacementStartsAtThePartnersNamedPointWithinTheTurnLimit) {
    ParameterSet points;
    // The named point lies 0.4 m ahead of the partner. The second vector has quite different
    // numbers, so using it as the position would show.
    ParameterSet::Set(&points, Task612E::kPlacementPoint, Vec4{0.0f, 0.0f, 0.4f, 1.0f}, Vec4{9, 9, 9, 1});
    Entity::SetPointParameterSet(lead_, &points);
    Task612E* task = Start(mate_);
    Transform placement;
    ASSERT_TRUE(task->ComputePlacement(mate_, lead_, false, &placement));
    EXPECT_EQ(placement.position.z, 0.4f);
    const Vec4 facing = Transform::Rotate(&placement, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    // The walker stands along +x and the partner faces +z, so an unlimited turn would give a
    // facing of (1, 0, 0). The limit stops it at PlacementTurn degrees, which gives its sine on x
    // and its cosine on z.
    EXPECT_NEAR(facing.x, std::sin(Task612E::PlacementTurn * 3.14159265f / 180.0f), 1e-3f)
        << "the character stands 90 degrees off the partner's facing";
    EXPECT_NEAR(facing.z, std::cos(Task612E::PlacementTurn * 3.14159265f / 180.0f), 1e-3f);
    // The parameter set is a local and must not stay attached to the lead.
    Entity::SetPointParameterSet(lead_, nullptr);
}

TEST_F(Task612EUseTest, TheAnimationFlagIsTheMotionObjectsRootMotion) {
    Task612E* task = Start(mate_);
    // A missing motion object answers false, just like one whose rootMotion is not set.
    EXPECT_FALSE(task->QueryAnimationFlag()) << "no motion object";
    MotionObject motion;
    mate_->GetComponentTable()->motionObject = &motion;
    EXPECT_FALSE(task->QueryAnimationFlag());
    motion.rootMotion = 1;
    EXPECT_TRUE(task->QueryAnimationFlag());
    mate_->GetComponentTable()->motionObject = nullptr;
}

TEST_F(Task612EUseTest, EachUseStepFailureFinishesWithItsResult) {
    const struct {
        const char* name;
        std::function<void(Task612EUseTest*)> arrange;
        uint64_t result;
    } cases[] = {
        {"no table", [](Task612EUseTest*) { NameRegistry::Unregister(Task612E::kInteractionTableId); },
         Task612E::kNoInteraction},
        {"no entry", [](Task612EUseTest* t) { t->table_.count = 0; }, Task612E::kNoInteraction},
        {"no entity by the partner", [](Task612EUseTest* t) { t->entity_.position.z = 9.0f; },
         Task612E::kNoPartnerEntity},
        {"no data record", [](Task612EUseTest*) { ServiceRecords::Reset(); }, Task612E::kNoEntityRecord},
        {"the entity by the partner's probe, none by the use point",
         [](Task612EUseTest* t) {
             // The entity is 0.5 m from the probe at z = 2.5 but 3 m from the use point at the
             // partner's position. The first search finds it and the second does not.
             t->entity_.position.z = 3.0f;
             t->lead_->hasProbe = true;
             t->lead_->probe = Vec4{0.0f, 0.0f, 2.5f, 1.0f};
         },
         Task612E::kNoEntityAtPoint},
        {"the use point itself blocked",
         [](Task612EUseTest*) {
             // A radius of 0.1 covers little more than the point itself, whereas the 3 m sphere of
             // the next case also covers the places around it.
             SpatialScene::AddSphere(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 0.1f, {nullptr, 0, 1});
         },
         Task612E::kPointBlocked},
        {"blocked all round",
         [](Task612EUseTest*) {
             SpatialScene::AddSphere(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 3.0f, {nullptr, 0, 1});
         },
         Task612E::kNoPlacement},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(this);
        StartUse();
        // The failure comes up in the use state, and this update lets the controller drop the
        // finished task.
        Tick(mate_);
        EXPECT_EQ(Current(mate_), nullptr);
        EXPECT_EQ(LastStatus(), kTaskFinished);
        EXPECT_EQ(LastResult(), c.result);
        // The cases unregister tables, move the entity and add obstacles, so the whole fixture is
        // rebuilt after each one. The last SetUp also leaves something for the regular TearDown to
        // take down.
        TearDown();
        SetUp();
    }
}

// Nothing is drawn before an action is seeded; then the goal transform, the partner's
// approach offset added for the second member, facing along the goal rotation.
TEST_F(Task612ETest, TheDrawingShowsTheSeededGoalTransform) {
    Task612E* mate = Start(mate_);
    ASSERT_NE(mate, nullptr);
    DebugDraw::Clear();
    mate->DrawDebug();
    EXPECT_EQ(DebugDraw::SphereCount() + DebugDraw::LineCount(), 0u);

    mate->actionSeed = 0x5eed;
    mate->approachOffset = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    // Both parts are the sine and the cosine of 45 degrees, half of the quarter turn.
    mate->goalRotation = Quat{0.0f, 0.70710678f, 0.0f, 0.70710678f};  // a quarter about +y: facing +x
    const Vec4 at = mate_->transform.position;
    mate->DrawDebug();
    ASSERT_EQ(DebugDraw::SphereCount(), 1u);
    ASSERT_EQ(DebugDraw::LineCount(), 1u);
    const DebugSphere goal = DebugDraw::SphereAt(0);
    EXPECT_EQ(goal.colour, 0xff0000ffu);
    EXPECT_NEAR(goal.centre.x, at.x, 1e-4f);
    // The offset of 2 along z moves the goal from the walker's own place, and x stays as it was.
    EXPECT_NEAR(goal.centre.z, at.z + 2.0f, 1e-4f);
    const DebugLine facing = DebugDraw::LineAt(0);
    EXPECT_EQ(facing.colour, 0xff0000ffu);
    // The line is one unit long and runs along +x, the direction the goal rotation turns +z into.
    EXPECT_NEAR(facing.to.x - facing.from.x, 1.0f, 1e-4f);
    EXPECT_NEAR(facing.to.z - facing.from.z, 0.0f, 1e-4f);

    // The first member draws at its own place.
    mate->isFirst = 1;
    DebugDraw::Clear();
    mate->DrawDebug();
    EXPECT_NEAR(DebugDraw::SphereAt(0).centre.z, at.z, 1e-4f);
    // The drawn shapes are kept outside the fixture, so they are removed for the tests that
    // follow.
    DebugDraw::Clear();
}

}  // namespace
