#include <gtest/gtest.h>

#include "behaviour/modules/behaviour_module25.h"
#include "behaviour/modules/behaviour_module57.h"
#include "character/class/character_component_table.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/memory/profile_scope.h"
#include "events/event_service.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "gameplay/pair_link_object.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "navigation/timed_status.h"
#include "tasks/held_tasks.h"
#include "tasks/task612e.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

// The variant of the pair, at the path distance the test sets from anywhere.
class PairVariant : public CharacterVariantC {
public:
    float NavigationDistance(const Vec4& /*point*/) const override { return travel; }
    bool IsActBlocked() const override { return blocked; }
    bool IsInactive() const override { return inactive; }
    float travel = 5.0f;
    bool blocked = false;
    bool inactive = false;
};

// Lets a test forbid the ordinary member to act independently of the variant, which has a flag of
// its own.
class PairMember : public Character {
public:
    bool IsActBlocked() const override { return blocked; }
    bool blocked = false;
};

// Supplies a secondary entry alone; the class for primary entries is separate, so that a test can
// give a character one kind and not the other.
class SecondaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    KnowledgeEntryBase* secondary = nullptr;
};

// A plain entry as primary record forbids the search report in the tests below; this one differs
// only in allowing it.
class LinkAllowingEntry : public KnowledgeEntryBase {
public:
    bool AllowsLinkEvent() const override { return true; }
};

class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// An ordinary character (role 1) and a variant (role 2) in pair group 0; the variant shares
// a link object and carries module 25.
class Module25Test : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        first_ = Spawn<PairMember>(0.0f);
        second_ = Spawn<PairVariant>(4.0f);
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        CharacterGroupRegistry::JoinGroupLocked(registry, first_, 1, BehaviourModule25::kPairGroupKind, 1, 0);
        CharacterGroupRegistry::JoinGroupLocked(registry, second_, 1, BehaviourModule25::kPairGroupKind, 2,
                                                0);
        link_.id = 7025;  // the link keeps the handle slot its constructor took
        // The variant reaches the link object through this handle, so tests change the link state
        // on the fixture's member and the module sees it.
        second_->linkObjectHandle = link_.GetHandle();
        BehaviourModule::Init(&module_, second_, 25);
    }
    void TearDown() override {
        // The runner goes first, while the character its module was set up with still exists. The
        // knowledge objects belong to the fixture, so the characters are cut off from them before
        // the base teardown.
        StateRunner::Destroy(&module_.runner);
        first_->knowledge = nullptr;
        second_->knowledge = nullptr;
        PopulationFixture::TearDown();
    }
    // A missing group gives 0, which is also a state that tests set; the failed expectation is
    // what tells the two apart.
    uint8_t GroupState() {
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        CharacterGroup* group = nullptr;
        EXPECT_TRUE(CharacterGroupRegistry::FindGroupOf(registry, second_, 1, &group));
        return group != nullptr ? group->state : 0;
    }
    // The value that CanActivate writes is dropped, as these tests need only its answer.
    bool CanActivate() {
        uint64_t value = 0;
        return module_.CanActivate(second_, &value);
    }

    PairMember* first_ = nullptr;
    PairVariant* second_ = nullptr;
    PairLinkObject link_;
    BehaviourModule25 module_;
    SecondaryKnowledge firstKnowledge_;
    SecondaryKnowledge secondKnowledge_;
    KnowledgeEntryBase entry_;
};

TEST_F(Module25Test, ActivatesWhenExactlyOneOfLinkAndGroupStateIsThree) {
    EXPECT_EQ(GroupState(), CharacterGroup::kNewGroupState) << "a new group starts in state 3";
    // The rule is an exclusive or on being 3. With 3 and 3 both are, so no; with 0 and 3 or 3 and
    // 0 one is, so yes; 1 and 0 differ, but neither is 3, so no.
    const struct {
        uint8_t link, group;
        bool activates;
    } cases[] = {{3, 3, false}, {0, 3, true}, {3, 0, true}, {1, 0, false}};
    for (const auto& c : cases) {
        link_.linkState = c.link;
        CharacterGroupRegistry::SetGroupStateOf(GetCharacterGroupRegistry(), second_, c.group);
        // The bytes are cast to int because a stream would print them as characters.
        EXPECT_EQ(CanActivate(), c.activates) << int(c.link) << " " << int(c.group);
    }
    // Whatever way the condition returned, this thread must hold no shared lock on the registry
    // afterwards, or a later exclusive hold could wait for ever.
    EXPECT_EQ(GetCharacterGroupRegistry()->lock.SharedDepthOfThisThread(), 0);
}

