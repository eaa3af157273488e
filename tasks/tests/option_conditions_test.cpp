/*
 * Checks how a character's options are judged and started, on two levels: single conditions
 * against a hand-filled context, and the whole step against a character with a list of one or two
 * options. The condition tests write fields of the context or definition and call a callback or
 * EvaluateConditions directly. The step tests prepare clock, knowledge record, list and character,
 * call Run, Select, Commit or Notify, and read the result from optionStatus, the list and the
 * character. Dispatch answers and counts, the coordinator registry and two switches are static and
 * outlive a test, so resets and their order matter. Several tests carry one character through many
 * situations, where each statement relies on the state left by those before it.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/actors/entity_actions.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/core/key_dispatch.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/nav_agent.h"
#include "tasks/action_tasks.h"
#include "tasks/option_conditions.h"
#include "tasks/option_step.h"
#include "tasks/situation_record.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"
#include "world/tests/world_fixture.h"

namespace {

// One unit of game time with 32 fraction bits below it, so whole units are written as multiples,
// such as 10 * kUnit.
constexpr GameTime kUnit = GameTime{1} << 32;

// Pass and Fail ignore the context, so a result bit in the mask depends on the entry's answer and
// id alone.
bool Pass(OptionContext*) {
    return true;
}
bool Fail(OptionContext*) {
    return false;
}
// Changes a saved float, so a test sees whether the snapshot was taken before or after it.
bool FailAndChangeSaved(OptionContext* c) {
    c->saved[0] = 99.0f;
    return false;
}

// The context points at the fixture's own definition, state and character. A test that writes one
// of these members therefore changes what the next callback reads, with no further setup call.
class OptionConditionsTest : public ::testing::Test {
public:
    void SetUp() override {
        context.definition = &definition;
        context.state = &state;
        context.character = &character;
        // The stat conditions look up their timers in this record, so it has to exist before a
        // test writes timers[3].
        character.situationRecord = SituationRecord::Create(character.GetHandle());
        ConditionTables::InitDefaults();
        // Dispatch answers and counts are static. They are reset both before and after a test,
        // because the checks compare exact counts and one left over from another test would shift
        // them.
        KeyDispatch::ResetForTests();
    }
    void TearDown() override { KeyDispatch::ResetForTests(); }

    // Declared first, so it is constructed before the other members and destroyed after them, and
    // is in force for their whole lifetime.
    ScopedAssertThrow assertThrow_;
    Character character;
    OptionDefinition definition;
    OptionState state;
    OptionContext context;
};

// In AND mode every entry runs after the first failure: the mask lists every pass, the first
// failure sets failed, and the snapshot is the one from before it. Bit ids are taken mod 64.
TEST_F(OptionConditionsTest, AndModeRunsEveryEntryAndKeepsTheSnapshotFromBeforeTheFailure) {
    // 67 mod 64 is 3, so the passes at indexes 0 and 2 set bits 1 and 3, a mask of 0x0a. The pass
    // with id 67 stands behind the first failure, which shows that the loop does not stop there.
    const ConditionEntry entries[] = {{1, &Pass}, {2, &FailAndChangeSaved}, {67, &Pass}, {4, &Fail}};
    context.saved[0] = 5.0f;
    // The last argument selects the mode: 0 asks that all entries pass, 1 is satisfied by a single
    // pass. The second argument is the number of entries.
    EXPECT_FALSE(EvaluateConditions(entries, 4, &context, 0));
    EXPECT_EQ(context.resultMask, (uint64_t{1} << 1) | (uint64_t{1} << 3));
    EXPECT_EQ(context.failed, 1);
    // saved[0] was 5 before the call and the failing callback wrote 99, so 5 here means the copy
    // was made ahead of that callback.
    EXPECT_EQ(context.snapshot[0], 5.0f);
    // A second evaluation after the failure keeps that snapshot.
    EXPECT_TRUE(EvaluateConditions(entries, 4, &context, 1)) << "one pass is enough in OR mode";
    // saved[0] already holds 99 when the second evaluation begins, so a snapshot taken anew at any
    // point in it would show 99.
    EXPECT_EQ(context.snapshot[0], 5.0f);

    // A separate context, since the first one already carries failed = 1 and a filled mask.
    OptionContext fresh;
    fresh.definition = &definition;
    const ConditionEntry failing[] = {{0, &Fail}, {9, &Fail}};
    EXPECT_FALSE(EvaluateConditions(failing, 2, &fresh, 1));
    EXPECT_TRUE(EvaluateConditions(entries, 0, &fresh, 0)) << "an empty list passes in AND mode";
}

TEST_F(OptionConditionsTest, StatListsModeCodesAndTheSharedTestFollowTheirRules) {
    // Timer 3 runs with 1.0 and the list entry asks for condition 3 with 0.5, so it counts as
    // held. Timer 4 is not started here, and condition 4 does not count as held even with a value
    // of 0.
    character.situationRecord->timers[3] = 1.0f;
    const OptionStat held[] = {{3, 0.5f}};
    const OptionStat notHeld[] = {{4, 0.0f}};
    const OptionStatList heldList{held, 1};
    const OptionStatList notHeldList{notHeld, 1};
    const OptionStatList empty{nullptr, 0};
    // One list is installed in all three roles, so a row gives the three answers that the same
    // list must produce.
    struct Case {
        const char* what;
        const OptionStatList* list;
        bool allOf;
        bool anyOf;
        bool noneOf;
    };
    // A missing list and an empty one are different things. Null fails the all-of and any-of tests
    // and passes none-of, while a list with a count of 0 passes all three.
    const Case cases[] = {
        {"no list", nullptr, false, false, true},
        {"an empty list", &empty, true, true, true},
        {"a held condition", &heldList, true, true, false},
        {"a condition not held", &notHeldList, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The definition stores pointers to lists on this test's stack, which must stay alive as
        // long as the callbacks may read them.
        definition.allOf = definition.anyOf = definition.noneOf = c.list;
        EXPECT_EQ(OptionCondition::StatAllOf(&context), c.allOf);
        EXPECT_EQ(OptionCondition::StatAnyOf(&context), c.anyOf);
        EXPECT_EQ(OptionCondition::StatNoneOf(&context), c.noneOf);
    }

    // A row is the definition's code, the context's code and the wanted answer. Equal codes are no
    // match here: 1 against 1 and 3 against 3 both fail. 4 and 5 meet the same context code 3 and
    // give opposite answers.
    const int32_t modes[][3] = {{0, 2, 1}, {1, 0, 1}, {1, 1, 0}, {4, 3, 1}, {5, 3, 0}, {3, 3, 0}};
    for (const auto& m : modes) {
        definition.modeCode = m[0];
        context.modeCode = m[1];
        EXPECT_EQ(OptionCondition::ModeCodeMatches(&context), m[2] != 0) << m[0] << " against " << m[1];
    }

    // r: acted within the span; the shared test runs only then, and its answer turns r.
    struct SharedCase {
        int32_t mode;
        bool within;
        bool shared;
        bool expected;
    };
    // In mode 1, acting within the span gives true, and a shared answer of true turns that into
    // false. Outside the span the result is false and a shared answer of true does not change it,
    // since it is not asked. Modes 0, 3 and 7 pass with both inputs false.
    const SharedCase shared[] = {
        {0, false, false, true}, {1, true, false, true},  {1, true, true, false},
        {1, false, true, false}, {3, false, false, true}, {7, false, false, true},
    };
    for (const SharedCase& s : shared) {
        definition.sharedMode = s.mode;
        context.withinActionSpan = s.within;
        context.sharedTest = s.shared;
        EXPECT_EQ(OptionCondition::TimedSharedTest(&context), s.expected) << "mode " << s.mode;
    }
    // 0x3c is 60, so the span is 60 of the units defined at the top.
    EXPECT_EQ(OptionCondition::kSharedSpan, 0x3c00000000);
}

// A dispatch callback dispatches once, keeping its answer, until its mark is cleared.
TEST_F(OptionConditionsTest, ADispatchRunsOnceUntilItsMarkIsCleared) {
    // The value is never read here; the definition just needs an address that is not null as its
    // dispatch target.
    int target = 0;
    definition.dispatchTarget = &target;
    KeyDispatch::SetAnswer(OptionCondition::kDispatchAKey, 1);
    EXPECT_TRUE(OptionCondition::DispatchA(&context));
    // The answer changes between the two calls, so a repeated dispatch would give itself away by
    // returning false.
    KeyDispatch::SetAnswer(OptionCondition::kDispatchAKey, 0);
    EXPECT_TRUE(OptionCondition::DispatchA(&context)) << "the kept answer";
    EXPECT_EQ(KeyDispatch::Count(OptionCondition::kDispatchAKey), 1u);
    // Two bits in two bytes belong together: the mark in flags says that the dispatch was made,
    // and bit 0 of secondFlags holds what it answered.
    EXPECT_EQ(state.secondFlags & 0x01, 0x01);
    // Only the mark goes, while the kept answer bit is still set. A false from the next call
    // therefore proves a new dispatch and not a read of the old bit. The cast narrows the int that
    // the bit operators produce.
    state.flags = static_cast<uint8_t>(state.flags & ~OptionState::kDispatchAMark);
    EXPECT_FALSE(OptionCondition::DispatchA(&context));
    EXPECT_EQ(KeyDispatch::Count(OptionCondition::kDispatchAKey), 2u);

    KeyDispatch::SetAnswer(OptionCondition::kDispatchBKey, 1);
    // With failed set, B answers false without dispatching and without marking the dispatch as
    // done. The count stays 0, and the first call after failed is cleared makes the real dispatch.
    context.failed = 1;
    EXPECT_FALSE(OptionCondition::DispatchB(&context)) << "not after an earlier failure";
    EXPECT_EQ(KeyDispatch::Count(OptionCondition::kDispatchBKey), 0u);
    context.failed = 0;
    EXPECT_TRUE(OptionCondition::DispatchB(&context));
    EXPECT_TRUE(OptionCondition::DispatchB(&context));
    EXPECT_EQ(KeyDispatch::Count(OptionCondition::kDispatchBKey), 1u);
    definition.dispatchTarget = nullptr;
    EXPECT_TRUE(OptionCondition::DispatchB(&context)) << "without a target";
}

TEST_F(OptionConditionsTest, TheHysteresisWidensTheRangeWhileTheOptionHolds) {
    OptionEntry entry;
    entry.definition = &definition;
    context.selected = &entry;
    // The fields are flags, minimum and maximum, and both bounds are switched on. The range is 1
    // to 2, and while the option holds, the hysteresis of 0.5 lifts the upper bound to 2.5.
    definition.value = {OptionRange::kMax | OptionRange::kMin, 1.0f, 2.0f};
    definition.hysteresis = 0.5f;
    context.optionValue = 1.5f;
    EXPECT_TRUE(OptionCondition::ValueWithHysteresis(&context));
    // The callback notes that the option holds in the state the context points at, which is the
    // fixture's state and not entry.state.
    EXPECT_EQ(state.hysteresis, 1);
    context.optionValue = 2.4f;
    EXPECT_TRUE(OptionCondition::ValueWithHysteresis(&context)) << "within the widened range";
    // 2.6 lies beyond even the widened maximum of 2.5, so the hold is dropped. The 2.4 that passed
    // a moment ago is then measured against the plain maximum of 2 and fails.
    context.optionValue = 2.6f;
    EXPECT_FALSE(OptionCondition::ValueWithHysteresis(&context));
    EXPECT_EQ(state.hysteresis, 0);
    context.optionValue = 2.4f;
    EXPECT_FALSE(OptionCondition::ValueWithHysteresis(&context)) << "no longer holding";
}

// Each callback against the values it reads, one row per situation.
TEST_F(OptionConditionsTest, EachCallbackPassesOnlyWhenItsValuesSaySo) {
    // Lives outside the loop, because the context keeps a pointer to it while the callback runs;
    // its content is reset for each row.
    OptionRelated related;
    // The id that owners are compared with. Rows that need a foreign owner use 0x99.
    context.scriptId = 0x51;
    context.now = 100.0f;
    // A row's setUp is a lambda without captures, which converts to a plain function pointer, so
    // the fixture and the related record are passed in as parameters.
    struct Case {
        const char* what;
        void (*setUp)(OptionConditionsTest*, OptionRelated*);
        OptionCallback callback;
        bool passes;
    };
    const Case cases[] = {
        {"a range's maximum itself",
         [](OptionConditionsTest* t, OptionRelated*) {
             // The bound is inclusive: 2.0 passes against a maximum of 2.0, and 2.01 in the next
             // row does not.
             t->definition.componentValue = {OptionRange::kMax, 0.0f, 2.0f};
             t->context.componentValue = 2.0f;
         },
         &OptionCondition::ComponentValueInRange, true},
        {"above the maximum",
         [](OptionConditionsTest* t, OptionRelated*) {
             t->definition.componentValue = {OptionRange::kMax, 0.0f, 2.0f};
             t->context.componentValue = 2.01f;
         },
         &OptionCondition::ComponentValueInRange, false},
        {"below the minimum",
         [](OptionConditionsTest* t, OptionRelated*) {
             t->definition.componentValue = {OptionRange::kMin, 1.0f, 0.0f};
             t->context.componentValue = 0.5f;
         },
         &OptionCondition::ComponentValueInRange, false},
        {"the list test flag",
         [](OptionConditionsTest* t, OptionRelated*) { t->context.flags = OptionContext::kListTest; },
         &OptionCondition::ForcedOrFlag, true},
        {"neither flag nor forced", [](OptionConditionsTest* t, OptionRelated*) { t->context.flags = 0x20; },
         &OptionCondition::ForcedOrFlag, false},
        {"own time without a related record",
         [](OptionConditionsTest* t, OptionRelated*) {
             // Without a related record there is no time to measure from, and the limit does not
             // hold the option back.
             t->definition.timeLimit = 5.0f;
             t->context.related = nullptr;
         },
         &OptionCondition::OwnTimeReached, true},
        {"own time not reached",
         [](OptionConditionsTest* t, OptionRelated* r) {
             // 100 - 97 is 3, short of the limit of 5.
             t->definition.timeLimit = 5.0f;
             r->time = 97.0f;
             t->context.related = r;
         },
         &OptionCondition::OwnTimeReached, false},
        {"own time of another owner",
         [](OptionConditionsTest* t, OptionRelated* r) {
             // The same 3 against 5 as above, but the record's first owner is 0x99 and the
             // context's id is 0x51, so the limit does not apply.
             t->definition.timeLimit = 5.0f;
             r->time = 97.0f;
             r->firstOwner = 0x99;
             t->context.related = r;
         },
         &OptionCondition::OwnTimeReached, true},
        {"owner check without a related record",
         [](OptionConditionsTest* t, OptionRelated*) {
             t->definition.ownerCheck = 1;
             t->context.related = nullptr;
         },
         &OptionCondition::OwnerMatches, true},
        {"owner check, another second owner",
         [](OptionConditionsTest* t, OptionRelated* r) {
             // The record exists this time, and its second owner 0x99 differs from the context's
             // 0x51. With a null record the check passes.
             t->definition.ownerCheck = 1;
             r->secondOwner = 0x99;
             t->context.related = r;
         },
         &OptionCondition::OwnerMatches, false},
        {"shared mode 2 far, shared test held",
         [](OptionConditionsTest* t, OptionRelated*) {
             // The offset of 0.5 is within the distance of 1, as in the next row. What makes this
             // row fail is the action within the span together with a shared answer of true.
             t->definition.sharedMode = 2;
             t->definition.sharedDistance = 1.0f;
             t->context.withinActionSpan = true;
             t->context.sharedTest = true;
             t->context.subjectOffset = 0.5f;
         },
         &OptionCondition::TimedSharedTest, false},
        {"shared mode 2 near",
         [](OptionConditionsTest* t, OptionRelated*) {
             t->definition.sharedMode = 2;
             t->definition.sharedDistance = 1.0f;
             t->context.subjectOffset = 0.5f;
         },
         &OptionCondition::TimedSharedTest, true},
        {"link mode 2, test true",
         [](OptionConditionsTest* t, OptionRelated*) {
             // Mode 2 asks for a false link test. Mode 1 fails on a false one, and mode 3 passes
             // with it.
             t->definition.linkMode = 2;
             t->context.linkTest = 1;
         },
         &OptionCondition::LinkModeMatches, false},
        {"link mode 2, test false",
         [](OptionConditionsTest* t, OptionRelated*) {
             t->definition.linkMode = 2;
             t->context.linkTest = 0;
         },
         &OptionCondition::LinkModeMatches, true},
        {"link mode 1, test false",
         [](OptionConditionsTest* t, OptionRelated*) {
             t->definition.linkMode = 1;
             t->context.linkTest = 0;
         },
         &OptionCondition::LinkModeMatches, false},
        {"link mode 3",
         [](OptionConditionsTest* t, OptionRelated*) {
             t->definition.linkMode = 3;
             t->context.linkTest = 0;
         },
         &OptionCondition::LinkModeMatches, true},
        {"coordinator stamp C too recent",
         [](OptionConditionsTest* t, OptionRelated*) {
             // Static, because the context keeps the address after the lambda has returned; an
             // ordinary local would be gone when the callback runs.
             static int entry = 0;
             t->context.coordinatorEntry = &entry;
             t->definition.coordinatorStamps[2] = {OptionRange::kMin, 10.0f, 0.0f};
             // 100 - 95 is an age of 5, under the minimum of 10.
             t->context.coordinatorStamps[2] = 95.0f;
         },
         &OptionCondition::CoordinatorStampCInRange, false},
        {"state time with result bits 6..8 set",
         [](OptionConditionsTest* t, OptionRelated*) {
             // 0x1c0 is bits 6, 7 and 8. With all three present the stamp of 90 stands, and 100 -
             // 90 gives 10 against a minimum of 5.
             t->context.resultMask = 0x1c0;
             t->state.stamps[0] = 90.0f;
             t->definition.minStateTime = 5.0f;
         },
         &OptionCondition::StateTimeReached, true},
        {"state time with bits 6 and 7 only",
         [](OptionConditionsTest* t, OptionRelated*) {
             // 0xc0 lacks bit 8. The stamp and the minimum are those of the row above, so the
             // missing bit alone makes the difference.
             t->context.resultMask = 0xc0;
             t->state.stamps[0] = 90.0f;
             t->definition.minStateTime = 5.0f;
         },
         &OptionCondition::StateTimeReached, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from defaults keeps a field written by one row from deciding the next.
        // componentValue, linkTest, subjectOffset and the coordinator stamps are not reset, so a
        // row that depends on one of them has to write it.
        definition = OptionDefinition{};
        state = OptionState{};
        related = OptionRelated{};
        context.flags = 0;
        context.resultMask = 0;
        // Set before setUp runs, so that a row can still replace the record with null.
        context.related = &related;
        context.coordinatorEntry = nullptr;
        context.withinActionSpan = false;
        context.sharedTest = false;
        c.setUp(this, &related);
        EXPECT_EQ(c.callback(&context), c.passes);
    }
    // A false answer keeps the answer bit clear and marks the dispatch.
    int target = 0;
    definition.dispatchTarget = &target;
    // The last row leaves its state behind, and the exact comparison of flags below needs all
    // other bits at zero.
    state = OptionState{};
    KeyDispatch::SetAnswer(OptionCondition::kDispatchAKey, 0);
    EXPECT_FALSE(OptionCondition::DispatchA(&context));
    EXPECT_EQ(state.flags, OptionState::kDispatchAMark);
}

// The fixed lists keep their bit ids and order.
TEST(OptionConditionLists, TheListsKeepTheirBitIdsInOrder) {
    // The order carries meaning. StateTimeReached sits at index 11 of list B with bit id 11 and
    // reads bits 6, 7 and 8. Bits 6 and 7 are ids of list A, so those results must be in the mask
    // before it runs. Bit 8 has no entry in either list.
    const uint32_t a[] = {14, 15, 16, 6, 7, 4};
    const uint32_t b[] = {13, 2, 17, 18, 19, 3, 23, 24, 25, 5, 10, 11, 9, 12, 26, 20, 21, 22, 0, 1};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(OptionCondition::kListA[i].bitId, a[i]);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(OptionCondition::kListB[i].bitId, b[i]);
    EXPECT_EQ(OptionCondition::kListB[11].callback, &OptionCondition::StateTimeReached);
    EXPECT_EQ(OptionCondition::kListC[0].bitId, 28u);
    EXPECT_EQ(OptionCondition::kListC[1].callback, &OptionCondition::DispatchA);
}

// ---- the option step ----

class SubjectRecord : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        return EntityHandle::FromEntity(out, subject);
    }
    bool IsValid() const override { return valid; }
    bool StateTestC() const override { return third; }
    GameTime* TimeSince(GameTime* out) const override { return &(*out = age); }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Init fills the whole structure first; after that only the position is replaced.
        HandleAndTransform::Init(out);
        out->transform.position = position;
        return out;
    }
    // Old enough by default to let a step start an option. An age of 10 units makes it stop with
    // kRecordTooYoung.
    GameTime age = 1000 * kUnit;
    Vec4 position{0, 0, 0, 1};
    WorldEntity* subject = nullptr;
    bool valid = true;
    bool third = false;
};

// Hands out whatever record points at, null included, and does not own it. A null is how a test
// reaches kNoRecord.
class OneRecordKnowledge : public ActorKnowledge {
public:
    OneRecordKnowledge() : ActorKnowledge(kSingleEntryProfile) { Flags |= kFlagA; }
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

// Turns the questions the step asks a character into plain fields, so a case can close one gate
// and leave the rest open. The defaults stop nothing: not busy, not blocked, gate A open, no held
// item and no tracked entity.
class BusyCharacter : public Character {
public:
    bool IsBusy() const override { return busy; }
    bool IsActionBlocked() const override { return blocked; }
    bool ActionGateA() const override { return gateA; }
    void* GetHeldItem() const override { return heldItem; }
    WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
    void* heldItem = nullptr;
    WorldEntity* tracked = nullptr;
    bool busy = false;
    bool blocked = false;
    bool gateA = true;
};

// Builds a character that no reason holds back, and one option that is not yet pending. The list
// is not attached in SetUp, so a test has to set character.optionList itself before it runs a
// step.
class OptionStepTest : public ::testing::Test {
public:
    void SetUp() override {
        // Far from zero, so that a stamp of 0 counts as long ago: 100000 units against a shared
        // span of 60.
        clock.now = 100000 * kUnit;
        character.clock = &clock;
        auto* knowledge = new OneRecordKnowledge;
        knowledge->record = &record;
        character.knowledge = knowledge;
        record.subject = &subject;
        // Must not be 0, because an owner of 0 in the related record stands for no owner.
        character.scriptId = 0x55;
        character.situationRecord = SituationRecord::Create(character.GetHandle());
        // Not 0 either: a chosenOptionId of 0 means that no option is preferred.
        definition.id = 0x0b;
        list.entries[0].definition = &definition;
        list.count = 1;
    }

    // First member, so it is constructed before the character and the record and destroyed after
    // them.
    ScopedAssertThrow assertThrow_;
    EntityClock clock{};
    BusyCharacter character;
    // Keeps the character's task controller while a case runs without one. It is null otherwise,
    // which tells the clean-up that there is nothing to put back.
    TaskController* savedController = nullptr;
    Character subject;
    Character other;
    SubjectRecord record;
    OptionDefinition definition;
    OptionList list;
};

// The reasons of the step, each the first that applies; a list that selects nothing is 13, no
// list 15, and a blocked character or a step of 0 leaves the code as it was.
TEST_F(OptionStepTest, TheStatusCodeIsTheFirstReasonThatApplies) {
    struct Case {
        const char* what;
        void (*setUp)(OptionStepTest*);
        int32_t status;
    };
    // A row breaks one thing and leaves the rest as the fixture built it, so the status can be
    // traced to that one reason. The last row breaks nothing and shows where an option that is not
    // pending ends up.
    const Case cases[] = {
        {"no option list", [](OptionStepTest* t) { t->character.optionList = nullptr; },
         OptionStep::kNoOptionList},
        {"a pending engine state", [](OptionStepTest* t) { Entity::SetStateFlagE(&t->character, true); },
         OptionStep::kPendingState},
        {"no tracked record",
         [](OptionStepTest* t) {
             static_cast<OneRecordKnowledge*>(t->character.knowledge)->record = nullptr;
         },
         OptionStep::kNoRecord},
        {"the record's third test", [](OptionStepTest* t) { t->record.third = true; },
         OptionStep::kRecordThirdTest},
        {"busy", [](OptionStepTest* t) { t->character.busy = true; }, OptionStep::kBusy},
        {"the movement failed",
         [](OptionStepTest* t) { Locomotion::SetMoveState(&t->character, Locomotion::kFailed); },
         OptionStep::kMovementMode4},
        {"the route position test fails", [](OptionStepTest* t) { t->character.navAgent.index = 0; },
         OptionStep::kRouteTest},
        {"the subject left the route since the last step",
         [](OptionStepTest* t) { t->list.positionFlag = 1; }, OptionStep::kPositionChanged},
        {"no situation record",
         [](OptionStepTest* t) {
             // Released first and then set to null, so the step sees no record and the clean-up
             // knows that it must create a new one.
             SituationRecord::Release(t->character.situationRecord);
             t->character.situationRecord = nullptr;
         },
         OptionStep::kNoSituation},
        {"nothing selected", [](OptionStepTest*) {}, OptionStep::kNothingApplied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Attached before setUp, since the first row takes the list away again.
        character.optionList = &list;
        c.setUp(this);
        OptionStep::Run(&character, 1.0f / 30.0f);
        // A failed EXPECT does not leave the loop, so the clean-up below still runs for the
        // following rows.
        EXPECT_EQ(character.optionStatus, c.status);
        // Back to the fixture's state for the next case.
        static_cast<OneRecordKnowledge*>(character.knowledge)->record = &record;
        record.valid = true;
        record.third = false;
        character.busy = false;
        Entity::SetStateFlagE(&character, false);
        Locomotion::Forget(&character);
        // Index 0 makes the route test run and fail; with kUnbound the step gets past it.
        character.navAgent.index = NavAgentRecord::kUnbound;
        // The flag is carried from one step to the next. A 1 left here would end later rows with
        // kPositionChanged, which -1 does not.
        list.positionFlag = -1;
        if (character.situationRecord == nullptr)
            character.situationRecord = SituationRecord::Create(character.GetHandle());
    }
    // A marker value. This character would otherwise get kNothingApplied, as in the last row, so
    // an unchanged 42 shows that the step returned before it wrote a status.
    character.optionStatus = 42;
    OptionStep::Run(&character, 0.0f);
    EXPECT_EQ(character.optionStatus, 42);
    character.blocked = true;
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.optionStatus, 42);
}

// A pending option that passes every list is selected and started; the notify dispatch names
// the list, its id, the character and the tracked entity.
TEST_F(OptionStepTest, APendingEligibleOptionStartsAndTheListIsNotified) {
    character.optionList = &list;
    list.entries[0].state.flags = OptionState::kPending;
    // Without forced, the option fails list B and is not chosen.
    definition.forced = 1;
    definition.noneOf = nullptr;
    definition.anyOf = nullptr;
    // An option without an all-of or any-of list fails those tests, while a list with a count of 0
    // passes them. Both are therefore set to this empty list; noneOf may stay null.
    const OptionStatList empty{nullptr, 0};
    definition.allOf = &empty;
    definition.anyOf = &empty;
    // No action type is set here. The option still counts as started, without a task of its own.
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.optionStatus, OptionStep::kStarted);
    EXPECT_EQ(list.current, 0);

    int target = 0;
    list.dispatchTarget = &target;
    list.id = 0x77;
    // Clears the counts so that the check for exactly one notify dispatch sees just the call that
    // follows.
    KeyDispatch::ResetForTests();
    OptionStep::Notify(&character, 1.0f);
    EXPECT_EQ(KeyDispatch::Count(OptionStep::kNotifyKey), 1u);
    // Sized to the largest argument count, so that LastArguments has room whatever number was
    // passed.
    uint64_t arguments[KeyDispatch::kMaxArguments];
    KeyDispatch::LastArguments(OptionStep::kNotifyKey, arguments);
    EXPECT_EQ(arguments[1], 0x77u);
    EXPECT_EQ(arguments[2], character.scriptId);
    OptionStep::Notify(&character, 0.0f);
    EXPECT_EQ(KeyDispatch::Count(OptionStep::kNotifyKey), 1u) << "not at a step of 0";
}

}  // namespace

namespace {

// The second option is the pending one: it is selected, started and found as the current one;
// the list binds the tracked character; a young record of a character keeps it from starting.
TEST_F(OptionStepTest, TheSelectionTakesThePendingOptionAndTheStepStartsIt) {
    OptionDefinition second;
    second.id = 0x0c;
    second.forced = 1;
    // Asks for the second time stamp, which the check of stamps[1] after Commit depends on.
    second.stampSecond = 1;
    const OptionStatList empty{nullptr, 0};
    second.allOf = second.anyOf = &empty;
    definition.forced = 1;
    // The first option is as eligible as the second. The pending flag alone tells them apart.
    definition.allOf = definition.anyOf = &empty;
    list.entries[1].definition = &second;
    list.entries[1].state.flags = OptionState::kPending;
    list.count = 2;
    character.optionList = &list;
    OptionEntry* option = nullptr;
    OptionState* state = nullptr;
    ASSERT_TRUE(OptionStep::Select(&character, &option, &state, 0, nullptr));
    EXPECT_EQ(option, &list.entries[1]);
    // The state handed back is the one inside the entry and no copy, so a caller that writes to it
    // changes the list.
    EXPECT_EQ(state, &list.entries[1].state);

    record.age = 10 * kUnit;  // a character subject seen just now
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.optionStatus, OptionStep::kRecordTooYoung);
    // Nothing but the age changes between the two runs, so the stopped step must have left the
    // option pending.
    record.age = 1000 * kUnit;
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.optionStatus, OptionStep::kStarted);
    EXPECT_EQ(list.current, 1);
    OptionEntry* found = nullptr;
    ASSERT_TRUE(OptionStep::FindCurrent(&character, &found, nullptr));
    EXPECT_EQ(found, &list.entries[1]);

    // A chosen option that was requested moves to started, stamping its second time.
    character.chosenOptionIndex = 1;
    list.entries[1].state.flags = OptionState::kStartRequested;
    list.time = -1.0f;
    // Commit uses up the chosen index and sets it to -1. The exact comparison also shows that the
    // started flag replaces the request and is not added to it.
    OptionStep::Commit(&character);
    EXPECT_EQ(list.entries[1].state.flags, OptionState::kStarted);
    EXPECT_GT(list.entries[1].state.stamps[1], 0.0f);
    EXPECT_EQ(character.chosenOptionIndex, -1);

    // Index 0 is a real entry, and -1 is the value for none; a test for nonzero would skip this
    // one.
    character.chosenOptionIndex = 0;
    list.entries[0].state.flags = OptionState::kStartRequested;
    OptionStep::Commit(&character);
    EXPECT_EQ(list.entries[0].state.flags, OptionState::kStarted) << "the first entry too";
    // An entry left as started would be returned at once by the next Select and hide what is
    // tested below.
    list.entries[0].state.flags = 0;

    // A preferred option that is not enabled is not listed; an empty list selects nothing.
    list.entries[1].state.flags = 0;
    list.current = -1;
    character.chosenOptionId = 0x0c;
    second.enabled = 0;
    definition.value = {OptionRange::kMax, 0.0f, -1.0f};  // the first never passes its value test
    list.entries[1].state.flags = OptionState::kPending;
    EXPECT_FALSE(OptionStep::Select(&character, &option, &state, 0, nullptr));
    list.count = 0;
    EXPECT_FALSE(OptionStep::Select(&character, &option, &state, 0, nullptr));
    // option still pointed at an entry from the first selection, so null here shows that a
    // selection without a result clears the out pointer.
    EXPECT_EQ(option, nullptr);
    character.optionList = nullptr;
    EXPECT_FALSE(OptionStep::Select(&character, &option, &state, 0, nullptr));
}

// Past the selection, the start: the developer switch, the two character gates, then the
// option's action as a task of its type: unregistered, a record of the wrong size, no
// controller, a push the controller refuses, a task that ends as it starts. A task that runs
// is recorded with the option, and the coordinator stamps the start.
TEST_F(OptionStepTest, StartingTheOptionsActionReportsEachFailureAndRecordsTheTask) {
    character.optionList = &list;
    const OptionStatList empty{nullptr, 0};
    definition.forced = 1;
    definition.allOf = definition.anyOf = &empty;
    // Both parameter records are prepared once and shared by the rows, which put either their
    // address or null into the definition.
    Task3382Params facing;
    Task3382Params::Init(&facing);
    Task5E3EParams turn;
    Task5E3EParams::Init(&turn);
    struct Case {
        const char* what;
        void (*setUp)(OptionStepTest*, Task3382Params*, Task5E3EParams*);
        int32_t status;
    };
    const Case cases[] = {
        {"the developer switch",
         [](OptionStepTest*, Task3382Params*, Task5E3EParams*) { OptionStep::HoldStartsSwitch = 1; },
         OptionStep::kStartsHeld},
        {"the item-use gate",
         [](OptionStepTest* t, Task3382Params*, Task5E3EParams*) { t->character.gateA = false; },
         OptionStep::kActionGateClosed},
        {"a module's update runs",
         [](OptionStepTest* t, Task3382Params*, Task5E3EParams*) {
             // Sets one bit in the first status byte; the clean-up sets that whole byte back to 0.
             t->character.statusFlags[0] |= Character::kModuleUpdating;
         },
         OptionStep::kMayNotAct},
        {"an unregistered type",
         [](OptionStepTest* t, Task3382Params*, Task5E3EParams*) { t->definition.actionType = 0x1234; },
         OptionStep::kNoActionType},
        {"a record of the wrong size",
         [](OptionStepTest* t, Task3382Params* p, Task5E3EParams*) {
             t->definition.actionType = Task3382::kTypeId;
             t->definition.actionParams = p;
             // The pointer is good and only the size is 8 bytes short. That alone gets the record
             // refused.
             t->definition.actionParamsSize = sizeof(*p) - 8;
         },
         OptionStep::kBadActionRecord},
        {"no record",
         [](OptionStepTest* t, Task3382Params* p, Task5E3EParams*) {
             // The opposite case: the size is right, but actionParams is still null from the
             // clean-up.
             t->definition.actionType = Task3382::kTypeId;
             t->definition.actionParamsSize = sizeof(*p);
         },
         OptionStep::kBadActionRecord},
        {"no task controller",
         [](OptionStepTest* t, Task3382Params* p, Task5E3EParams*) {
             t->definition.actionType = Task3382::kTypeId;
             t->definition.actionParams = p;
             t->definition.actionParamsSize = sizeof(*p);
             // Saved before it is cleared, because the character's pointer is the one the clean-up
             // must restore.
             t->savedController = t->character.taskController;
             t->character.taskController = nullptr;
         },
         OptionStep::kNoTaskController},
        {"a type without a factory",
         [](OptionStepTest* t, Task3382Params*, Task5E3EParams*) {
             // This type is known, unlike 0x1234 above, so the step gets as far as the push, and
             // the failure is a refusal instead of an unknown type.
             t->definition.actionType = Task5230::kTypeId;
         },
         OptionStep::kActionRefused},
        {"a task that ends as it starts",
         [](OptionStepTest* t, Task3382Params*, Task5E3EParams* p) {
             // Here the push is accepted, but the task has already ended when the step looks at
             // it. The option must then not become the current one.
             t->definition.actionType = Task5E3E::kTypeId;
             t->definition.actionParams = p;
             t->definition.actionParamsSize = sizeof(*p);
         },
         OptionStep::kActionEndedAtOnce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With no current option and a pending first entry, the step gets as far as the start, and
        // an index other than -1 afterwards would come from this row.
        list.current = -1;
        list.entries[0].state.flags = OptionState::kPending;
        c.setUp(this, &facing, &turn);
        OptionStep::Run(&character, 1.0f);
        EXPECT_EQ(character.optionStatus, c.status);
        EXPECT_EQ(list.current, -1) << "nothing started";
        // The switch is static, so it is turned off again after each row and not just at the end.
        OptionStep::HoldStartsSwitch = 0;
        character.gateA = true;
        character.statusFlags[0] = 0;
        definition.actionType = 0;
        definition.actionParams = nullptr;
        definition.actionParamsSize = 0;
        // Null for the rows that did not take the controller away; copying it without this test
        // would remove the character's controller.
        if (savedController != nullptr) character.taskController = savedController;
        savedController = nullptr;
        list.positionFlag = -1;
    }

    // The registry receives the address of a local, so the character's index is reset and the
    // registry cleared at the end of the test, before the coordinator is destroyed.
    ActorCoordinator coordinator;
    character.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    definition.actionType = Task3382::kTypeId;
    definition.actionParams = &facing;
    definition.actionParamsSize = sizeof(facing);
    list.entries[0].state.flags = OptionState::kPending;
    // Set beforehand so that the 0 checked below is the work of the start and not the default.
    list.entries[0].state.waiting = 1;
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.optionStatus, OptionStep::kStarted);
    TaskNode* running = TaskControllerBase::GetCurrentState(character.taskController);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(list.current, 0);
    // List and character refer to the same task node, the one the controller reports as running.
    EXPECT_EQ(list.actionObject, running);
    EXPECT_EQ(character.indexedRecordObject, running);
    EXPECT_EQ(list.chosenDefinition, &definition);
    EXPECT_EQ(list.entries[0].state.waiting, 0);
    EXPECT_EQ(coordinator.optionStamps[2], clock.now);
    EXPECT_EQ(character.actionStampB, clock.now);
    EXPECT_EQ(Entity::GetStamp(&character), clock.now);
    // Ends the running task while its parameter record and the coordinator still exist.
    TaskControllerBase::Clear(character.taskController);
    Locomotion::Forget(&character);
    character.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// Each rule of the selection on one listed option: a requested option returns at once, a
// failing list B or a veto keeps an option from being chosen, the current option's choice
// needs its sharing bit once another is chosen, and the owner check, the dispatch, the
// character's stamp, the route offset and the subject's host each reach their callbacks.
TEST_F(OptionStepTest, TheSelectionsRulesEachDecide) {
    character.optionList = &list;
    const OptionStatList empty{nullptr, 0};
    // Makes a definition eligible. It stores the address of empty, which therefore has to live as
    // long as the definitions are selected from.
    auto listed = [&](OptionDefinition* d) {
        d->forced = 1;
        d->allOf = d->anyOf = &empty;
    };
    // A successful selection writes its choice into the character. Without this reset, the chosen
    // id would count as a preference in the next call and the choice bit would still be set from
    // the last one.
    auto select = [&]() {
        character.chosenOptionId = 0;
        character.chosenOptionIndex = -1;
        character.statusFlags[3] = 0;
        return OptionStep::Select(&character, nullptr, nullptr, 0, nullptr);
    };
    listed(&definition);
    list.entries[0].state.flags = OptionState::kPending;
    ASSERT_TRUE(select());
    EXPECT_EQ(character.chosenOptionId, definition.id) << "a listed option is chosen";
    EXPECT_NE(character.statusFlags[3] & 0x08, 0);
    EXPECT_EQ(list.related.secondOwner, 0u) << "no owner check";
    // The selection claims the second owner only when the definition asks for the owner check.
    // Above, with the check off, the field stayed 0.
    definition.ownerCheck = 1;
    ASSERT_TRUE(select());
    EXPECT_EQ(list.related.secondOwner, character.scriptId);
    definition.ownerCheck = 0;
    // Put back by hand, since turning the check off is not expected to clear an owner already
    // written.
    list.related.secondOwner = 0;

    definition.forced = 0;  // list B fails
    EXPECT_FALSE(select());
    EXPECT_EQ(character.chosenOptionId, 0u) << "not listed";
    EXPECT_EQ(character.statusFlags[3] & 0x08, 0);
    definition.forced = 1;

    // The preferred option is listed by its enabled byte, but its own time limit vetoes it.
    character.chosenOptionId = definition.id;
    character.statusFlags[3] = 0;
    // The clock stands at 100000 units, far below a limit of 1e9, so the time is not reached.
    definition.timeLimit = 1.0e9f;
    OptionStep::Select(&character, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(character.statusFlags[3] & 0x08, 0) << "vetoed";
    definition.timeLimit = 0.0f;

    // An entry already requested or started is returned at once, the first one first.
    OptionDefinition second;
    second.id = 0x0c;
    listed(&second);
    list.entries[1].definition = &second;
    list.count = 2;
    // The entry that is merely requested comes second and the started one first; position in the
    // list decides between them, not the kind of flag.
    list.entries[0].state.flags = OptionState::kStarted;
    list.entries[1].state.flags = OptionState::kStartRequested;
    OptionEntry* option = nullptr;
    OptionState* state = nullptr;
    ASSERT_TRUE(OptionStep::Select(&character, &option, &state, 0, nullptr));
    EXPECT_EQ(option, &list.entries[0]);
    EXPECT_EQ(state, &list.entries[0].state);

    // The current option is chosen over an earlier choice only with its sharing bit.
    list.entries[0].state.flags = list.entries[1].state.flags = OptionState::kPending;
    // Entry 0 is considered first and chosen. Entry 1 is current but has no sharing bit, so it
    // cannot take the choice over until the bit is set below.
    list.current = 1;
    select();
    EXPECT_EQ(character.chosenOptionIndex, 0);
    EXPECT_EQ(list.selected, 0) << "the first pending option that is chosen";
    second.sharing = 1;
    select();
    EXPECT_EQ(character.chosenOptionIndex, 1);
    list.current = -1;
    // Under a preferred option the others are not considered.
    list.entries[1].state.flags = 0;
    character.chosenOptionId = second.id;
    EXPECT_FALSE(OptionStep::Select(&character, nullptr, nullptr, 0, nullptr));
    list.count = 1;

    // A held item that is not of kind 20 asks for its clip only while another option runs.
    HeldItem item{};
    character.heldItem = &item;
    EXPECT_TRUE(select());
    // The count has to include index 1 for it to be a real current option that differs from entry
    // 0.
    list.count = 2;
    list.current = 1;
    list.entries[1].state.flags = 0;
    EXPECT_FALSE(select()) << "the running option is not pending, and the change needs the clip";
    // The item is a local and the character belongs to the fixture, so the pointer is taken away
    // before the item is destroyed.
    character.heldItem = nullptr;
    EXPECT_TRUE(select());
    list.current = -1;
    list.count = 1;

    // The dispatch of list B runs while nothing before it failed.
    int target = 0;
    definition.dispatchTarget = &target;
    KeyDispatch::SetAnswer(OptionCondition::kDispatchBKey, 1);
    list.entries[0].state.flags = OptionState::kPending;
    EXPECT_TRUE(select());
    definition.dispatchTarget = nullptr;

    // The character's first stamp, taken now, is too recent for a minimum of 100 seconds.
    definition.characterStamps[0] = {OptionRange::kMin, 100.0f, 0.0f};
    character.actionStamp = clock.now;
    EXPECT_FALSE(select());
    definition.characterStamps[0] = {};
    definition.characterStamps[1] = {OptionRange::kMin, 100.0f, 0.0f};
    character.actionStampB = clock.now;
    EXPECT_FALSE(select()) << "the second stamp too";
    definition.characterStamps[1] = {};
    character.actionStampB = 0;
    character.actionStamp = 0;  // long ago: the shared test's span has passed

    // The shared test of mode 2 takes the offset to the record's position.
    definition.sharedMode = 2;
    definition.sharedDistance = 5.0f;
    // At 50 along x the record is beyond the shared distance of 5; at 1 it is within it.
    record.position = {50, 0, 0, 1};
    EXPECT_FALSE(select());
    record.position = {1, 0, 0, 1};
    EXPECT_TRUE(select());
    definition.sharedMode = 0;

    // The indexed entry's own option, not current, runs list C: its dispatch vetoes the choice.
    int own = 0;
    definition.dispatchTarget = &own;
    character.chosenOptionId = definition.id;
    // In list C a true answer counts against the option, so 1 vetoes the choice and 0 lets it
    // pass.
    KeyDispatch::SetAnswer(OptionCondition::kDispatchAKey, 1);
    list.entries[0].state = OptionState{};
    list.entries[0].state.flags = OptionState::kPending;
    EXPECT_FALSE(OptionStep::Select(&character, nullptr, nullptr, 0, &list.entries[0])) << "vetoed";
    KeyDispatch::SetAnswer(OptionCondition::kDispatchAKey, 0);
    // The vetoed call left DispatchA's mark and its answer in this state. Without a fresh state
    // the new answer of 0 would never be asked for.
    list.entries[0].state = OptionState{};
    list.entries[0].state.flags = OptionState::kPending;
    EXPECT_TRUE(OptionStep::Select(&character, nullptr, nullptr, 0, &list.entries[0]));
    definition.dispatchTarget = nullptr;

    // Entries past the count are not options.
    list.entries[1].state.flags = OptionState::kStartRequested;
    // The start time equals the clock, which inside the list would make the entry the one started
    // at this very time. The count is 1, so at index 1 it must have no effect. The division is
    // done in double and the quotient alone is narrowed to float.
    list.entries[1].state.startTime = static_cast<float>(static_cast<double>(clock.now) / ClockSpanFactor);
    // Entry 0 is taken out of the running, so a result could come only from the entry past the
    // count.
    list.entries[0].state.flags = 0;
    OptionEntry* beyond = nullptr;
    EXPECT_FALSE(OptionStep::Select(&character, &beyond, nullptr, 0, nullptr));
    EXPECT_FALSE(OptionStep::FindCurrent(&character, nullptr, nullptr));
    list.entries[1].state = OptionState{};
    list.entries[0].state.flags = OptionState::kPending;

    // With bits 6, 7 and the value test's bit 8 all passed, the state stamp stays as it was.
    definition.minStateTime = 5.0f;
    // Set 10 seconds back against a minimum of 5. Had the selection renewed the stamp, the time
    // held would be 0 and the test would fail.
    list.entries[0].state.stamps[0] =
        static_cast<float>(static_cast<double>(clock.now) / ClockSpanFactor) - 10.0f;
    EXPECT_TRUE(select()) << "held for 10 seconds";
    definition.minStateTime = 0.0f;

    // A subject carried by a live host is hosted.
    Character host;
    // The same option passed a moment ago, so the live host is the one thing that can make the
    // selection fail. The handle is cleared before host is destroyed.
    subject.hostHandle = host.GetHandle();
    EXPECT_FALSE(select());
    subject.hostHandle = EntityHandle{};
}

// The current option selected again keeps it, with status 0; not twice at one time, since an
// option that started at this very time ends the step. The hook selects only under its switch,
// and forgetting the character clears only its own references.
TEST_F(OptionStepTest,
       TheCurrentOptionKeepsItsChoiceTheHookWaitsForItsSwitchAndForgettingClearsOwnReferences) {
    character.optionList = &list;
    const OptionStatList empty{nullptr, 0};
    definition.forced = 1;
    definition.allOf = definition.anyOf = &empty;
    list.entries[0].state.flags = OptionState::kPending;
    OptionStep::Run(&character, 1.0f);
    ASSERT_EQ(character.optionStatus, OptionStep::kStarted);
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.optionStatus, 0);
    EXPECT_EQ(character.statusFlags[3] & 0x08, 0) << "started at this time: no choice";
    // One unit later the start time no longer equals the clock, so the step goes on to select and
    // finds the running option again.
    clock.now += kUnit;
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.optionStatus, 0);
    EXPECT_EQ(character.chosenOptionIndex, 0) << "kept";

    // A marker outside the list's single entry. It stays when the hook does nothing and becomes 0
    // when the hook selects.
    list.selected = 7;
    OptionStep::OnCharacterHook(&character);
    EXPECT_EQ(list.selected, 7) << "the switch is off by default";
    // The hook passes the current entry as the indexed one: its own option dispatches nothing.
    int target = 0;
    definition.dispatchTarget = &target;
    KeyDispatch::ResetForTests();
    // The switch is static, so it is on for just this one call.
    OptionStep::SelectOnHookSwitch = 1;
    OptionStep::OnCharacterHook(&character);
    OptionStep::SelectOnHookSwitch = 0;
    definition.dispatchTarget = nullptr;
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(KeyDispatch::Count(OptionCondition::kDispatchBKey), 0u);

    list.related.firstOwner = character.scriptId;
    // A different id on purpose: a version that cleared both owners without comparing them would
    // be caught here.
    list.related.secondOwner = character.scriptId + 1;
    OptionStep::ForgetCharacter(&character);
    EXPECT_EQ(list.related.firstOwner, 0u);
    EXPECT_EQ(list.related.secondOwner, character.scriptId + 1);
}

// Of the coordinator's other members, those that track the same subject with timer 34 running
// are shared, and those of them whose item does not block are free; the counts' ranges decide.
TEST_F(OptionStepTest, SharedAndFreeCountsComeFromTheCoordinatorsMembers) {
    character.optionList = &list;
    const OptionStatList empty{nullptr, 0};
    definition.forced = 1;
    definition.allOf = definition.anyOf = &empty;
    // Minimum and maximum are both 1, so exactly one shared member is wanted, and the maximum of 0
    // below allows no free one.
    definition.sharedCount = {OptionRange::kMin | OptionRange::kMax, 1.0f, 1.0f};
    definition.freeCount = {OptionRange::kMax, 0.0f, 0.0f};
    list.entries[0].state.flags = OptionState::kPending;
    ActorCoordinator coordinator;
    character.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    BusyCharacter sharing;
    BusyCharacter elsewhere;
    sharing.tracked = &subject;
    // Its timer 34 runs too, so the different tracked entity is what keeps this member out of the
    // count.
    elsewhere.tracked = &other;
    // All three join the coordinator. The character already has its situation record from SetUp,
    // so records are created for the other two alone.
    for (BusyCharacter* member : {&character, &sharing, &elsewhere}) {
        MemberSet::Add(&coordinator.members, member->GetHandle());
        if (member != &character) {
            member->situationRecord = SituationRecord::Create(member->GetHandle());
            member->situationRecord->timers[34] = 1.0f;
        }
    }
    auto select = [&]() {
        character.chosenOptionId = 0;  // no preferred option: list B decides
        return OptionStep::Select(&character, nullptr, nullptr, 0, nullptr);
    };
    character.tracked = &subject;  // the character itself is no other member
    // The character now meets both conditions itself. Were it counted, the shared count would be
    // 2, over the maximum of 1.
    character.situationRecord->timers[34] = 1.0f;
    HeldItem blocking{};
    // With 0x400 in its state word the item counts as blocking. The plain item used further down
    // does not.
    blocking.stateWord = 0x400;
    sharing.heldItem = &blocking;
    EXPECT_TRUE(select()) << "one shared, none free";
    HeldItem idle{};
    // The member is still shared, but now also free: 1 against a maximum of 0.
    sharing.heldItem = &idle;
    EXPECT_FALSE(select()) << "an item that does not block leaves it free";
    sharing.heldItem = nullptr;
    EXPECT_FALSE(select()) << "free without an item too";
    // The blocking item comes back first, so the free count is 0 again and the failure comes from
    // the shared count, now 0 against a minimum of 1.
    sharing.heldItem = &blocking;
    sharing.situationRecord->timers[34] = 0.0f;
    EXPECT_FALSE(select()) << "its timer 34 is out";
    // Releases the two records created in the loop above; the character's own record is not
    // touched.
    for (BusyCharacter* member : {&sharing, &elsewhere}) {
        SituationRecord::Release(member->situationRecord);
        member->situationRecord = nullptr;
    }
    character.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// After the selection the subject's item keeps the start back: held by this character (11) or
// being carried off (12). The list binds the tracked entity when it is a character.
TEST_F(OptionStepTest, TheSubjectsItemKeepsTheStartBackAndTheListBindsATrackedCharacter) {
    // A subject whose held item the test can set directly, since the step reads the item through
    // the virtual GetHeldItem.
    class Holder : public Character {
    public:
        void* GetHeldItem() const override { return item; }
        void* item = nullptr;
    } holder;
    record.subject = &holder;
    character.optionList = &list;
    character.tracked = &holder;
    const OptionStatList empty{nullptr, 0};
    definition.forced = 1;
    definition.allOf = definition.anyOf = &empty;
    HeldItem item{};
    holder.item = &item;
    // The item's user is the very character that wants to start, which is what gives
    // kSubjectItemHeld.
    item.user = character.GetHandle();
    list.entries[0].state.flags = OptionState::kPending;
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.optionStatus, OptionStep::kSubjectItemHeld);
    // The list is bound although the start was kept back, so binding does not wait for an option
    // to start.
    EXPECT_EQ(list.boundHandle, holder.GetHandle());
    // The user is cleared before carried is set, so that the second reason is seen by itself.
    item.user = EntityHandle{};
    item.carried = 1;
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.optionStatus, OptionStep::kSubjectItemCarried);
    item.carried = 0;
    // The flag was raised once, before the first run. Both stopped steps left the option pending,
    // and now it starts.
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.optionStatus, OptionStep::kStarted);
    character.tracked = nullptr;
    OptionStep::Run(&character, 1.0f);
    EXPECT_FALSE(list.boundHandle.IsSet());
    // holder is a local and is destroyed before the fixture's record, so the record is pointed
    // back at the fixture's subject.
    record.subject = &subject;
}

// A stopped step clears the indexed object when its list says so; the current option with a
// hold value takes the related record for its owner, and gives it back once it holds none.
TEST_F(OptionStepTest, AStoppedStepClearsTheIndexedObjectAndAHeldOptionOwnsTheRelatedRecord) {
    character.optionList = &list;
    // Only its address is used, as an object the character can refer to.
    int object = 0;
    Character::SetIndexedRecordObject(&character, &object);
    // Any stop with a reason would do; being busy is easily switched on and off.
    character.busy = true;
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.indexedRecordObject, &object) << "the list does not ask";
    list.flags = OptionList::kClearsObjectOnStop;
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.indexedRecordObject, nullptr);
    character.busy = false;
    // The list still has its clearing flag. A step that ends because an option started at this
    // very time counts as no stop, so the object must survive it.
    list.entries[0].state.startTime = static_cast<float>(static_cast<double>(clock.now) / ClockSpanFactor);
    Character::SetIndexedRecordObject(&character, &object);
    OptionStep::Run(&character, 1.0f);
    EXPECT_EQ(character.indexedRecordObject, &object) << "an option started at this time ends no reason";
    // No longer equal to the clock, so the selections below are not cut short.
    list.entries[0].state.startTime = -1.0f;

    const OptionStatList empty{nullptr, 0};
    definition.forced = 1;
    definition.allOf = definition.anyOf = &empty;
    definition.holdValue = 1.0f;
    list.entries[0].state.flags = OptionState::kPending;
    // The hold value works for the current option, so entry 0 is made current before the
    // selection.
    list.current = 0;
    ASSERT_TRUE(OptionStep::Select(&character, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(list.related.firstOwner, character.scriptId);
    // A value of 0 means no hold, and the selection then gives the record back by setting its
    // first owner to 0.
    definition.holdValue = 0.0f;
    ASSERT_TRUE(OptionStep::Select(&character, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(list.related.firstOwner, 0u);
}

TEST(OptionStateBits, TheCurrentEntryKeepsBits0To4AndTheOthers0To2) {
    OptionList list;
    list.count = 2;
    list.current = 1;
    // Three entries are filled while the count is 2, so the third shows whether the loop respects
    // the count.
    for (int32_t i = 0; i < 3; ++i) list.entries[i].state.flags = list.entries[i].state.secondFlags = 0xff;
    OptionList::KeepStateBits(&list);
    EXPECT_EQ(list.entries[2].state.flags, 0xff) << "past the count";
    // 0xff keeps bits 0 to 2 as 0x07, and the current entry keeps bits 0 to 4 as 0x1f.
    EXPECT_EQ(list.entries[0].state.flags, 0x07);
    EXPECT_EQ(list.entries[1].state.flags, 0x1f);
    // Bit 0 of secondFlags, where DispatchA keeps its answer, is cleared in the current entry as
    // well as in the other.
    EXPECT_EQ(list.entries[0].state.secondFlags, 0xfe);
    EXPECT_EQ(list.entries[1].state.secondFlags, 0xfe);
    // A null list is accepted; the call only has to return.
    OptionList::KeepStateBits(nullptr);
}

class OptionWorldTest : public WorldFixture {};

// The step runs for every character of the pool, once each.
TEST_F(OptionWorldTest, RunAllStepsEveryCharacterOfThePool) {
    auto* a = EnterAt<Character>(1.0f);
    auto* b = EnterAt<Character>(2.0f);
    Settle();
    // Set to 0 first, so that the codes checked below must have been written by the step.
    a->optionStatus = b->optionStatus = 0;
    // The return value is the number of characters stepped. Neither has an option list, so both
    // end with the same early reason.
    EXPECT_EQ(OptionStep::RunAll(manager_, 1.0f), 2);
    EXPECT_EQ(a->optionStatus, OptionStep::kNoOptionList);
    EXPECT_EQ(b->optionStatus, OptionStep::kNoOptionList);
}

}  // namespace
