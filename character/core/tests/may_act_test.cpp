/*
 * Checks the yes-or-no gates that decide whether a character may act, along with the flags and
 * time stamps they read. GateCharacter turns the virtual answers into plain fields, so a test can
 * start from a passing state, spoil one condition and expect the gate to close. The fixture
 * supplies a clock at 1000 seconds, which tests advance by hand to tell an old stamp from a new
 * one. Interaction points, blocked areas, exclusions, the player and the two global switches are
 * shared, so tests that touch them put them back themselves; the fixture has no TearDown.
 */
#include <gtest/gtest.h>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "components/character_component0.h"
#include "components/slot_components.h"
#include "engine/actors/attached_children.h"
#include "engine/actors/entity_exclusion.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/animation/sequence_object.h"
#include "engine/core/assert.h"
#include "engine/spatial/area_service.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/events/event_post.h"

namespace {

// One second of GameTime: the low 32 bits are the fraction, so subtracting 1 gives the smallest
// step below a whole duration.
constexpr GameTime kUnit = GameTime{1} << 32;

// The defaults let a character act: allowed is true and the blocking answers are false. A test
// that needs a refusal changes one field and leaves the rest alone.
class GateCharacter : public Character {
public:
    bool IsStateBlockA() const override { return blockA; }
    bool IsStateBlockB() const override { return blockB; }
    bool IsStateBlockC() const override { return blockC; }
    bool IsStateBlockD() const override { return blockD; }
    bool IsInOverrideState() const override { return inOverride; }
    bool IsVetoedByLink() const override { return vetoed; }
    void* GetCurrentTarget() const override { return target; }
    const InteractiveEntity* GetUsedInteractive() const override { return used; }
    bool blockA = false;
    bool blockB = false;
    bool blockC = false;
    bool blockD = false;
    bool inOverride = false;
    bool vetoed = false;
    void* target = nullptr;
    const InteractiveEntity* used = nullptr;
    bool IsActionBlocked() const override { return blocked; }
    bool IsActionAllowed() const override { return allowed; }
    bool IsEngaged() const override { return engaged; }
    bool IsAlerted() const override { return alerted; }
    bool HasOptionA() const override { return optionA; }
    bool HasOptionB() const override { return optionB; }
    bool IsSequenceOverridden() const override { return overridden; }
    const SequenceObject* GetSequenceObject() const override { return sequence; }
    void* GetHeldItem() const override { return held; }
    bool blocked = false;
    bool allowed = true;
    bool engaged = false;
    bool alerted = false;
    bool optionA = false;
    bool optionB = false;
    bool overridden = false;
    const SequenceObject* sequence = nullptr;
    HeldItem* held = nullptr;
    WorldEntity* GetFallbackTrackedEntity() const override { return fallback; }
    WorldEntity* fallback = nullptr;
};

class MayAct : public ::testing::Test {
public:
    void SetUp() override {
        clock_.now = 1000 * kUnit;
        c_.clock = &clock_;
    }
    // The character owns its knowledge and releases it with itself.
    void MakeReady() {
        // Knowledge is created just when it is missing, so calling this again between cases
        // neither leaks nor replaces the object.
        if (c_.knowledge == nullptr) c_.knowledge = new CharacterKnowledge;
        c_.registryEntry = &entry_;
        skeleton_.state = 2;
        c_.animationDriver.skeleton = &skeleton_;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    GateCharacter c_;
    EventPost entry_;
    Skeleton skeleton_{0, nullptr, nullptr};
};

// Each row fails one test of the gate in its order; the earlier ones pass.
TEST_F(MayAct, CanActNowFailsAtTheFirstFailingTest) {
    MakeReady();
    EXPECT_TRUE(Character::CanActNow(&c_)) << "a skeleton state of 2 passes";
    const struct {
        const char* what;
        void (*fail)(MayAct*);
    } cases[] = {
        {"state flag bit 0", [](MayAct* t) { t->c_.stateFlags |= 1; }},
        {"action blocked", [](MayAct* t) { t->c_.blocked = true; }},
        {"action not allowed", [](MayAct* t) { t->c_.allowed = false; }},
        {"no knowledge", [](MayAct* t) { t->c_.knowledge = nullptr; }},
        {"no coordinator entry", [](MayAct* t) { t->c_.registryEntry = nullptr; }},
        {"skeleton state 3", [](MayAct* t) { t->skeleton_.state = 3; }},
    };
    // The no-knowledge row clears the pointer but not the object. The pointer is kept here and put
    // back before MakeReady runs, which would otherwise allocate a second knowledge and leak the
    // first.
    ActorKnowledge* const knowledge = c_.knowledge;
    for (const auto& k : cases) {
        k.fail(this);
        EXPECT_FALSE(Character::CanActNow(&c_)) << k.what;
        c_.knowledge = knowledge;
        // Every field a row can spoil is restored, here or in MakeReady; a leftover would make the
        // following rows fail for the wrong reason.
        c_.stateFlags = 0;
        c_.blocked = false;
        c_.allowed = true;
        MakeReady();
    }
}

TEST_F(MayAct, ClearingBusyAlwaysStampsAndGivesUpAHeldPoint) {
    // The points are shared between tests, so they are reset at both ends of this one.
    InteractionPoints::Reset();
    InteractionPoints::Place(7, Vec4{1, 0, 1, 1});
    Character::SetBusy(&c_, true);
    EXPECT_TRUE(c_.IsBusy());
    // While the character is busy there is no end time yet, and kNeverTime stands for that.
    EXPECT_EQ(c_.busyEndStamp, kNeverTime);
    Character::SetBusy(&c_, false);
    EXPECT_EQ(c_.busyEndStamp, 1000 * kUnit);

    InteractionRecord point;
    point.pointId = 7;
    Character::SetInteractionRecord(&c_, point, true);
    // Moving the clock on by one second separates a new stamp, 1001, from the one already written,
    // 1000.
    clock_.now += kUnit;
    Character::SetBusy(&c_, false);
    EXPECT_EQ(c_.busyEndStamp, 1001 * kUnit) << "stamped when already clear";
    // Giving up the point has three effects, checked in turn: the stored record becomes invalid,
    // its flag bit 0x02 drops, and the point itself no longer has a user.
    EXPECT_FALSE(InteractionRecord::IsValid(Character::GetInteractionRecord(&c_)));
    EXPECT_EQ(Character::InteractionFlags(&c_) & 0x02, 0);
    EXPECT_EQ(InteractionPoints::GetUser(7), nullptr);
    InteractionPoints::Reset();
}

// A record with nothing but a subject, for tests where the handle is what matters.
class TrackedEntry : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    EntityHandle subject;
};

// Lets a test choose the primary entry directly. The entry is borrowed, while the knowledge itself
// belongs to the character it is assigned to.
class TrackedKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return entry; }
    KnowledgeEntryBase* entry = nullptr;
};