TEST_F(Module25Test, ThePairMustBeLiveFreeAndWithinReach) {
    // A new group is in state 3, so a link state of 0 leaves eligibility as the only thing that
    // can stop activation.
    link_.linkState = 0;
    EXPECT_TRUE(module_.IsPairEligible(second_));
    second_->travel = BehaviourModule25::kNavigationLimit + 1.0f;
    EXPECT_FALSE(module_.IsPairEligible(second_)) << "too far along the path";
    second_->travel = kNoNavDistance;
    EXPECT_FALSE(module_.IsPairEligible(second_)) << "unreachable";
    // The reach is put back within the limit so that the refusals below must have another cause.
    second_->travel = 5.0f;

    // Paired elsewhere counts only when both members have a secondary record.
    second_->pairHandle = first_->GetHandle();
    firstKnowledge_.secondary = &entry_;
    first_->knowledge = &firstKnowledge_;
    EXPECT_TRUE(module_.IsPairEligible(second_)) << "only one member has a secondary record";
    secondKnowledge_.secondary = &entry_;
    second_->knowledge = &secondKnowledge_;
    EXPECT_FALSE(module_.IsPairEligible(second_));
    second_->pairHandle = EntityHandle{};
    EXPECT_TRUE(module_.IsPairEligible(second_));

    // A stop request sticks: eligibility and activation both refuse from here on, although
    // everything else about the pair is in order again.
    module_.OnSwitchRequest(second_, nullptr, nullptr);
    EXPECT_FALSE(module_.IsPairEligible(second_));
    EXPECT_FALSE(CanActivate());
}

// While the pair's own task runs the variant's reach is not measured: a variant too far away
// stays eligible. Without the task the measure runs inside its profile scope.
TEST_F(Module25Test, ARunningPairTaskSkipsTheNavigationTest) {
    second_->travel = BehaviourModule25::kNavigationLimit + 1.0f;
    // The counter is shared by the whole program and may have been raised before, so the test
    // compares it with this starting value.
    const uint32_t measured = BehaviourModule25::GetNavigationProfile()->count;
    EXPECT_FALSE(module_.IsPairEligible(second_));
    EXPECT_EQ(BehaviourModule25::GetNavigationProfile()->count, measured + 1);

    Task612EParams params;
    Task612EParams::Init(&params);
    // Only the presence of this task on the variant's controller changes between the two
    // eligibility calls; the distance stays over the limit.
    ASSERT_TRUE(
        TaskControllerBase::Push(second_->taskController, 2, Task612E::kTypeId, &params, sizeof params));
    EXPECT_TRUE(module_.IsPairEligible(second_));
    // The count stands where the first call left it, so the second call skipped the measure rather
    // than ignoring its result.
    EXPECT_EQ(BehaviourModule25::GetNavigationProfile()->count, measured + 1);
    // The controller is emptied so that no pushed task is left for the teardown.
    TaskControllerBase::Clear(second_->taskController);
}

// With a secondary record on both members, the variant's group keeps the pair while it would
// take either member into one of its two roles; with one record the roles are not asked.
TEST_F(Module25Test, WithBothSecondaryRecordsARoleTheGroupOffersEndsThePair) {
    ActorCoordinator coordinator;
    // The variant finds its coordinator through this index, so the group's roles start to matter
    // only from here on.
    second_->coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    // An outsider to the pair, used to fill a role without either member holding it.
    Character* third = Spawn<Character>(20.0f);
    firstKnowledge_.secondary = &entry_;
    first_->knowledge = &firstKnowledge_;
    EXPECT_TRUE(module_.IsPairEligible(second_)) << "only one member has a secondary record";
    secondKnowledge_.secondary = &entry_;
    second_->knowledge = &secondKnowledge_;

    // The pair survives in just one row, where the outsider holds both roles. One free role is
    // enough to end it, and so is a role already held by a member, since the group would still
    // take that member into it.
    const struct {
        const char* what;
        WorldEntity* holderA;  // who holds each role (limit one), or nobody
        WorldEntity* holderB;
        bool eligible;
    } cases[] = {
        {"both roles free", nullptr, nullptr, false},
        {"only the first role taken by another", third, nullptr, false},
        {"only the second role taken by another", nullptr, third, false},
        {"both roles taken by another", third, third, true},
        {"the first member holds a role", first_, third, false},
        {"the variant holds a role", third, second_, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The roles start empty for each row; one taken in an earlier row would otherwise still
        // count.
        coordinator.roles = CoordinatorRoles{};
        if (c.holderA != nullptr) {
            ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, c.holderA, BehaviourModule25::kRoleA, 0));
        }
        if (c.holderB != nullptr) {
            ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, c.holderB, BehaviourModule25::kRoleB, 0));
        }
        EXPECT_EQ(module_.IsPairEligible(second_), c.eligible);
    }
    EXPECT_EQ(GetCharacterGroupRegistry()->lock.SharedDepthOfThisThread(), 0);
    // The coordinator is local to this test, so the index is reset and the registry cleared before
    // it goes out of scope.
    second_->coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// A member that may not act, or a variant out of action, breaks the pair.
