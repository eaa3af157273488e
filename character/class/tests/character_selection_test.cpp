/*
 * Tests how a character picks its next selection, when it counts as occupied, how it posts
 * attachment queries, how it handles record messages, and what becomes of its pointers when its
 * memory block moves. Most tests build a bare character, hang hand-made parts on it, call one
 * static function of Character and read the result from the character or from counters in the
 * parts. Point table, attachment queries and debug drawing are shared by the whole process, so
 * tests reset them, restore them or compare counts before and after. Parts local to a test are
 * generally detached before they go out of scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "character/class/area_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/debug_drawing.h"
#include "character/class/guarded_records.h"
#include "character/class/record_component.h"
#include "character/class/scalar_source.h"
#include "character/core/look_ahead_validator.h"
#include "engine/actors/selected_record.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/navigation/point_list.h"
#include "engine/points/point_table.h"
#include "engine/render/debug_draw_interface.h"
#include "engine/spatial/attachment_queries.h"
#include "engine/tick/state_runner.h"
#include "engine/world/keyed_values.h"
#include "engine/world/world.h"
#include "gameplay/actor_update_batch.h"
#include "navigation/inventory.h"
#include "navigation/target_slots.h"

namespace {

// The action object is null until a test sets one, so a selection test that doesn't concern
// actions runs without any.
class ActingCharacter : public Character {
public:
    CharacterActionObject* GetActionObject() const override { return action; }
    CharacterActionObject* action = nullptr;
};

// The test decides whether an action counts as running; the counters that record a start come from
// the base class.
class RunningAction : public CharacterActionObject {
public:
    bool IsActionRunning() const override { return running; }
    bool running = false;
};

// The same number serves twice: it is the index of the level point the override target stands at,
// and the value the one-entry set is then expected to select.
constexpr uint16_t kPoint = 17;

// Fill callback of the override slot. It writes one target, or none when there is no room, and
// returns how many it wrote. The argument is the entity the target belongs to, whose handle is
// read at each call. The point index 17 and the extra value 0x77 differ on purpose: a selection of
// 17 shows that the id comes from the index.
int32_t OneTarget(TargetEntry* entries, int32_t capacity, void* argument) {
    if (capacity < 1) return 0;
    entries[0] = TargetEntry{};
    entries[0].pointIndex = kPoint;
    entries[0].extra = 0x77;
    TargetEntry::SetHandle(&entries[0], static_cast<WorldEntity*>(argument)->GetHandle());
    return 1;
}

// Fixture with everything an evaluation needs: a component in slot 0, target slots and an empty
// selection set. Each test then takes away or adds the one thing it is about.
class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        c_.componentTable = CharacterComponentTable::Create();
        component_ = new SelectionComponent;
        ComponentTable::Set(c_.componentTable, 0, component_);
        TargetSlots::Reset(&slots_);
        c_.targetSlots = &slots_;
        // 99 is a marker: a test that still finds it knows the evaluation never wrote the target,
        // which a 0 could not tell apart from a target written as none.
        c_.lastSelectionTarget = 99;
    }
    // Members are destroyed in reverse order, so the slots go before the character that points at
    // them; the pointer is cleared first. The point table outlives the fixture, and without the
    // reset point 17 would still be live in the next test.
    void TearDown() override {
        TargetSlots::Reset(&slots_);
        c_.targetSlots = nullptr;
        PointTable::Reset(GetPointTable());
    }
    // The entry carries no id list. Entries keep the order of the calls, which decides between
    // equal weights.
    void Offer(uint64_t key, uint64_t action, float weight, uint32_t flags = 0) {
        ASSERT_TRUE(SelectionSet::Put(&c_.selectionSet, {key, action, weight, flags, nullptr, 0}));
    }
    // An override slot whose one target stands at a live point and belongs to `owner`.
    void AddOverrideTarget(WorldEntity* owner, const Vec4& at) {
        PointEntry point{};
        point.position = at;
        ASSERT_TRUE(PointTable::SetLevelPoint(GetPointTable(), kPoint, point));
        // The owner travels as a void pointer and the callback casts it back to WorldEntity. The
        // parameter therefore has to be a WorldEntity pointer too: a Character pointer handed over
        // directly would be cast back to a type it did not come from.
        const int32_t slot = TargetSlots::Add(&slots_, Character::kOverrideEntryKey, 4, 0,
                                              static_cast<TargetSlots::FillCallback>(&OneTarget), owner);
        ASSERT_GE(slot, 0);
        // The slot is marked after it was added, since the index that Add returns is what finds
        // its entry.
        TargetSlots::MarkReserved(&slots_.entries[slot], 0);
    }

    // Declared first, so it is in force before the character is built and until after it is
    // destroyed.
    ScopedAssertThrow assertThrow_;
    ActingCharacter c_;
    // A plain pointer to the component placed in the table, kept so that tests can set its
    // switches and read its counters.
    SelectionComponent* component_ = nullptr;
    TargetSlots slots_{};
};

// The byte is used up by the evaluation it suppresses. That evaluation returns before the
// component is asked to fill a request, and the next one runs normally and selects 0x55.
TEST_F(SelectionTest, TheSkipByteSkipsExactlyOneEvaluation) {
    Offer(1, 0x55, 1.0f);
    c_.selectionSkip = 1;
    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(c_.selectionSkip, 0);
    EXPECT_EQ(component_->requestsFilled, 0u);
    EXPECT_EQ(c_.lastSelection, 0u);
    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(c_.lastSelection, 0x55u);
}

// Closes one gate at a time and opens it again before the next, so each unchanged result has a
// single cause. The entry 0x55 stays on offer until the last step; a gate that failed to hold
// would show as 0x55 in place of the seeded 3.
TEST_F(SelectionTest, MissingOrUnwillingPartsLeaveTheLastSelection) {
    Offer(1, 0x55, 1.0f);
    c_.lastSelection = 3;
    component_->selectionBusy = 1;
    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(component_->requestsFilled, 0u) << "a busy component is not asked";
    EXPECT_EQ(c_.lastSelection, 3u);

    component_->selectionBusy = 0;
    // Declining stops the evaluation only for a character without a carrier;
    // TheRequestCarriesTheCharactersSituation covers the other case with the same switch.
    component_->declines = 1;
    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(c_.lastSelection, 3u) << "declined, and the character rides no carrier";

    component_->declines = 0;
    c_.targetSlots = nullptr;
    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(c_.lastSelection, 3u) << "no target slots";

    c_.targetSlots = &slots_;
    component_->refuses = 1;
    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(c_.lastSelection, 3u) << "the component refused the result";

    component_->refuses = 0;
    // All gates are open now, so the empty set alone is what leaves the selection at 3.
    SelectionSet::Clear(&c_.selectionSet);
    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(c_.lastSelection, 3u) << "nothing to select";
    EXPECT_EQ(c_.lastSelectionTarget, 99u);
}

// The entry of weight 9 needs a target and this request has none, so it drops out despite being
// the heaviest. Weights 1, 3 and 3 remain, and 0x20 wins over 0x30 because it was put in first.
TEST_F(SelectionTest, WithoutAnOverrideTargetTheWholeSetIsEvaluated) {
    Offer(1, 0x10, 1.0f);
    Offer(2, 0x20, 3.0f);
    Offer(3, 0x30, 3.0f);
    Offer(4, 0x40, 9.0f, SelectionSet::kNeedsTarget);
    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(c_.lastSelection, 0x20u) << "the heaviest the request allows, the earlier of a tie";
    EXPECT_EQ(c_.lastSelectionTarget, 99u) << "no override entry: the target is not touched";
    EXPECT_EQ(c_.overrideTargetSet, 0);
    EXPECT_EQ(component_->resultsAccepted, 1u);
}

// With an override target the character's own set is passed over, so 0x10 with weight 5 loses to
// the point's index. The target's entity is reported by its script id, 0xabc, and not by its
// handle or its id 5.
TEST_F(SelectionTest, AnOverrideTargetIsEvaluatedAloneAndNamesItsEntity) {
    Character owner;
    owner.id = 5;
    owner.scriptId = 0xabc;
    c_.transform.position = {10.0f, 0.0f, 0.0f, 1.0f};
    // Character at x 10, target at x 10 and z 4: in the character's frame that is x 0 and z 4,
    // while the override target itself keeps the world position.
    AddOverrideTarget(&owner, {10.0f, 0.0f, 4.0f, 1.0f});
    Offer(1, 0x10, 5.0f);
    char label[Character::kDebugTextSize] = "look";
    c_.debugText = label;

    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(c_.lastSelection, kPoint) << "the one-entry set selects the target's id";
    EXPECT_EQ(c_.lastSelectionTarget, 0xabcu);
    EXPECT_EQ(c_.overrideTargetSet, 1);
    EXPECT_FLOAT_EQ(c_.overrideTarget.z, 4.0f);
    const TargetEntry& entry =
        slots_.entries[TargetSlots::Find(&slots_, Character::kOverrideEntryKey)].targets[0];
    EXPECT_EQ(entry.label, label);
    EXPECT_FLOAT_EQ(entry.labelPoint.x, 0.0f) << "labelled in the character's frame";
    EXPECT_FLOAT_EQ(entry.labelPoint.z, 4.0f);

    // The selection still runs, but the target is overwritten with 0; the old 0xabc must not
    // linger once its entity cannot be found.
    owner.id = 6;  // the handle no longer resolves
    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(c_.lastSelectionTarget, 0u);
    // The label is local to this test, while the character lives on until the fixture is
    // destroyed.
    c_.debugText = nullptr;
}

// An entry flagged as starting an action goes to the action object instead of becoming the last
// selection. While the object is running the start is dropped and not kept for later: after the
// second evaluation the count is 1, not 2.
TEST_F(SelectionTest, AStartedActionGoesToAFreeActionObjectOnly) {
    RunningAction action;
    c_.action = &action;
    Offer(1, 0x66, 1.0f, SelectionSet::kStartsAction);
    action.running = true;
    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(action.actionsStarted, 0u);

    action.running = false;
    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(action.actionsStarted, 1u);
    EXPECT_EQ(action.startedAction, 0x66u);
    EXPECT_EQ(action.lastStart.hasTarget, 0) << "no override target: no position";
    EXPECT_EQ(c_.lastSelection, 0u) << "a started action is not a selection the component accepts";
    EXPECT_EQ(component_->resultsAccepted, 0u);
    c_.action = nullptr;
}

// EvaluateSelectionFor answers whether something could be selected with the given object as
// target. The one entry needs a target, so null gives false and an object gives true, unless the
// component refuses the result. It is a question only: the last selection stays 0 even after a
// yes.
TEST_F(SelectionTest, AnObjectGivesTheRequestATarget) {
    Offer(1, 0x40, 1.0f, SelectionSet::kNeedsTarget);
    Character other;
    other.transform.position = {0.0f, 0.0f, 3.0f, 1.0f};
    EXPECT_FALSE(Character::EvaluateSelectionFor(&c_, nullptr));
    EXPECT_TRUE(Character::EvaluateSelectionFor(&c_, &other));
    component_->refuses = 1;
    EXPECT_FALSE(Character::EvaluateSelectionFor(&c_, &other));
    EXPECT_EQ(c_.lastSelection, 0u) << "the question changes nothing";
}

TEST(SelectionSetTest, PutReplacesTheKeysEntryAndRemoveKeepsTheOrder) {
    SelectionSet set;
    ASSERT_TRUE(SelectionSet::Put(&set, {1, 10, 1.0f, 0, nullptr, 0}));
    ASSERT_TRUE(SelectionSet::Put(&set, {2, 20, 1.0f, 0, nullptr, 0}));
    // Putting key 1 again replaces its action and weight, so the count stays 2. Key 2 now wins
    // with 1.0 against 0.5, and once it is removed key 1 answers with its new action 11.
    ASSERT_TRUE(SelectionSet::Put(&set, {1, 11, 0.5f, 0, nullptr, 0}));
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(SelectionSet::Find(&set, 1)->action, 11u);
    SelectionRequest request;
    SelectionChoice choice;
    ASSERT_TRUE(SelectionSet::Evaluate(&set, request, &choice));
    EXPECT_EQ(choice.action, 20u);
    SelectionSet::Remove(&set, 2);
    ASSERT_TRUE(SelectionSet::Evaluate(&set, request, &choice));
    EXPECT_EQ(choice.action, 11u);
    SelectionSet::Put(&set, {1, 11, 0.0f, 0, nullptr, 0});
    EXPECT_FALSE(SelectionSet::Evaluate(&set, request, &choice)) << "no weight, no choice";
    // Keys start at 10 to stay clear of key 1, which is still in the set: a repeated key replaces
    // its entry and would not raise the count the loop waits for. A failed put ends the test, so
    // the loop cannot run on without progress.
    for (uint64_t key = 10; set.count < SelectionSet::kCapacity; ++key)
        ASSERT_TRUE(SelectionSet::Put(&set, {key, key, 1.0f, 0, nullptr, 0}));
    EXPECT_FALSE(SelectionSet::Put(&set, {99, 99, 1.0f, 0, nullptr, 0})) << "full";
}

// A character with a component table and nothing else, which must not count as occupied.
class OccupiedTest : public ::testing::Test {
protected:
    void SetUp() override { c_.componentTable = CharacterComponentTable::Create(); }

    ScopedAssertThrow assertThrow_;
    Character c_;
};

// Sets up each reason alone and takes it away again before the next, so that no earlier reason can
// answer for a later one.
TEST_F(OccupiedTest, EachReasonAloneOccupiesTheCharacter) {
    EXPECT_FALSE(Character::IsOccupied(&c_));

    EntityKeyedValues values;
    // The qualified name picks the member that belongs to WorldEntity, whatever Character itself
    // declares under that name.
    c_.WorldEntity::keyedValues = &values;
    ASSERT_TRUE(EntityKeyedValues::Set(&values, 0xd99e026ed62e5812, 1));
    EXPECT_TRUE(Character::IsOccupied(&c_));
    // The key stays present with value 0. What counts is the value, not whether the key exists.
    EntityKeyedValues::Set(&values, 0xd99e026ed62e5812, 0);
    EXPECT_FALSE(Character::IsOccupied(&c_)) << "an empty value";
    c_.WorldEntity::keyedValues = nullptr;

    CharacterComponentC busy;
    c_.GetComponentTable()->busyComponent = &busy;
    busy.busy = 1;
    EXPECT_TRUE(Character::IsOccupied(&c_));
    c_.GetComponentTable()->busyComponent = nullptr;

    BehaviourModule module;
    c_.activeModule = &module;
    c_.activeModuleIndex = 21;
    EXPECT_TRUE(Character::IsOccupied(&c_)) << "slot 21 without any record test";
    // The module has no state here, so 13 and 28, which do occupy the character with the right
    // record, do not. Modules13And28NeedTheirRecordAndAMovementThatIsNotHeld gives them one.
    for (int32_t index : {20, 13, 28, 5}) {
        c_.activeModuleIndex = index;
        EXPECT_FALSE(Character::IsOccupied(&c_)) << "slot " << index << ": its state names no record";
    }
    c_.activeModule = nullptr;
    // An index left over from an earlier module means nothing without an active module, even the
    // 21 that needs no further test.
    c_.activeModuleIndex = 21;
    EXPECT_FALSE(Character::IsOccupied(&c_)) << "no active module";
    c_.activeModuleIndex = -1;
}

// A first word other than 0 settles both answers: 1 gives true and true, 2 gives true and false
// although a later field holds 1. With a first word of 0 the two answers are independent. The rows
// {0, 3, 0} and {0, 3, 4} with a 1 further on have no effective state and still answer yes to
// being one, so the second answer must not be taken to imply the first.
TEST(MovementComponentTest, TheEffectiveStateComesFromTheFirstWordElseTheFallback) {
    struct Case {
        MovementComponent component;
        bool effective;
        bool one;
    };
    const Case cases[] = {
        {{{1, 0, 0}, 0, 0, 0}, true, true},  {{{2, 0, 0}, 0, 1, 0}, true, false},
        {{{0, 3, 4}, 1, 2, 0}, true, true},  {{{0, 3, 0}, 1, 1, 0}, false, true},
        {{{0, 3, 4}, 0, 1, 0}, false, true}, {{{0, 0, 0}, 0, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MovementComponent::HasEffectiveState(&c.component), c.effective) << c.component.baseWord;
        EXPECT_EQ(MovementComponent::IsEffectiveStateOne(&c.component), c.one) << c.component.baseWord;
    }
}

}  // namespace

namespace {

// The posted queries are kept in static storage, hence the reset on both sides of each test. The
// clock and the due frame both start at 40, so a query is due at once. The clock is declared
// before the character that points at it and so outlives it.
class AttachmentQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        AttachmentQueries::Reset();
        clock_.frame = 40;
        c_.clock = &clock_;
        c_.attachmentQuery.dueFrame = 40;
        c_.attachmentQuery.target = {0.0f, 0.0f, 5.0f, 1.0f};
    }
    void TearDown() override { AttachmentQueries::Reset(); }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Character c_;
};

// Reads as sums: A adds 0x2 to 0x800 and C adds 0x40, whatever the others are. B depends on A,
// adding 0x100 when A is set (0x802 to 0x902) and 0x4 when it is not (0x800 to 0x804).
TEST_F(AttachmentQueryTest, PostsOnlyInItsDueFrameWithTheFlagsOfItsModeBytes) {
    struct Case {
        uint8_t a, b, c;
        uint32_t flags;
    };
    const Case cases[] = {{1, 0, 0, 0x802}, {1, 0, 1, 0x842}, {1, 1, 0, 0x902}, {1, 1, 1, 0x942},
                          {0, 0, 0, 0x800}, {0, 0, 1, 0x840}, {0, 1, 0, 0x804}, {0, 1, 1, 0x844}};
    for (const Case& k : cases) {
        AttachmentQueries::Reset();
        // Cleared for each row, so that a 1 afterwards can only come from this call; it is
        // expected exactly when B is set.
        c_.physicsActive = 0;
        c_.attachmentQuery.attachA = k.a;
        c_.attachmentQuery.attachB = k.b;
        c_.attachmentQuery.attachC = k.c;
        Character::PostAttachmentQuery(&c_);
        // C posts a second query ahead of the main one. The main query therefore stays the last,
        // which is the one whose flags the table lists.
        EXPECT_EQ(AttachmentQueries::Count(), k.c != 0 ? 2 : 1) << k.flags;
        EXPECT_EQ(AttachmentQueries::Last().flags, k.flags);
        EXPECT_EQ(c_.physicsActive, k.b) << k.flags;
    }
    AttachmentQueries::Reset();
    // The frame must match exactly: one frame late, the query is not made up for. The eight rows
    // above all posted in frame 40, so posting does not move the due frame.
    clock_.frame = 41;
    Character::PostAttachmentQuery(&c_);
    EXPECT_EQ(AttachmentQueries::Count(), 0) << "not its frame";
}

// The target stands at z 5, so the candidates at z 1, 4 and 9 are 4, 1 and 4 units away and the
// middle one wins. The character stands untransformed at the origin, which makes the candidates'
// local positions world positions too.
TEST_F(AttachmentQueryTest, TheCandidateNearestTheTargetGivesThePointAndTheApproach) {
    AttachmentCandidate candidates[3] = {};
    // Zeroed memory is not an identity transform: without this the candidates would have no
    // facing, and the query runs along the facing.
    Transform::InitIdentity(&candidates[0].local);
    Transform::InitIdentity(&candidates[1].local);
    Transform::InitIdentity(&candidates[2].local);
    candidates[0].local.position = {0.0f, 0.0f, 1.0f, 1.0f};
    candidates[1].local.position = {0.0f, 0.0f, 4.0f, 1.0f};
    candidates[2].local.position = {0.0f, 0.0f, 9.0f, 1.0f};
    c_.attachmentQuery.candidates = candidates;
    c_.attachmentQuery.candidateCount = 3;
    Character::PostAttachmentQuery(&c_);
    const AttachmentQueryRecord posted = AttachmentQueries::Last();
    // The winner at z 4 faces +z: the query runs from one unit behind it to a quarter ahead.
    EXPECT_FLOAT_EQ(posted.start.z, 3.0f);
    EXPECT_FLOAT_EQ(posted.end.z, 4.25f);
    EXPECT_EQ(posted.entity, c_.GetHandle());

    // With the crossing byte a short query across the point goes first, half a unit each way.
    c_.attachmentQuery.attachC = 1;
    Character::PostAttachmentQuery(&c_);
    // The queries are not reset in between, so the list now holds the first main query, the
    // crossing one and the second main query. The crossing runs from 4 - 0.5 to 4 + 0.5.
    const AttachmentQueryRecord crossing = AttachmentQueries::Posted(1);
    EXPECT_EQ(crossing.flags, AttachmentQueries::kCrossingFlag);
    EXPECT_FLOAT_EQ(crossing.start.z, 3.5f);
    EXPECT_FLOAT_EQ(crossing.end.z, 4.5f);
    EXPECT_FLOAT_EQ(AttachmentQueries::Last().start.z, 3.0f);
    c_.attachmentQuery.attachC = 0;

    // With the developer switch on, every candidate is marked and a line goes to the winner.
    DebugDrawInterface* draw = DebugDrawInterface::Get();
    const DebugDrawInterface::Counts before = draw->Read();
    // A global switch, so it is turned off right after the one call it is meant for. The drawing
    // counts are shared as well, which is why differences are compared and not totals.
    g_attachmentCandidateDraw = 1;
    Character::PostAttachmentQuery(&c_);
    g_attachmentCandidateDraw = 0;
    const DebugDrawInterface::Counts after = draw->Read();
    EXPECT_EQ(after.markers - before.markers, 3u);
    EXPECT_EQ(after.lines - before.lines, 1u);
    Character::PostAttachmentQuery(&c_);
    EXPECT_EQ(draw->Read().markers, after.markers) << "nothing drawn with the switch off";
}

// The component sits in slot 5 and counts what reaches it. Each withheld record is recognised by
// the count staying at 1.
TEST(RecordMessageTest, TheRecordComponentTakesTheRecordUnlessAGateHoldsItBack) {
    ScopedAssertThrow assertThrow;
    Character c;
    c.componentTable = CharacterComponentTable::Create();
    auto* component = new RecordComponent;
    ComponentTable::Set(c.componentTable, 5, component);
    Character::RecordMessage record;
    record.code = 7;
    record.value = 2.5f;
    Character::HandleRecordMessage(&c, record);
    EXPECT_EQ(component->records, 1u);
    EXPECT_EQ(component->lastCode, 7);
    EXPECT_FLOAT_EQ(component->lastValue, 2.5f);

    record.code = 1024;
    Character::HandleRecordMessage(&c, record);
    EXPECT_EQ(component->records, 1u) << "an event record is not the component's";

    // Back to a code the component takes, so that only the announcement can hold the record back.
    record.code = 7;
    record.ignoreAnnounced = 1;
    c.worldFlags |= Character::kPlayerTeamFlag;
    Character::HandleRecordMessage(&c, record);
    EXPECT_EQ(component->records, 1u) << "an announced character ignores it";
}

// A selected record about the reaction item ends the reaction under way with the count the
// scalar source reports (none without a source), before the record goes on.
TEST(RecordMessageTest, ASelectedRecordAboutTheReactionItemEndsTheReactionWithTheSourcesCount) {
    ScopedAssertThrow assertThrow;
    class Ending : public Character {
    public:
        SelectedRecord* GetSelectedRecord() const override { return selected; }
        // Keeps every count it is given, so the test sees both how often a reaction was ended and
        // with what number.
        void EndReaction(float count) override { counts.push_back(count); }
        SelectedRecord* selected = nullptr;
        std::vector<float> counts;
    };
    Ending c;
    c.componentTable = CharacterComponentTable::Create();
    SelectedRecordDefinition definition;
    definition.itemCode = 188;
    definition.itemKey = 0x1f0ad2c4e6b8a935;
    SelectedRecord selected;
    selected.definition = &definition;
    ScalarSource source;
    source.SetCount(4);
    Character::RecordMessage record;
    record.code = 7;
    Character::HandleRecordMessage(&c, record);
    EXPECT_TRUE(c.counts.empty()) << "nothing selected";

    c.selected = &selected;
    c.scalarSource = &source;
    Character::HandleRecordMessage(&c, record);
    EXPECT_EQ(c.counts, std::vector<float>{4.0f});
    // The reaction still ends without a source, with 0: the second entry proves the call was made
    // and not skipped.
    c.scalarSource = nullptr;
    Character::HandleRecordMessage(&c, record);
    EXPECT_EQ(c.counts, (std::vector<float>{4.0f, 0.0f})) << "no source: no count";

    // Code and key must both match. The first pair has the right key with code 189, the second the
    // right code with a key one higher, and neither ends a reaction.
    for (const auto& [code, key] :
         {std::pair{189, 0x1f0ad2c4e6b8a935u}, std::pair{188, 0x1f0ad2c4e6b8a936u}}) {
        definition.itemCode = code;
        definition.itemKey = key;
        Character::HandleRecordMessage(&c, record);
    }
    EXPECT_EQ(c.counts.size(), 2u) << "another item";
}

// A character whose action gates the test sets.
class GatedCharacter : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool ActionGate() const override { return gate; }
    bool blocked = false;
    bool gate = false;
};

// Message 0x60177a97ecad7acb links its record to the character: taken while the character may
// act and its action gate is open, and never one it linked itself while it checks links.
TEST(RecordMessageTest, ALinkedRecordIsAppliedUnlessBlockedGatedOrLinkedByTheCharacterItself) {
    ScopedAssertThrow assertThrow;
    GatedCharacter c, other;
    c.componentTable = CharacterComponentTable::Create();
    auto* component = new RecordComponent;
    ComponentTable::Set(c.componentTable, 5, component);
    // The first row is the open case. The others close a gate or vary the link's owner and the
    // check, showing that a character's own link is refused only while the check is on.
    const struct {
        const char* what;
        bool blocked;
        bool gate;
        uint8_t linkCheck;
        const WorldEntity* owner;
        bool applied;
    } cases[] = {
        {"a plain link", false, false, 0, &other, true},
        {"blocked", true, false, 0, &other, false},
        {"the action gate closed", false, true, 0, &other, false},
        {"linked by itself while it checks links", false, false, 1, &c, false},
        {"linked by itself, not checking", false, false, 0, &c, true},
        {"linked by another while it checks links", false, false, 1, &other, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        c.blocked = k.blocked;
        c.gate = k.gate;
        c.linkCheckByte = k.linkCheck;
        Character::RecordMessage record;
        record.code = 7;
        record.owner = k.owner->GetHandle();
        // The component's counter runs on through the rows, so each row looks at the increase.
        const uint32_t before = component->records;
        NamedMessage m;
        m.id = 0x60177a97ecad7acb;
        m.AddArg(TypedValue::MakePointer(&record));
        c.HandleMessage(&m);
        EXPECT_EQ(component->records - before, k.applied ? 1u : 0u);
    }
}

// A character that keeps the messages its handler is given.
class Listening : public Character {
public:
    // Stores a copy, so the test can read the message after the call that sent it has returned.
    // The base handler is not called, so the message goes no further.
    void HandleMessage(NamedMessage* message) override { heard.push_back(*message); }
    std::vector<NamedMessage> heard;
};

// The message goes to the character's own handler with the character as sender. Its arguments in
// order are the kind, the record's position, the value, the widened value and the direction.
TEST(RecordMessageTest, AnEventRecordGoesOnAsAnEventMessageWithItsValueRange) {
    ScopedAssertThrow assertThrow;
    Listening c;
    Character::RecordMessage record;
    record.code = 1024;
    record.value = 2.0f;
    record.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    record.direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    Character::HandleRecordMessage(&c, record);
    ASSERT_EQ(c.heard.size(), 1u);
    const NamedMessage& m = c.heard[0];
    EXPECT_EQ(m.id, 0x4aa84350733e1c60u);
    EXPECT_EQ(m.sender, c.GetHandle());
    EXPECT_EQ(m.Arg(0).GetInt(), 2) << "kind 2";
    EXPECT_EQ(m.Arg(1).GetVector().z, 3.0f);
    EXPECT_EQ(m.Arg(2).GetFloat(), 2.0f);
    EXPECT_GT(m.Arg(3).GetFloat(), 2.0f) << "the value widened by the margin";
    EXPECT_EQ(m.Arg(4).GetVector().z, 1.0f);

    record.code = 7;
    Character::HandleRecordMessage(&c, record);
    EXPECT_EQ(c.heard.size(), 1u) << "another code goes to the record component";
}

// An index of -1 marks an entry that was not filled. Without an actor or without an answer the
// call returns 0; with the answer 9 it returns 1 and fills entry 0 alone.
TEST(RecordMessageTest, TheHandlersAnswerFillsTheFirstResultEntry) {
    class Answering : public Character {
    public:
        void HandleMessage(NamedMessage* message) override {
            if (answer) message->result = TypedValue::MakeInt(9);
        }
        bool answer = false;
    };
    Answering c;
    BatchEventMessage message;
    BatchResultEntry entries[kBatchResultCount];
    EXPECT_EQ(ActorUpdateWithDebugBatch(nullptr, message, entries), 0);
    EXPECT_EQ(ActorUpdateWithDebugBatch(&c, message, entries), 0);
    EXPECT_EQ(entries[0].index, -1) << "no answer, nothing filled";
    c.answer = true;
    EXPECT_EQ(ActorUpdateWithDebugBatch(&c, message, entries), 1);
    EXPECT_EQ(entries[0].index, 0);
    EXPECT_EQ(entries[0].value, 9);
    EXPECT_EQ(entries[1].index, -1);
}

}  // namespace

namespace {

constexpr uint64_t kModule13Record = 0xaa347e4eb9a21020;
constexpr uint64_t kModule28Record = 0x61cc20e3432dead;

class NamedState : public RunnerState {};
// Both descriptors create the same class; they differ in name and record key, and the state's
// behaviour plays no part in the test.
constexpr StateDescriptor kModule13State{&CreateStateInPlace<NamedState>, "module 13 record", kModule13Record,
                                         sizeof(NamedState)};
constexpr StateDescriptor kModule28State{&CreateStateInPlace<NamedState>, "module 28 record", kModule28Record,
                                         sizeof(NamedState)};

// With its own record running, module 13 or 28 occupies the character when the movement has no
// effective state or has state 1, and mode is not 2. Row two fails on the mode, row three on state
// 2, row six on the other module's record, and the last row because slot 20 is not tested for a
// record at all.
TEST(OccupiedModuleTest, Modules13And28NeedTheirRecordAndAMovementThatIsNotHeld) {
    ScopedAssertThrow assertThrow;
    Character c;
    BehaviourModule module;
    ASSERT_TRUE(StateRunner::Init(&module.runner, &module, sizeof(NamedState), 0));
    c.activeModule = &module;
    struct Case {
        int32_t index;
        const StateDescriptor* state;
        int32_t mode;
        int32_t firstWord;
        bool occupied;
    };
    const Case cases[] = {
        {13, &kModule13State, 0, 0, true},   // no effective state: occupied
        {13, &kModule13State, 2, 0, false},  // a held movement frees it
        {13, &kModule13State, 0, 2, false},  // an effective state other than 1
        {13, &kModule13State, 0, 1, true},   // effective state 1
        {28, &kModule28State, 0, 0, true},
        {28, &kModule13State, 0, 0, false},  // module 13's record does not count for 28
        {20, &kModule13State, 0, 0, false},
    };
    for (const Case& k : cases) {
        // The runner is switched and synced before the question is asked, so that IsOccupied sees
        // this row's state and not the one of the row before.
        StateRunner::SwitchTo(&module.runner, k.state);
        StateRunner::Sync(&module.runner);
        c.activeModuleIndex = k.index;
        c.groundMovement.mode = k.mode;
        c.groundMovement.stateWords[0] = k.firstWord;
        EXPECT_EQ(Character::IsOccupied(&c), k.occupied)
            << k.index << " mode " << k.mode << " word " << k.firstWord;
    }
    // The module was declared after the character and is destroyed before it, so the character has
    // to let go of it here.
    StateRunner::Destroy(&module.runner);
    c.activeModule = nullptr;
    c.activeModuleIndex = -1;
}

// Reads the request back from the copy the selection set keeps. The copy still holds the previous
// selection, 0x44, although the character has moved on to 0x55 by then.
TEST_F(SelectionTest, TheRequestCarriesTheCharactersSituation) {
    Offer(1, 0x55, 1.0f);
    Character carrier;
    carrier.id = 8;
    c_.carrierHandle = carrier.GetHandle();
    c_.lastSelection = 0x44;
    c_.transform.position = {3.0f, 1.0f, 7.0f, 1.0f};
    component_->declines = 1;  // a character on a carrier goes on all the same
    Character::EvaluateSelectionSet(&c_);
    const SelectionRequest& asked = c_.selectionSet.lastRequest;
    EXPECT_EQ(c_.selectionSet.evaluations, 1u);
    EXPECT_EQ(asked.carrier[0], 1);
    EXPECT_EQ(asked.carrier[1], 1);
    EXPECT_EQ(asked.lastSelection, 0x44u);
    EXPECT_EQ(asked.keys[0], SelectionRequest::kAnyKey);
    EXPECT_EQ(asked.keys[1], SelectionSet::KeyForPosition(c_.transform.position));
    EXPECT_EQ(asked.setting, -1);
    EXPECT_EQ(asked.variantFlag, 0) << "not a variant-C character";
    EXPECT_EQ(asked.hasTarget, 0);
    EXPECT_EQ(c_.lastSelection, 0x55u);
}

// The target at (2, 4, 6) less the character at (1, 2, 3) gives (1, 2, 3). The three values
// differ, so a mixed-up axis would show.
TEST_F(SelectionTest, AnOverrideTargetIsTakenInTheCharactersFrame) {
    Character owner;
    c_.transform.position = {1.0f, 2.0f, 3.0f, 1.0f};
    AddOverrideTarget(&owner, {2.0f, 4.0f, 6.0f, 1.0f});
    char label[Character::kDebugTextSize] = "look";
    c_.debugText = label;
    Character::EvaluateSelectionSet(&c_);
    EXPECT_EQ(c_.selectionSet.evaluations, 0u) << "the one-entry set is evaluated instead";
    EXPECT_EQ(c_.lastSelection, kPoint);
    const TargetEntry& entry =
        slots_.entries[TargetSlots::Find(&slots_, Character::kOverrideEntryKey)].targets[0];
    EXPECT_FLOAT_EQ(entry.labelPoint.x, 1.0f);
    EXPECT_FLOAT_EQ(entry.labelPoint.y, 2.0f);
    EXPECT_FLOAT_EQ(entry.labelPoint.z, 3.0f);
    c_.debugText = nullptr;
}

}  // namespace

namespace {

// The character at x 2 plus the offset (1, 0.5, 2) puts the point at (3, 0.5, 2), and the query
// starts one unit behind it, at z 1.
TEST_F(AttachmentQueryTest, TheOffsetIsTurnedWithTheBoneBeforeTheQueryRuns) {
    c_.transform.position = {2.0f, 0.0f, 0.0f, 1.0f};
    c_.attachmentQuery.offset = {1.0f, 0.5f, 2.0f, 0.0f};
    Character::PostAttachmentQuery(&c_);
    const AttachmentQueryRecord posted = AttachmentQueries::Last();
    EXPECT_FLOAT_EQ(posted.start.x, 3.0f) << "without a skeleton the character's own transform";
    EXPECT_FLOAT_EQ(posted.start.y, 0.5f);
    EXPECT_FLOAT_EQ(posted.start.z, 1.0f) << "a unit behind the offset point";
}

// Counts the calls and ignores the addresses; the test checks that the validator is told once.
class RelocationCountingValidator : public LookAheadValidator {
public:
    void Relocate(ptrdiff_t, const void*, const void*) override { ++relocations; }
    int32_t relocations = 0;
};

// Counts how often it hears that its block has moved.
class RelocationCountingArea : public AreaRecord {
public:
    void Relocated() override { ++relocations; }
    int32_t relocations = 0;
};

// Lays a character and a tail of 128 bytes in one static block, points members into the block, at
// its edges and outside it, and moves the whole to a second block. The range is half open: a
// pointer to the first byte is re-based, one to the byte just past the end is not. Most of the
// pointers are made-up addresses that are compared and never followed.
TEST(CharacterRelocationTest, PointersIntoTheBlockMoveAndTheOldEndDoesNot) {
    ScopedAssertThrow assertThrow;
    constexpr size_t kTail = 128;
    constexpr size_t kSize = sizeof(Character) + kTail;
    // The arrays are larger than the block being moved, so its end address is still inside the
    // array.
    alignas(32) static uint8_t oldBlock[kSize + 32];
    alignas(32) static uint8_t newBlock[kSize + 32];
    auto* c = new (oldBlock) Character;
    uint8_t* tail = oldBlock + sizeof(Character);
    static const uint64_t outsideIds[1] = {5};
    ASSERT_TRUE(
        SelectionSet::Put(&c->selectionSet, {1, 1, 1.0f, 0, reinterpret_cast<const uint64_t*>(tail), 1}));
    ASSERT_TRUE(SelectionSet::Put(&c->selectionSet, {2, 2, 1.0f, 0, outsideIds, 1}));
    c->ownedBlockC = reinterpret_cast<Character::SpawnBlockC*>(tail + 8);
    c->ownedBlockD = reinterpret_cast<Character::SpawnBlockD*>(oldBlock);  // the old begin moves
    c->eventTracker = reinterpret_cast<EventTracker*>(oldBlock + kSize);   // the old end does not
    c->guardedObject = reinterpret_cast<GuardedRecord*>(tail + 16);
    c->requestSlot = reinterpret_cast<ActionRequestHolder*>(tail + 24);
    c->reactionGate = reinterpret_cast<ReactionGateHolder*>(tail + 32);
    // The area record lives in the block: it hears of the move before its pointer moves.
    auto* area = new (tail + 64) RelocationCountingArea;
    c->areaRecord = area;
    c->componentTable = CharacterComponentTable::Create();
    auto* part = new TableComponent;
    ComponentTable::Set(c->componentTable, 28, part);
    // The look-ahead points and their validator live apart; a hit on the character moves.
    PointList points{};
    // The list itself stays where it is, but what its points hit may lie in the block: point 4
    // does and must follow, point 5 does not and must stay.
    points.points[4].hitObject = tail + 40;
    points.points[5].hitObject = outsideIds;
    c->lookAheadPoints = &points;
    RelocationCountingValidator validator;
    c->lookAheadValidator = &validator;
    // The inventory is allocated apart; the request the character handed it names the character.
    Inventory* inventory = new Inventory;
    c->inventory = inventory;
    Inventory::TakeRequest(inventory, outsideIds, c);

    auto* moved = static_cast<Character*>(RelocateEntity(c, kSize, newBlock));
    ASSERT_EQ(static_cast<void*>(moved), static_cast<void*>(newBlock));
    uint8_t* newTail = newBlock + sizeof(Character);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(moved->selectionSet.entries[0].ids), newTail);
    EXPECT_EQ(moved->selectionSet.entries[1].ids, outsideIds);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(moved->ownedBlockC), newTail + 8);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(moved->ownedBlockD), newBlock);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(moved->eventTracker), oldBlock + kSize);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(moved->guardedObject), newTail + 16);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(moved->requestSlot), newTail + 24);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(moved->reactionGate), newTail + 32);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(moved->areaRecord), newTail + 64);
    // Read through the old address, so the call reached the record at its old place.
    EXPECT_EQ(area->relocations, 1);
    EXPECT_EQ(moved->navAgent.extra.storage, moved->navAgent.extra.inlineStorage)
        << "the agent's trail points into the character and moves with it";
    EXPECT_EQ(part->relocations, 1u) << "one call for the one interface part of slots 27 to 31";
    EXPECT_EQ(moved->lookAheadPoints, &points) << "allocated apart: not re-based";
    EXPECT_EQ(points.points[4].hitObject, newTail + 40);
    EXPECT_EQ(points.points[5].hitObject, outsideIds);
    EXPECT_EQ(moved->lookAheadValidator, &validator);
    EXPECT_EQ(validator.relocations, 1);
    EXPECT_EQ(moved->inventory, inventory);
    EXPECT_EQ(inventory->requestHolder, moved) << "the inventory's request follows its holder";
    EXPECT_EQ(inventory->requestSubject, outsideIds);
    // From here on the made-up pointers and those to local objects are cleared, so that the
    // destructor does not meet them.
    Inventory::Release(inventory);
    moved->inventory = nullptr;
    moved->lookAheadPoints = nullptr;
    moved->lookAheadValidator = nullptr;
    moved->ownedBlockC = nullptr;
    moved->ownedBlockD = nullptr;
    moved->eventTracker = nullptr;
    moved->guardedObject = nullptr;
    moved->requestSlot = nullptr;
    moved->reactionGate = nullptr;
    moved->areaRecord = nullptr;
    // The character was built in a static array, so it is ended by an explicit destructor call and
    // not by delete. It is called once, on the moved character, which has taken the place of the
    // old one.
    moved->~Character();
}

}  // namespace