TEST_F(MayAct, AStaleTrackedHandleIsNotMarkedAndTheStampFollowsFlag7) {
    auto* knowledge = new TrackedKnowledge;
    c_.knowledge = knowledge;
    TrackedEntry entry;
    knowledge->entry = &entry;
    AttachedStateB marked;
    marked.markByte = 0x80;
    auto target = std::make_unique<WorldEntity>();
    target->attachedState = &marked;
    entry.subject = target->GetHandle();
    // The mark must be seen while the target lives; otherwise the false answer after the reset
    // would prove nothing about stale handles.
    ASSERT_TRUE(Character::IsBusyOrTargetMarked(&c_));
    target.reset();  // the slot goes stale
    EXPECT_FALSE(Character::IsBusyOrTargetMarked(&c_));

    // The target is gone, so from here on it is the busy flag that makes StampMarkedTarget find
    // something to stamp.
    Character::SetBusy(&c_, true);
    Character::StampMarkedTarget(&c_);
    EXPECT_EQ(c_.flag7ClearStamp, 1000 * kUnit);
    clock_.now += kUnit;
    // A stamp is written just while the field holds kNeverTime, so a second later it still reads
    // 1000.
    Character::StampMarkedTarget(&c_);
    EXPECT_EQ(c_.flag7ClearStamp, 1000 * kUnit) << "stamped only once";

    // Switching flag 7 on also sets the clear stamp back to kNeverTime, which lets the next marked
    // period be stamped afresh.
    Character::SetStatusFlag7(&c_, true);
    EXPECT_EQ(c_.flag7OnStamp, 1001 * kUnit);
    EXPECT_EQ(c_.flag7ClearStamp, kNeverTime);
    clock_.now += kUnit;
    Character::SetStatusFlag7(&c_, true);
    EXPECT_EQ(c_.flag7OnStamp, 1001 * kUnit) << "no change, no stamp";
    Character::StampMarkedTarget(&c_);
    EXPECT_EQ(c_.flag7ClearStamp, kNeverTime) << "not while flag 7 is set";
    Character::SetStatusFlag7(&c_, false);
    // Despite its name, flag7OnStamp records the last change in either direction: 1001 when the
    // flag went on, 1002 when it went off.
    EXPECT_EQ(c_.flag7OnStamp, 1002 * kUnit);
    Character::StampMarkedTarget(&c_);
    EXPECT_EQ(c_.flag7ClearStamp, 1002 * kUnit);
}