TEST_F(Module25Test, AMemberThatMayNotActBreaksThePair) {
    // Link state 0 against the new group's 3 meets the start condition, so the flags alone decide
    // the result.
    link_.linkState = 0;
    const struct {
        const char* what;
        bool firstBlocked, secondBlocked, secondInactive;
    } cases[] = {
        {"the ordinary member may not act", true, false, false},
        {"the variant may not act", false, true, false},
        {"the variant is out of action", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All three flags are written for each row, so nothing carries over from the row before.
        first_->blocked = c.firstBlocked;
        second_->blocked = c.secondBlocked;
        second_->inactive = c.secondInactive;
        EXPECT_FALSE(module_.IsPairEligible(second_));
        EXPECT_FALSE(CanActivate());
    }
    first_->blocked = second_->blocked = second_->inactive = false;
    // With the flags cleared and nothing else changed activation is possible again, which ties the
    // refusals above to the flags.
    EXPECT_TRUE(CanActivate());
}

TEST_F(Module25Test, EndingRecordsTheLinkStateAndReleasesOnlyOnAStopRequest) {
    link_.linkState = 1;
    // A release keeps only bit 0 of the link state, so it could never write 7; finding 7 later
    // proves that none took place.
    link_.releasedState = 7;
    module_.Activate(second_, 0, 0);
    StateRunner::Sync(&module_.runner);
    EXPECT_EQ(module_.runner.current->descriptor, &BehaviourModule25::kSecondState) << "activation moves";
    module_.End(second_);
    EXPECT_EQ(GroupState(), 1);
    EXPECT_EQ(link_.releasedState, 7) << "no stop request: the second byte stays";
    // Link and group are both 1 now. Neither is 3, so the module does not start again straight
    // after its end.
    EXPECT_FALSE(CanActivate()) << "the group now agrees with the link";

    // The link is 3 and the group still 1, so exactly one of them is 3 and the start condition is
    // met once more.
    link_.linkState = 3;
    EXPECT_TRUE(CanActivate());
    module_.OnSwitchRequest(second_, nullptr, nullptr);
    module_.End(second_);
    EXPECT_EQ(GroupState(), 3);
    // The link state 3 is stored as 3 & 1 = 1, in place of the 7 from before.
    EXPECT_EQ(link_.releasedState, 1) << "bit 0 of the link state";
    // End also clears the request; if it stayed set, the module could never be activated again.
    EXPECT_EQ(module_.stopRequested, 0);
}

// Ending out of the linked state the variant takes its first item up again, at once only when
// it has nothing in mind; ending linked leaves its equipment alone. The link object is touched.
TEST_F(Module25Test, EndingOutOfTheLinkedStateTakesTheItemUpAgain) {
    // The table and the equipment are made only if the spawned variant came without them, so parts
    // it already has are kept.
    if (second_->componentTable == nullptr) second_->componentTable = CharacterComponentTable::Create();
    auto* table = static_cast<CharacterComponentTable*>(second_->componentTable);
    ASSERT_NE(table, nullptr);
    if (table->equipment == nullptr) table->equipment = ComponentBase::Create<EquipmentComponent>(second_);
    EquipmentObject* equipment = CharacterComponentTable::GetEquipmentObject(second_->GetComponentTable());
    ASSERT_NE(equipment, nullptr);
    PrimaryKnowledge primary;
    primary.primary = &entry_;
    // Each row gives the link state at the end, whether the variant has a primary record, the
    // expected number of equipment changes and the expected immediate flag. Link 1 with nothing
    // known takes the item up at once, link 0 with a record takes it up without haste, and link 3
    // changes nothing.
    const struct {
        uint8_t link;
        bool knows;
        uint32_t changes;
        uint8_t immediate;
    } cases[] = {{1, false, 1, 1}, {0, true, 1, 0}, {3, false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.link));
        link_.linkState = c.link;
        link_.touched = 0;
        second_->knowledge = c.knows ? &primary : nullptr;
        // The item and the flag are reset for each row, so a 1 found afterwards was written by
        // this End.
        equipment->equippedItem = 0;
        equipment->lastImmediate = 0;
        // The two counters run on from row to row, so the checks use the difference from the
        // values read just before End.
        const uint32_t changes = equipment->stateChanges;
        const uint32_t refreshes = equipment->refreshes;
        // End is called without an activation before it: the equipment follows from the link state
        // alone and not from a state that was running.
        module_.End(second_);
        EXPECT_EQ(equipment->stateChanges - changes, c.changes);
        EXPECT_EQ(equipment->refreshes - refreshes, c.changes);
        EXPECT_EQ(equipment->equippedItem, c.changes != 0 ? 1 : 0);
        EXPECT_EQ(equipment->lastImmediate, c.immediate);
        EXPECT_EQ(link_.touched.load(), 1);
    }
}