TEST_F(MayAct, TheRegionStampHoldsAtExactlyItsDuration) {
    c_.regionStamp = 990 * kUnit;
    // The stamp is 1000 - 990 = 10 seconds old. A duration of exactly 10 still holds, and one tick
    // less does not.
    EXPECT_TRUE(Character::IsWithinTimeOfStamp(&c_, 10 * kUnit));
    EXPECT_FALSE(Character::IsWithinTimeOfStamp(&c_, 10 * kUnit - 1));
    // With this bit set the age no longer counts, so even a duration of 0 passes.
    Character::BusyFlags2(&c_) |= 0x01;
    EXPECT_TRUE(Character::IsWithinTimeOfStamp(&c_, 0)) << "region flag B";
    // The argument says whether the region flag counts. The character is not busy, so without the
    // flag the answer is false.
    EXPECT_TRUE(Character::GetBusyOrRegionFlag(&c_, true));
    EXPECT_FALSE(Character::GetBusyOrRegionFlag(&c_, false));
}

TEST_F(MayAct, TheOptionCopiesFollowTheVirtualTestsAndWhatIsCarried) {
    c_.optionA = true;
    Character::RefreshOptionFlagA(&c_);
    Character::RefreshOptionFlagB(&c_);
    // Bit 0x02 mirrors option A and bit 0x04 option B. The mask reads both, so a refresh that
    // touched the other's bit would show.
    EXPECT_EQ(Character::BusyFlags2(&c_) & 0x06, 0x02);
    c_.optionA = false;
    c_.optionB = true;
    // A refresh must clear as well as set: A is off now, and its bit has to go while B's comes on.
    Character::RefreshOptionFlagA(&c_);
    Character::RefreshOptionFlagB(&c_);
    EXPECT_EQ(Character::BusyFlags2(&c_) & 0x06, 0x04);

    Character::RefreshCarriedOptionFlag(&c_);
    EXPECT_FALSE(Character::UsesCarriedOption(&c_));
    AttachedChild* first = Entity::SpawnAttachedChild(&c_, 1);
    AttachedChild* second = Entity::SpawnAttachedChild(&c_, 2);
    ASSERT_NE(second, nullptr);
    AttachedChild::SetParameter(first, 0x1463f19817580dec, TypedValue::MakeBool(false));
    // The parameter is false on the first child and true on the second, so the search may not stop
    // at the first child that has it.
    AttachedChild::SetParameter(second, 0x1463f19817580dec, TypedValue::MakeBool(true));
    Character::RefreshCarriedOptionFlag(&c_);
    EXPECT_TRUE(Character::UsesCarriedOption(&c_));
    Entity::ReleaseChildren(&c_);
    Character::RefreshCarriedOptionFlag(&c_);
    EXPECT_FALSE(Character::UsesCarriedOption(&c_));
}

TEST_F(MayAct, ASequenceOfOneEntryIsNeverAtItsEnd) {
    SequenceObject sequence;
    c_.sequence = &sequence;
    // A sequence is at its end when it has more than one entry and its index has reached the
    // count. Index 1 of 2 is not there yet, 2 of 2 is, and with a single entry even index 5 is
    // not.
    const struct {
        int32_t count;
        int32_t index;
        bool atEnd;
    } cases[] = {{1, 5, false}, {2, 1, false}, {2, 2, true}, {3, 9, true}};
    for (const auto& k : cases) {
        sequence.entryCount = k.count;
        sequence.currentIndex = k.index;
        EXPECT_EQ(Character::IsSequenceAtEnd(&c_), k.atEnd) << k.count << " " << k.index;
    }
    sequence.entryCount = 1;
    // One entry alone gives false, as the first row shows, so this true comes from the override.
    c_.overridden = true;
    EXPECT_TRUE(Character::IsSequenceAtEnd(&c_)) << "an overridden sequence is at its end";
}

TEST_F(MayAct, FreeToActStopsAtItsFirstFailingTest) {
    EXPECT_FALSE(c_.IsFreeToAct()) << "no component table";
    auto* table = CharacterComponentTable::Create();
    c_.componentTable = table;
    EXPECT_TRUE(c_.IsFreeToAct());
    c_.engaged = true;
    EXPECT_FALSE(c_.IsFreeToAct()) << "engaged and not alerted";
    // Engagement blocks just while the character is not alerted, so raising the second flag
    // reopens the gate without clearing the first.
    c_.alerted = true;
    EXPECT_TRUE(c_.IsFreeToAct());
    table->locked = 1;
    EXPECT_FALSE(c_.IsFreeToAct()) << "the table's lock";
    table->locked = 0;

    HeldItemDefinition definition{};
    HeldItem item{};
    item.definition = &definition;
    c_.held = &item;
    EXPECT_FALSE(c_.IsFreeToAct()) << "a held item not of kind 20";
    // The item is still held; the override bit lifts that objection and nothing else has changed.
    Character::BusyFlags(&c_) |= 0x02;
    EXPECT_TRUE(c_.IsFreeToAct()) << "the engagement override";
    c_.held = nullptr;
}

TEST_F(MayAct, TheBypassBitsAndTheBlockedArea) {
    // A default character has selector key 0, which counts as having no selector and leaves
    // nothing to refuse.
    EXPECT_TRUE(Character::IsTargetSelectable(&c_)) << "no variant selector";
    AreaService* areas = GetAreaService();
    AreaService::Reset(areas);
    EXPECT_TRUE(Character::IsOutsideBlockedArea(&c_));
    Character::BusyFlags3(&c_) |= 0x40;
    EXPECT_TRUE(Character::IsOutsideBlockedArea(&c_));
    AreaService::AddBlockedArea(areas, Vec4{0, 0, 0, 1}, 2.0f);
    // The area is centred on the origin, where a default character stands.
    EXPECT_TRUE(AreaService::Contains(areas, c_.transform.position));
    EXPECT_FALSE(AreaService::Contains(areas, Vec4{2, 0, 0, 1})) << "strictly inside";
    // The area service is shared, so the blocked area must not outlive this test.
    AreaService::Reset(areas);
    EXPECT_TRUE(Character::HasSelectableVariant(&c_));
    Character::SetStatusFlag3(&c_, true);
    EXPECT_TRUE(Character::IsStatusFlag3Set(&c_));
    EXPECT_FALSE(Character::IsKnowledgeSetFlag2(&c_)) << "no knowledge";
}

// The defaults describe a known, seen, unconfirmed subject in state 2. A test changes one of them
// to see which gate depends on it.
class PrimaryEntry : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool IsKnown() const override { return known; }
    bool IsSeen() const override { return seen; }
    bool IsConfirmed() const override { return confirmed; }
    int32_t GetStateValue() const override { return state; }
    EntityHandle subject;
    bool known = true;
    bool seen = true;
    bool confirmed = false;
    int32_t state = 2;
};