// Activation enters the move state; only the first state's own switch reaches the first
// state, which pushes the pair's task and goes on only while it runs.
TEST_F(Module25Test, OnlyItsSwitchReachesTheFirstState) {
    module_.Activate(second_, 0, 0);
    StateRunner::Sync(&module_.runner);
    EXPECT_EQ(module_.runner.current->descriptor, &BehaviourModule25::kSecondState);
    // Activation never leads here by itself, so the test calls the switch directly, and the change
    // again waits for Sync.
    BehaviourModule25::SwitchToFirstState(&module_);
    StateRunner::Sync(&module_.runner);
    EXPECT_EQ(module_.runner.current->descriptor, &BehaviourModule25::kFirstState);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_.runner)) << "the pair task runs";
    // Emptying the controller stands for the end of the pair's task; the state's tick notices it
    // and returns false.
    TaskControllerBase::Clear(second_->taskController);
    EXPECT_FALSE(StateRunner::TickCurrent(&module_.runner)) << "the pair task is over";
    // The end of the state reaches the module as well: its Update returns false, and so the module
    // is over.
    EXPECT_FALSE(module_.Update(second_));
}

// A slot-4 component that takes every action and keeps it running.
class AcceptingActionComponent : public CharacterComponent4 {
public:
    bool Start(const Vec4&, int32_t, const ComponentActionRequest&) override { return true; }
    bool IsActive() const override { return true; }
    bool IsRunning() const override { return true; }
};

TEST_F(Module25Test, TheMoveStateWalksToTheBoundCharacterAndMovesAgainWhenItEnds) {
    // The move is a component action: it runs only on a character whose slot-4 component takes it.
    if (second_->componentTable == nullptr) second_->componentTable = CharacterComponentTable::Create();
    ComponentTable::Set(second_->componentTable, 4, new AcceptingActionComponent);
    // The move state takes its target from the bound character, which here is the ordinary member.
    second_->boundCharacter = first_->GetHandle();
    module_.Activate(second_, 0, 0);
    StateRunner::Sync(&module_.runner);
    // The cast is unchecked: it relies on the move state having put a task of just this type on
    // the controller.
    const auto* move =
        static_cast<const TaskFC99*>(TaskControllerBase::GetCurrentState(second_->taskController));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->params.actionKind, 1);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_.runner));
    // Cancelling ends the move but not the state. The tick still returns true, and after the next
    // Sync a task is on the controller again.
    TaskControllerBase::CancelCurrent(second_->taskController);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_.runner));
    StateRunner::Sync(&module_.runner);
    EXPECT_NE(TaskControllerBase::GetCurrentState(second_->taskController), nullptr)
        << "the move was handed again";
}

// A stand-in that is still searching, bound to the ordinary member, with a lost search to report.
class Module25ReportTest : public Module25Test {
protected:
    void SetUp() override {
        Module25Test::SetUp();
        // The queue is global, so anything left from before would be counted as an event of this
        // test.
        ResetDeferredQueueStoreForTests();
        // With immediate mode off a raised event stays in the deferred queue, where the test can
        // read it.
        GetEventServiceGlobals()->immediateMode = 0;
        standIn_ = Spawn<CharacterVariantA>(8.0f);
        standIn_->scriptId = 0x5a;
        standIn_->boundCharacter = first_->GetHandle();
        TimedStatus::Init(&status_);
        // Init alone leaves the search over; this later stamp is what makes it count as still
        // going on.
        status_.current.stamp = SecondsToTime(10);
        standIn_->timedStatus = &status_;
        BehaviourModule::Init(&standInModule_, standIn_, 25);
    }
    void TearDown() override {
        StateRunner::Destroy(&standInModule_.runner);
        standIn_->timedStatus = nullptr;
        standIn_->knowledge = nullptr;
        // Tests add coordinators that live on their own stack, so the registry is emptied here and
        // does not carry them into the next test.
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        ResetDeferredQueueStoreForTests();
        Module25Test::TearDown();
    }
    // The event the activation queued, or 0 when it queued none.
    uint64_t ActivateAndTakeEvent() {
        // The queue is emptied first, so what it holds afterwards comes from this activation
        // alone.
        ResetDeferredQueueStoreForTests();
        standInModule_.Activate(standIn_, 0, 0);
        DeferredQueueStore* store = GetDeferredQueueStore();
        if (store->count == 0) return 0;
        EXPECT_EQ(store->count, 1);
        // The cast relies on the single queued item being a raised event, the one kind an
        // activation is expected to leave here.
        auto* raised = static_cast<PendingRaise*>(store->items[0]);
        EXPECT_EQ(ResponseRules::FindValue(raised->values, kSearchReporterKey).GetKey(), 0x5au);
        return raised->eventKey;
    }