TEST_F(MayAct, ThePrimaryGatesFollowTheRecordAndItsSubject) {
    auto* knowledge = new TrackedKnowledge;
    c_.knowledge = knowledge;
    PrimaryEntry entry;
    knowledge->entry = &entry;
    Character subject;
    WorldEntity thing;
    entry.subject = subject.GetHandle();
    EXPECT_TRUE(Character::IsPrimaryTargetInState2(&c_));
    entry.state = 3;
    EXPECT_FALSE(Character::IsPrimaryTargetInState2(&c_));
    entry.state = 2;

    EXPECT_FALSE(Character::IsPrimaryCharacterActionable(&c_)) << "no entry and no follow-up";
    // Confirmation is enough without a coordinator entry; registryEntry is still null here.
    entry.confirmed = true;
    EXPECT_TRUE(Character::IsPrimaryCharacterActionable(&c_));
    entry.confirmed = false;
    c_.registryEntry = &entry_;
    EXPECT_TRUE(Character::IsPrimaryCharacterActionable(&c_)) << "the coordinator's key test is false";
    // With an unconfirmed record the answer hangs on the coordinator's key: this value closes the
    // gate, and the 0 before and after leaves it open.
    entry_.engineKey = 0x21b06238fc4153dd;
    EXPECT_FALSE(Character::IsPrimaryCharacterActionable(&c_));
    entry_.engineKey = 0;
    // The subject resolves, but to a plain entity, so both gates refuse it although the record's
    // own answers are unchanged.
    entry.subject = thing.GetHandle();
    EXPECT_FALSE(Character::IsPrimaryCharacterActionable(&c_)) << "not a character";
    EXPECT_FALSE(Character::IsPrimaryTargetInState2(&c_));
    entry.subject = subject.GetHandle();
    entry.known = false;
    EXPECT_FALSE(Character::IsPrimaryCharacterActionable(&c_));
    entry.known = true;
    // The record is whole again, so this bit alone is the reason for the refusal; it is cleared
    // before engagement is tried in the same way.
    c_.targetPositionFlags = 0x08;
    EXPECT_FALSE(Character::IsPrimaryCharacterActionable(&c_));
    c_.targetPositionFlags = 0;
    c_.engaged = true;
    EXPECT_FALSE(Character::IsPrimaryCharacterActionable(&c_));
}

TEST_F(MayAct, NotKnownOrStaleAsksTheNewestRecordAboutTheEntity) {
    Character subject;
    EXPECT_TRUE(c_.IsNotKnownOrStale(&subject)) << "no knowledge";
    c_.allowed = false;
    // Without knowledge the answer was true, so this false shows that the allowed test comes
    // before the knowledge is looked at.
    EXPECT_FALSE(c_.IsNotKnownOrStale(&subject)) << "the action is not allowed";
    c_.allowed = true;
    auto* knowledge = new CharacterKnowledge;
    c_.knowledge = knowledge;
    EXPECT_TRUE(c_.IsNotKnownOrStale(&subject)) << "no record";
    EXPECT_TRUE(c_.IsNotKnownOrStale(nullptr));
}

TEST_F(MayAct, ModuleActionsStopAtTheirFirstFailingTest) {
    c_.behaviourState = BehaviourStateRecord::Create();
    EXPECT_FALSE(Character::CanStartModuleAction(&c_, 3, true)) << "neither module 31 nor 34 enabled";
    // Module 34 lies beyond 32 bits, so the one must be widened before the shift; shifting a plain
    // int that far is undefined.
    c_.behaviourState->enableMask = uint64_t{1} << 34;
    EXPECT_TRUE(Character::CanStartModuleAction(&c_, 3, true));
    // Pointers to members let one loop raise and lower a different flag per row, with the other
    // blocks left off.
    const struct {
        const char* what;
        bool GateCharacter::*flag;
    } blocks[] = {{"action blocked", &GateCharacter::blocked},
                  {"state block A", &GateCharacter::blockA},
                  {"override state", &GateCharacter::inOverride},
                  {"state block B", &GateCharacter::blockB},
                  {"state block C", &GateCharacter::blockC}};
    for (const auto& k : blocks) {
        c_.*k.flag = true;
        EXPECT_FALSE(Character::CanStartModuleAction(&c_, 3, true)) << k.what;
        c_.*k.flag = false;
    }
    c_.activeModuleIndex = 0;
    EXPECT_FALSE(Character::CanStartModuleAction(&c_, 3, true)) << "module 0 active";
    // An index of -1 means no active module, whereas 0 is a real module and blocks.
    c_.activeModuleIndex = -1;

    // Up to here there was no component table, and the action could start without one. The
    // steering conditions come into play once slot 0 holds a movement component.
    c_.componentTable = CharacterComponentTable::Create();
    CharacterComponent0* movement = CharacterComponent0::Create(&c_);
    ASSERT_NE(movement, nullptr);
    ComponentTable::Set(c_.componentTable, 0, movement);
    EXPECT_TRUE(Character::CanStartModuleAction(&c_, 3, true));
    movement->steering.lastChangeStamp = clock_.now;
    EXPECT_FALSE(Character::CanStartModuleAction(&c_, 3, true)) << "steering changed this instant";
    // kNeverTime means steering has not changed, which leaves the lock as the one remaining
    // obstacle.
    movement->steering.lastChangeStamp = kNeverTime;
    movement->steering.locked = 1;
    EXPECT_FALSE(Character::CanStartModuleAction(&c_, 3, true));
    movement->steering.locked = 0;
    // The last argument true waives the need for a tracked entity. With false the same character
    // is refused, since its fallback is null.
    EXPECT_FALSE(Character::CanStartModuleAction(&c_, 3, false)) << "no tracked entity";
}

TEST_F(MayAct, TheHeldAndUsedObjectGates) {
    EXPECT_FALSE(Character::IsHeldOrForced(&c_));
    // Block D answers by itself, with no item held.
    c_.blockD = true;
    EXPECT_TRUE(Character::IsHeldOrForced(&c_));
    c_.blockD = false;
    Character user;
    HeldItem item{};
    item.user = user.GetHandle();
    item.secondUser = c_.GetHandle();
    // A forced item counts under three conditions together: the global item rule is on, the first
    // user is set and the second user is set.
    item.forced = 1;
    c_.held = &item;
    EXPECT_FALSE(Character::IsHeldOrForced(&c_)) << "the item rule is off";
    g_itemRuleSwitch = 1;
    EXPECT_TRUE(Character::IsHeldOrForced(&c_));
    item.secondUser = EntityHandle{};
    EXPECT_FALSE(Character::IsHeldOrForced(&c_)) << "needs both users";
    // The switch is global and would otherwise change the held-item answers in later tests.
    g_itemRuleSwitch = 0;
    c_.held = nullptr;

    InteractiveEntity object;
    object.kind = 1;
    object.useFlags = 0x04;
    c_.used = &object;
    // The object is in use and has a passing kind and flag, so what is lacking is that it be the
    // current target too.
    EXPECT_FALSE(Character::IsTargetUsedObject(&c_)) << "not the current target";
    c_.target = &object;
    EXPECT_TRUE(Character::IsTargetUsedObject(&c_));
    // Bits 0x01 and 0x02 do not qualify, unlike the 0x04 that passed just before.
    object.useFlags = 0x03;
    EXPECT_FALSE(Character::IsTargetUsedObject(&c_));
    object.useFlags = 0x08;
    object.kind = 0;
    EXPECT_FALSE(Character::IsTargetUsedObject(&c_));
    c_.used = nullptr;

    // The argument chooses the field: true reads modeWord, false reads headingEquipMode.
    c_.modeWord = 3;
    EXPECT_TRUE(Character::IsModeWord3(&c_, true));
    c_.modeWord = 2;
    EXPECT_FALSE(Character::IsModeWord3(&c_, true));
}

TEST_F(MayAct, AVetoedCharacterIsNotFreeInCategoriesOneAndSeven) {
    c_.componentTable = CharacterComponentTable::Create();
    auto* classifier = new CharacterComponent2;
    ComponentTable::Set(c_.componentTable, 2, classifier);
    // The classifier reads the animation of this entity, so the back pointer must be set before it
    // is asked for a category.
    classifier->entity = &c_;
    classifier->linkPoint = {100.0f, 0.0f, 0.0f, 1.0f};  // far: the approach has not arrived
    AnimationComponent* animation = Entity::CreateAnimationComponent(&c_);
    // The second graph has to be marked present for its state to be considered.
    animation->graphBPresent = 1;
    c_.vetoed = true;
    // The second graph's state decides the category: none, approaching, at the object, leaving.
    const std::pair<int32_t, uint64_t> states[] = {{0, 0},
                                                   {1, CharacterComponent2::kApproachState},
                                                   {6, 0x1940576f7903e462},
                                                   {7, CharacterComponent2::kExitState}};
    for (const auto& [category, hash] : states) {
        AnimState state{hash, 0.0f, 0, 0.0f};
        // The state lives for one pass of the loop. The pointer is replaced on each pass and
        // cleared after the last, so it does not outlast the object; a hash of 0 means no active
        // state.
        animation->graphB.activeState = hash != 0 ? &state : nullptr;
        // The category is confirmed first, so a wrong classification is not mistaken for a wrong
        // gate.
        ASSERT_EQ(classifier->ClassifyOwnerState(), category);
        // The veto stays on throughout, yet it closes the gate just in categories 1 and 7; in 0
        // and 6 the character remains free.
        EXPECT_EQ(c_.IsFreeToAct(), category != 1 && category != 7) << category;
        EXPECT_EQ(Character::IsMovementCategory6(&c_), category == 6) << category;
    }
    animation->graphB.activeState = nullptr;
}