    CharacterVariantA* standIn_ = nullptr;
    TimedStatus status_;
    BehaviourModule25 standInModule_;
};

TEST_F(Module25ReportTest, ActivationReportsTheLostSearchOnceByTheGroupsState) {
    // The byte marks a report still to be made. Sending it clears the byte, so the second
    // activation stays silent until a test sets it again.
    standIn_->reportByte = 1;
    EXPECT_EQ(ActivateAndTakeEvent(), kSearchLostAloneEvent) << "no coordinator: alone";
    EXPECT_EQ(standIn_->reportByte, 0);
    EXPECT_EQ(ActivateAndTakeEvent(), 0u) << "the report went out already";

    ActorCoordinator coordinator;
    MemberSet::Add(&coordinator.members, first_->GetHandle());
    MemberSet::Add(&coordinator.members, standIn_->GetHandle());
    standIn_->coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    // The first row has no report counted yet and gives the seen event even without a seen entity.
    // Once one is counted, the seen entity decides: none gives the alone event, and the variant
    // set as that entity gives the seen event.
    const struct {
        int32_t reported;
        bool seen;
        uint64_t event;
    } cases[] = {
        {0, false, kSearchLostSeenEvent}, {1, false, kSearchLostAloneEvent}, {1, true, kSearchLostSeenEvent}};
    for (const auto& c : cases) {
        coordinator.reportedCount = c.reported;
        // An empty handle takes away the entity a former row may have set.
        ActorCoordinator::SetKeyedEntity(&coordinator, kSearchSeenKey,
                                         c.seen ? second_->GetHandle() : EntityHandle{});
        // The report in each row uses the byte up, so it is set again before the next activation.
        standIn_->reportByte = 1;
        EXPECT_EQ(ActivateAndTakeEvent(), c.event) << c.reported << " " << c.seen;
    }
}

TEST_F(Module25ReportTest, NoReportWithoutAnActiveSearchOrWithKnowledgeThatForbidsIt) {
    standIn_->reportByte = 1;
    // Starting the status afresh drops the stamp from the set-up, and with it the active search.
    TimedStatus::Init(&status_);
    EXPECT_EQ(ActivateAndTakeEvent(), 0u) << "the search is over";
    status_.current.stamp = SecondsToTime(10);

    secondKnowledge_.secondary = &entry_;
    // The byte is still 1 here because a refused report does not clear it, so these refusals need
    // no new setting between them.
    standIn_->knowledge = &secondKnowledge_;
    EXPECT_EQ(ActivateAndTakeEvent(), 0u) << "a secondary record";
    PrimaryKnowledge primary;
    primary.primary = &entry_;
    standIn_->knowledge = &primary;
    EXPECT_EQ(ActivateAndTakeEvent(), 0u) << "a primary record that does not allow it";
    LinkAllowingEntry allowing;
    primary.primary = &allowing;
    EXPECT_EQ(ActivateAndTakeEvent(), kSearchLostAloneEvent) << "a primary record that allows it";
    // The report just sent cleared the byte. It is set again, and the knowledge is removed, so
    // that the missing bound character is the only obstacle left.
    standIn_->reportByte = 1;
    standIn_->knowledge = nullptr;

    standIn_->boundCharacter = EntityHandle{};
    EXPECT_EQ(ActivateAndTakeEvent(), 0u) << "nothing bound";
    EXPECT_EQ(standIn_->reportByte, 1) << "kept for a later report";

    // The call before emptied the queue and added nothing, so a count of 0 speaks for this
    // activation alone.
    module_.Activate(second_, 0, 0);
    EXPECT_EQ(GetDeferredQueueStore()->count, 0) << "a variant C is no stand-in";
}

}  // namespace