TEST_F(MayAct, AModuleActionOnATrackedCharacterNeedsModule31Or34AndNoExclusionOrGuard) {
    c_.behaviourState = BehaviourStateRecord::Create();
    c_.behaviourState->enableMask = uint64_t{1} << 31;
    Character tracked;
    c_.fallback = &tracked;
    EXPECT_TRUE(Character::CanStartModuleAction(&c_, 3, false)) << "module 31 alone";
    // Exclusions are kept outside the entity, so this one is lifted again before the guard is
    // tried.
    SetEntityExcluded(&tracked, true);
    EXPECT_FALSE(Character::CanStartModuleAction(&c_, 3, false)) << "an excluded target";
    SetEntityExcluded(&tracked, false);
    SetPlayerCharacter(&tracked);
    // The guard needs both parts: the switch on and the target being the player character. With
    // the switch off, the same player target is accepted again.
    g_moduleActionGuard = 1;
    EXPECT_FALSE(Character::CanStartModuleAction(&c_, 3, false)) << "the guarded distinguished character";
    g_moduleActionGuard = 0;
    EXPECT_TRUE(Character::CanStartModuleAction(&c_, 3, false));
    // The tracked character is local, so neither the player slot nor the fallback may keep
    // pointing at it.
    SetPlayerCharacter(nullptr);
    c_.fallback = nullptr;
}

// Each small read answers from its own bit or field, and a missing object gives its fixed answer.
TEST_F(MayAct, SmallReadsFollowTheirOwnBitAndTheirMissingObjects) {
    c_.headingEquipMode = 3;
    EXPECT_TRUE(Character::IsModeWord3(&c_, false));
    c_.headingEquipMode = 2;
    EXPECT_FALSE(Character::IsModeWord3(&c_, false));

    c_.sequence = nullptr;
    EXPECT_FALSE(Character::IsSequenceAtEnd(&c_)) << "no sequence";

    c_.knowledge = new CharacterKnowledge;
    // Flag 2 is read from kFlagB, and setting that bit must not raise flag 1; with just kFlagA
    // set, flag 2 is off.
    c_.knowledge->Flags = ActorKnowledge::kFlagB;
    EXPECT_TRUE(Character::IsKnowledgeSetFlag2(&c_));
    EXPECT_FALSE(Character::IsKnowledgeSetFlag1(&c_));
    c_.knowledge->Flags = ActorKnowledge::kFlagA;
    EXPECT_FALSE(Character::IsKnowledgeSetFlag2(&c_));
    Character other;
    // The range is so large that distance cannot be the reason for the refusal; the missing record
    // is.
    EXPECT_FALSE(Character::IsEntityKnownWithin(&c_, &other, 1.0e6f)) << "knowledge without a record";
    EXPECT_FALSE(Character::IsPrimaryTargetInState2(&c_)) << "no primary record";

    // A selector without a grid has no profile to offer; a primary record is reason enough.
    c_.variantSelector.key = 1;
    EXPECT_FALSE(Character::HasSelectableVariant(&c_));
    auto* tracking = new TrackedKnowledge;
    TrackedEntry entry;
    tracking->entry = &entry;
    // The character releases just the knowledge it holds at the end, so the old object must be
    // deleted before the pointer is replaced.
    delete c_.knowledge;
    c_.knowledge = tracking;
    // The selector still has no grid, so the change from false to true comes from the primary
    // entry alone.
    EXPECT_TRUE(Character::HasSelectableVariant(&c_));
    c_.variantSelector.key = 0;
}

}  // namespace
