/*
 * Checks the calls that change a character or pass something on to its parts. A test gives a bare
 * character just the parts a call needs, then reads the effect from its fields, from counters or
 * from the object that was reached; several also pin down what happens when a part is absent. Some
 * calls work through registries and counters shared by the whole program, so tests compare
 * differences and withdraw entries that point at locals before returning.
 */
#include <gtest/gtest.h>

#include "behaviour/modules/behaviour_module42.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/query_components.h"
#include "character/class/slot_question_survey.h"
#include "character/class/tests/failing_heap.h"
#include "character/core/hit_response_set.h"
#include "components/character_component17.h"
#include "engine/actors/parameter_profiles.h"
#include "engine/actors/presentation_values.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/phase_result.h"
#include "engine/data/named_records.h"
#include "engine/navigation/movement_body.h"
#include "engine/world/state_block.h"
#include "engine/world/template_service.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "navigation/inventory.h"
#include "tasks/data_record_registry.h"
#include "tasks/task_controller.h"

namespace {

// Describes the source exactly when the two keys are equal, so the arguments 3, 3 and 3, 4 below
// pick the outcome.
class SourceCharacter : public Character {
public:
    bool DescribeRecordSource(const RecordSource*, uint64_t a, uint64_t b) const override { return a == b; }
};

TEST(RecordSource, TheCharacterFillsTeamFlagsAndPriorityAndItsClassSaysWhetherItDescribes) {
    ScopedAssertThrow assertThrow;
    SourceCharacter c;
    c.team = 5;
    c.FillRecordSource(nullptr, 1, 1);  // nothing to fill

    RecordSource record;
    record.kind = 9;
    record.flags = 0x40;
    c.FillRecordSource(&record, 3, 3);
    EXPECT_EQ(record.team, 5);
    EXPECT_EQ(record.flags, 0x40 | RecordSource::kFilled | RecordSource::kDescribed) << "other bits kept";
    EXPECT_EQ(record.priority, 127);
    EXPECT_EQ(record.kind, 9) << "the kind is the character classes' to set";

    // The record still has kDescribed set from the first filling, so this call has to clear the
    // bit, not merely refrain from setting it.
    c.FillRecordSource(&record, 3, 4);
    EXPECT_EQ(record.flags & RecordSource::kDescribed, 0) << "no description clears the bit";
    EXPECT_NE(record.flags & RecordSource::kFilled, 0);
}

// These hooks count and do not call the base, so the changes to markFlags and blockedOrSelected
// seen below are not the hooks' work.
class BlockedCharacter : public Character {
public:
    void OnBecameBlocked() override { ++blocked; }
    void OnBecameUnblocked() override { ++unblocked; }
    int blocked = 0;
    int unblocked = 0;
};

TEST(ActionBlocker, OnlyAChangeOfTheBlockedStateIsAnnouncedAndTheFlagsFollowIt) {
    ScopedAssertThrow assertThrow;
    BlockedCharacter c;
    ActionBlocker blocking;
    ActionBlocker permissive;
    permissive.blocking = 0;

    c.SetActionBlocker(&permissive);
    EXPECT_FALSE(c.IsActionBlocked());
    EXPECT_EQ(c.blocked + c.unblocked, 0) << "not blocked before or after";

    c.SetActionBlocker(&blocking);
    EXPECT_TRUE(c.IsActionBlocked());
    EXPECT_EQ(c.blocked, 1);
    EXPECT_NE(c.markFlags & 0x04, 0);
    EXPECT_EQ(c.blockedOrSelected, 1);

    ActionBlocker second;
    c.SetActionBlocker(&second);
    EXPECT_EQ(c.blocked, 1) << "blocked to blocked says nothing";

    // Null takes the blocker away, which is a change from blocked to unblocked: the other hook
    // runs once and both flags are reset. The blockers are locals destroyed before the character.
    c.SetActionBlocker(nullptr);
    EXPECT_EQ(c.unblocked, 1);
    EXPECT_EQ(c.markFlags & 0x04, 0);
    EXPECT_EQ(c.blockedOrSelected, 0);
}

class HelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The character knows its helper by handle and not by pointer, which is how a later call
        // can tell that the helper has gone.
        helper_ = static_cast<Character*>(FactoryCreate<Character>(nullptr));
        ASSERT_NE(helper_, nullptr);
        helper_->engineOwned = 1;
        c_.attachedHelper = helper_->GetHandle();
    }
    void TearDown() override {
        // Pending removals are carried out first, and a helper that is still live is then
        // destroyed here. The check itself calls through helper_, so a test that lets the helper
        // be removed has to set the pointer to null beforehand.
        Entity::FlushRemovalRequests();
        if (helper_ != nullptr && helper_->GetHandle().IsLive()) Entity::Destroy(helper_);
        PresentationValues::Reset();
    }

    ScopedAssertThrow assertThrow_;
    Character c_;
    Character* helper_ = nullptr;
};

TEST_F(HelperTest, TurningTheHelperOffHandsALiveOneBackAndOnlyOnce) {
    const int32_t released = TemplateService::ReleasedCount();
    Character::SetAttachedHelperActive(&c_, 0);
    EXPECT_EQ(TemplateService::ReleasedCount(), released) << "it was not on";

    Character::SetAttachedHelperActive(&c_, 1);
    EXPECT_TRUE(Character::IsAttachedHelperActive(&c_));
    Character::SetAttachedHelperActive(&c_, 1);
    EXPECT_EQ(TemplateService::ReleasedCount(), released);

    Character::SetAttachedHelperActive(&c_, 0);
    EXPECT_FALSE(Character::IsAttachedHelperActive(&c_));
    EXPECT_EQ(TemplateService::ReleasedCount(), released + 1);
    // Turning the helper off leaves a removal request behind, and the flush carries it out and
    // reports one. From here helper_ points at nothing usable, so it is set to null for TearDown.
    EXPECT_EQ(Entity::FlushRemovalRequests(), 1) << "the helper leaves the world";
    helper_ = nullptr;
    EXPECT_FALSE(Character::SetAttachedHelperValue(&c_, Vec4{1.0f, 0.0f, 0.0f, 0.0f}))
        << "the helper is gone";
}

TEST_F(HelperTest, AValueReachesALiveHelper) {
    ASSERT_TRUE(Character::SetAttachedHelperValue(&c_, Vec4{2.0f, 3.0f, 4.0f, 0.0f}));
    PresentationValueRecord record{};
    ASSERT_TRUE(PresentationValues::Find(helper_, &record));
    EXPECT_EQ(record.vector.y, 3.0f);
}

TEST(ItemOperations, TheOperationReachesItemsOfItsKindAndTheFlagEveryItem) {
    ScopedAssertThrow assertThrow;
    Character c;
    c.inventory = new Inventory;
    auto* operated = new InventoryItem(1, 0xfe42bbec9ea13b66);
    auto* other = new InventoryItem(2, 0x1234);
    ASSERT_TRUE(Inventory::AddItem(c.inventory, operated));
    ASSERT_TRUE(Inventory::AddItem(c.inventory, other));

    Character empty;
    empty.ApplyItemOperation(1, 2, 3);
    empty.ApplyItemFlag(1, 0, 0);
    EXPECT_EQ(empty.itemFlags, 1u) << "without items only the base runs";

    c.ApplyItemOperation(7, 8, 9);
    EXPECT_EQ(operated->operations, 1u);
    EXPECT_EQ(operated->lastOperation[2], 9u);
    EXPECT_EQ(other->operations, 0u);
    c.ApplyItemFlag(1, 0, 0);
    EXPECT_EQ(operated->lastFlag, 1);
    EXPECT_EQ(other->flagsSet, 1u);
    // The character's own counts rise once per call and not once per item: two items took the
    // flag, and itemFlags is still 1.
    EXPECT_EQ(c.itemOperations, 1u);
    EXPECT_EQ(c.itemFlags, 1u);
}

TEST(SmallSetters, ValuesKindsKeysAndTheForwardedWord) {
    ScopedAssertThrow assertThrow;
    Character c;
    c.behaviourState = BehaviourStateRecord::Create();
    // The test owns this record: it deletes it at the end and clears the pointer, so the character
    // is not destroyed with a stale one.
    c.tuningRecord = new TuningRecord{};
    TuningRecord::Construct(c.tuningRecord);

    Character::SetBehaviourStateValue(&c, 0xabc);
    EXPECT_EQ(c.behaviourState->storedValue, 0xabcu);
    int holder = 0;
    Character::SetTargetHolder(&c, &holder);
    EXPECT_EQ(c.behaviourState->targetHolder, &holder);

    // Both ends of the range are tried: modes 0 and 5 give their name hash, while 6 and -1, one
    // step outside, give 0 instead of keeping the previous kind.
    const struct {
        int32_t mode;
        uint64_t kind;
    } kinds[] = {{0, EnumToNameHash(0)}, {5, EnumToNameHash(5)}, {6, 0}, {-1, 0}};
    for (const auto& k : kinds) {
        Character::SetPendingNavKind(&c, k.mode);
        EXPECT_EQ(c.tuningRecord->pendingNavKind, k.kind) << k.mode;
    }
    // If mode 5 hashed to 0, its row could not be told from the out-of-range ones.
    EXPECT_NE(EnumToNameHash(5), 0u);

    MovementBody body;
    FileMovementList(0x55, 0x77);
    Character::SetListOverrideKey(&c, 0x55);
    EXPECT_EQ(c.listOverrideKey, 0x55u);
    EXPECT_EQ(body.listValue, 0u) << "no body yet";
    c.movementBody = &body;
    // The key is the same as before, yet the value is now written: an unchanged key does not end
    // the call early, so it can be repeated once a body is attached.
    Character::SetListOverrideKey(&c, 0x55);
    EXPECT_EQ(body.listValue, 0x77u);
    Character::SetListOverrideKey(&c, 0x56);
    EXPECT_EQ(body.listValue, 0u) << "an unknown list";
    ForgetMovementLists();

    c.componentTable = CharacterComponentTable::Create();
    Character::ForwardToComponentSlot(&c, 4, &holder);  // an empty slot takes nothing
    auto* handler = CharacterComponent17::Create();
    // The handler is found by its own slot number. The 4 in the calls is the word handed on and
    // does not select a slot.
    ComponentTable::Set(c.componentTable, CharacterComponent17::kSlot, handler);
    Character::ForwardToComponentSlot(&c, 4, &holder);
    EXPECT_EQ(handler->forwardedCount, 1u);
    EXPECT_EQ(handler->forwardedWord, 4u);
    EXPECT_EQ(handler->forwardedPointer, &holder);
    const Character* asked[] = {&c};
    EXPECT_EQ(SurveySlotQuestions(asked, 1).forwardedWords, 1u) << "the end-of-run survey counts it";

    delete c.tuningRecord;
    c.tuningRecord = nullptr;
}

TEST(TargetHolder, OnlyTheRouteModuleTakesItsPerFrameHookWhenAHolderIsSet) {
    ScopedAssertThrow assertThrow;
    Character c;
    c.behaviourState = BehaviourStateRecord::Create();
    c.behaviourState->behaviourDataKey = 0x6161;
    BehaviourModule42 module;
    // The module is recognised by nameId. While the id differs, its settings keep id 0; once it is
    // kModuleId, the same call brings in the behaviourDataKey, 0x6161.
    module.nameId = 0x1234;  // another module's id
    c.activeModule = &module;
    int holder = 0;
    Character::SetTargetHolder(&c, &holder);
    EXPECT_EQ(module.settings.id, 0u) << "another module is left alone";
    module.nameId = BehaviourModule42::kModuleId;
    Character::SetTargetHolder(&c, &holder);
    EXPECT_EQ(module.settings.id, 0x6161u) << "the settings follow the character's key";
    // The module was declared after the character and is destroyed before it, so the pointer is
    // cleared first.
    c.activeModule = nullptr;
}

TEST(PendingNavKind, ATargetObjectRoutesTheCharacterToItAndNoneLeavesAFreeMove) {
    ScopedAssertThrow assertThrow;
    Character c;
    c.tuningRecord = new TuningRecord{};
    TuningRecord::Construct(c.tuningRecord);
    c.UpdatePendingNavKind();
    EXPECT_EQ(c.tuningRecord->pendingNavKind, 0x28874edbe610815u);
    EXPECT_EQ(c.storedDestination.set, 0);

    // The kind depends on the id being non-zero, not on the object being found: 0x99 resolves to
    // nothing, yet the kind changes while the destination stays unset. Code that reads the kind
    // cannot take a destination for granted.
    c.tuningRecord->behaviourTargetObject = 0x99;  // no such object in the world
    c.UpdatePendingNavKind();
    EXPECT_EQ(c.tuningRecord->pendingNavKind, 0xd782fc0df1e6ffeu);
    EXPECT_EQ(c.storedDestination.set, 0) << "nothing to route to";

    TuningRecord copy{};
    TuningRecord::Construct(&copy);
    c.CopyTuningTargetSettings(&copy);
    EXPECT_EQ(c.tuningRecord->behaviourTargetObject, 0u);
    EXPECT_EQ(c.tuningRecord->pendingNavKind, 0u);
    delete c.tuningRecord;
    c.tuningRecord = nullptr;
}

TEST(NavigationRecord, TheRecordIsCopiedTheListsGoStaleAndTheProbeFlagFollowsInItsMode) {
    ScopedAssertThrow assertThrow;
    Character c;
    // Slot 4 gets a real stamp, kind and count so that going stale is visible: afterwards they
    // read kNeverTime, -1 and 0.
    c.interactionListStamps[4] = Units(9);
    c.interactionKindWords[4] = 3;
    c.interactionCandidates[4].count = 2;
    c.navFlags = 0x80;

    NavigationRecord record;
    record.head[31] = 7;
    record.transform.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    record.words[2] = 11;
    record.focusMode = 4;
    record.storedHandle = c.GetHandle();
    c.SetNavigationRecord(record);
    EXPECT_EQ(c.navigation.head[31], 7);
    EXPECT_EQ(c.navigation.transform.position.y, 2.0f);
    EXPECT_EQ(c.navigation.words[2], 11);
    EXPECT_EQ(c.navigation.focusMode, 4);
    EXPECT_EQ(c.navigation.storedHandle, c.GetHandle());
    EXPECT_EQ(c.interactionListStamps[4], kNeverTime);
    EXPECT_EQ(c.interactionKindWords[4], -1);
    EXPECT_EQ(c.interactionCandidates[4].count, 0u);
    EXPECT_NE(c.navFlags & 0x80, 0) << "outside the mode of bit 5 the flag is kept";
    EXPECT_EQ(c.updateFlagsB & Character::kNavProbeOk, 0) << "the probe ran again: no navigation here";

    // The record is the same and the probe has no navigation this time either; the mode bit makes
    // the difference. Without 0x20 a failed probe leaves 0x80 alone, with it the flag is cleared.
    c.modeFlags |= 0x20;
    c.SetNavigationRecord(record);
    EXPECT_EQ(c.navFlags & 0x80, 0) << "in the mode of bit 5 it follows the probe";
}

TEST(Registration, TheIndexIsKeptAndTheCoordinatorThereTakesTheCharacter) {
    ScopedAssertThrow assertThrow;
    CoordinatorRegistry* registry = GetCoordinatorRegistry();
    CoordinatorRegistry::Clear(registry);
    CoordinatorRegistry::Start(registry, CoordinatorRegistry::kStartCount);
    Character c;
    // An index that fits no coordinator is stored all the same, so coordinatorIndex does not prove
    // membership; a null registryEntry shows that nothing was joined.
    for (int32_t outside : {CoordinatorRegistry::kCapacity, 70, -1}) {
        Character::Register(&c, outside);  // kept, joins nothing
        EXPECT_EQ(c.coordinatorIndex, outside);
        EXPECT_EQ(c.registryEntry, nullptr);
    }

    ActorCoordinator own;
    const int32_t index = CoordinatorRegistry::Add(registry, &own);
    ASSERT_GE(index, 0);
    Character::Register(&c, index);
    EXPECT_EQ(Character::GetCoordinator(&c), &own);
    EXPECT_EQ(ActorCoordinator::MemberCount(&own), 1);
    // The coordinator is a local destroyed before the character, so the character leaves it first,
    // and clearing the registry then drops the address it was added with.
    Character::LeaveCoordinator(&c);
    CoordinatorRegistry::Clear(registry);
    CoordinatorRegistry::Start(registry, CoordinatorRegistry::kStartCount);
}

TEST(Presets, TheRegisteredPresetIsAppliedAndTheDefaultOneMarksItselfFirst) {
    ScopedAssertThrow assertThrow;
    Character c;
    // The bit is set although no preset is found, so it records the request and not a successful
    // application.
    c.ApplyDefaultPreset();
    EXPECT_NE(c.updateFlagsB & 0x04, 0);
    EXPECT_EQ(c.presetApplications, 0u) << "no preset registered";

    int preset = 0;
    NameRegistry::RegisterNamed(0x7e7262236495f2b9, 0xccd9ab4ce8e69f58, &preset);
    Character::ApplyRegisteredPreset(&c);
    c.ApplyDefaultPreset();
    EXPECT_EQ(c.presetApplications, 2u);
    NameRegistry::UnregisterNamed(0x7e7262236495f2b9, 0xccd9ab4ce8e69f58);
}

TEST(TaskParameters, TheSourceAndTheTypeNameTheTaskAndWithoutAControllerNothingIsSet) {
    ScopedAssertThrow assertThrow;
    Character c;
    TaskController* controller = c.taskController;
    // The controller is set aside to provoke the failure and then put back. The same result object
    // is used again afterwards, so its code has to return from 1 to 0.
    c.taskController = nullptr;
    PhaseResult result;
    c.InitialiseTaskParameters(&result, nullptr, 0x11);
    EXPECT_EQ(result.code, 1) << "the base set-up fails and is passed on";
    c.taskController = controller;
    ASSERT_NE(controller, nullptr);

    CharacterTypeRecord type;
    type.secondaryKey = 0x4242;
    c.typeRef.typeRecord = &type;
    c.InitialiseTaskParameters(&result, nullptr, 0x11);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(controller->definitionName, kDefaultDefinitionName) << "a source without the key";
    EXPECT_EQ(controller->secondDefinitionName, kDefaultSecondDefinitionName);
    EXPECT_EQ(controller->secondaryDefinitionName, 0x4242u);
    EXPECT_NE(controller->dataKey, 0u);

    // A zero secondaryKey means none, and a fixed name takes its place. The data key seen here,
    // before a registry is filed, serves as the expected default further down.
    type.secondaryKey = 0;
    c.InitialiseTaskParameters(&result, nullptr, 0x11);
    EXPECT_EQ(controller->secondaryDefinitionName, 0x6ba120e1439434e3u);
    const uint64_t fallback = controller->dataKey;

    // The tuning's key when the registry holds it, else the type's, else the default.
    int record = 0;
    // The registry holds 0x31 and 0x32. Tuning 0x31 is known and wins over the type; tuning 0x33
    // is unknown, so the type's 0x32 is taken; 0x33 with 0x34, and two zeros, leave the default.
    // An unknown key is passed over without an error.
    const uint64_t keys[] = {0x31, 0x32};
    void* records[] = {&record, &record};
    const DataRecordTable table{2, keys, records};
    DataRecordRegistry registry{&table};
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry);
    TuningRecord tuning{};
    TuningRecord::Construct(&tuning);
    c.tuningRecord = &tuning;
    type.characterKey = 0x32;
    const struct {
        uint64_t tuningId;
        uint64_t typeKey;
        uint64_t dataKey;
    } cases[] = {{0x31, 0x32, 0x31}, {0x33, 0x32, 0x32}, {0x33, 0x34, fallback}, {0, 0, fallback}};
    for (const auto& k : cases) {
        tuning.tuningId = k.tuningId;
        type.characterKey = k.typeKey;
        c.InitialiseTaskParameters(&result, nullptr, 0x11);
        EXPECT_EQ(controller->dataKey, k.dataKey) << std::hex << k.tuningId << " " << k.typeKey;
    }
    SpawnParameterSet description;
    SpawnParameterSet::Set(&description, kTaskParamDefinition, TypedValue::MakeKey(0x4711));
    c.InitialiseTaskParameters(&result, &description, 0x11);
    EXPECT_EQ(controller->definitionName, 0x4711u) << "the description names the definition";
    EXPECT_EQ(controller->secondDefinitionName, kDefaultSecondDefinitionName);
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDataRecordRegistryName);
    // Both records are locals declared after the character, so they are destroyed first and must
    // be unhooked before that.
    c.tuningRecord = nullptr;
    c.typeRef.typeRecord = nullptr;
}

TEST(HitResponses, ARebuildReplacesTheSetOnlyWhenTheCharacterHasItsTable) {
    ScopedAssertThrow assertThrow;
    Character c;
    PhaseResult result;
    c.RebuildHitResponses(&result);
    EXPECT_EQ(c.hitResponses, nullptr) << "not ready without a component table";

    c.componentTable = CharacterComponentTable::Create();
    // The gate bit is set by hand so that the rebuild can be seen to clear it.
    c.updateFlagsB = 0x10;
    c.RebuildHitResponses(&result);
    EXPECT_EQ(result.code, 0);
    ASSERT_NE(c.hitResponses, nullptr);
    EXPECT_EQ(c.updateFlagsB & 0x10, 0) << "an empty set opens no gate";
    c.RebuildHitResponses(&result);
    EXPECT_NE(c.hitResponses, nullptr) << "the first set was given back (a leak checker sees it otherwise)";

    // A failed allocation is not reported in the code, which stays 0, so a caller has to test
    // hitResponses for null. The earlier set is gone as well and does not serve as a fallback. The
    // inner braces end the heap's scope before the checks.
    FailingHeap heap;
    {
        ScopedHeap scope(&heap);
        heap.FailAllocation(1);
        c.RebuildHitResponses(&result);
    }
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(c.hitResponses, nullptr) << "a failed allocation leaves no set";
}

// Hands out its own record, which points at its own definition. The test changes the record in
// place between rebuilds. A copy of this object would still point at the first one's definition.
class ThresholdCharacter : public Character {
public:
    const void* GetHitThresholds() const override { return &record; }
    HitEntryDefinition definition{nullptr, 0, 0, 1, 0, 0, 0.0f, nullptr};
    HitThresholdRecord record{0.0f, 0, nullptr, 1, &definition, 1.0f};
};

TEST(HitResponses, TheGateBitFollowsTheNewSet) {
    ScopedAssertThrow assertThrow;
    ThresholdCharacter c;
    c.componentTable = CharacterComponentTable::Create();
    PhaseResult result;
    c.RebuildHitResponses(&result);
    ASSERT_NE(c.hitResponses, nullptr);
    EXPECT_NE(c.updateFlagsB & 0x10, 0) << "a class entry with a value opens the gate";
    // With a start value of 0 the same single entry no longer opens the gate, and the rebuild has
    // to clear the bit left by the one before.
    c.record.startValue = 0.0f;
    c.RebuildHitResponses(&result);
    EXPECT_EQ(c.updateFlagsB & 0x10, 0);
}

TEST(HitResponses, TheSpawnFlagsSayWhichApplicationsTheStateBlockTakes) {
    ScopedAssertThrow assertThrow;
    Character c;
    c.componentTable = CharacterComponentTable::Create();
    PhaseResult result;
    // Bit 0x08 brings the character's own application and 0x10 the engine's, independently of each
    // other, so 0x18 gives one of both. The counters are shared, hence the comparison by
    // difference.
    const struct {
        uint8_t flags;
        uint64_t own;
        uint64_t engine;
    } cases[] = {{0x00, 0, 0}, {0x08, 1, 0}, {0x10, 0, 1}, {0x18, 1, 1}};
    for (const auto& k : cases) {
        const uint64_t own = StateBlocks::OwnApplications();
        const uint64_t engine = StateBlocks::EngineApplications();
        c.baseFlags = k.flags;
        c.RebuildHitResponses(&result);
        EXPECT_EQ(StateBlocks::OwnApplications() - own, k.own) << int(k.flags);
        EXPECT_EQ(StateBlocks::EngineApplications() - engine, k.engine) << int(k.flags);
    }
    // Both bits are set, yet the missing component table stops the rebuild before it acts on them.
    Character unready;
    unready.baseFlags = 0x18;
    const uint64_t own = StateBlocks::OwnApplications();
    unready.RebuildHitResponses(&result);
    EXPECT_EQ(StateBlocks::OwnApplications(), own) << "not ready: nothing at all";
}

TEST(SessionStep, TheStepTakesTheEngineBaseAndTheSessionTeamFlag) {
    ScopedAssertThrow assertThrow;
    Character c;
    c.RunSessionStep(0, 0);
    c.RunSessionStep(0, 0);
    EXPECT_EQ(c.sessionSteps, 2u);
    EXPECT_EQ(c.ReturnZero(), 0);
}

}  // namespace

namespace {

TEST(ParameterProfiles, TheTypesProfileThenTheKindsFillTheSetAndAPairThatDoesNotFitFillsNothing) {
    ScopedAssertThrow assertThrow;
    struct Keyed : Character {
        uint64_t GetParameterSetKey() const override { return 0x5e7; }
    } c;
    CharacterTypeRecord type;
    type.secondaryKey = 0x7001;
    // Two routes lead to a profile: the type's secondaryKey 0x7001 names one directly, while
    // kindId 0x8001 is first translated to 0x7002 through FileKind.
    c.typeRef.typeRecord = &type;
    c.kindId = 0x8001;
    ParameterSet set;
    Entity::SetPointParameterSet(&c, &set);
    // Key 0xa is in both profiles. Room is made for the sum, 2 + 1 = 3, but the set ends with two
    // entries, because the kind's 3.0 replaces the type's 1.0 in the same entry; 0xb keeps 2.0.
    const ParameterSet::Entry typeEntries[2] = {{0xa, {Vec4{1.0f}, Vec4{}}}, {0xb, {Vec4{2.0f}, Vec4{}}}};
    const ParameterSet::Entry kindEntries[1] = {{0xa, {Vec4{3.0f}, Vec4{}}}};
    const ParameterProfile typeProfile{typeEntries, 2};
    const ParameterProfile kindProfile{kindEntries, 1};
    ParameterProfiles::File(0x7001, &typeProfile);
    ParameterProfiles::File(0x7002, &kindProfile);
    ParameterProfiles::FileKind(0x8001, 0x7002);

    c.ApplyParameterProfiles();
    EXPECT_EQ(c.parameterProfilesApplied, 1u);
    EXPECT_EQ(set.sizedFor, 3) << "sized for both profiles' entries";
    EXPECT_EQ(set.sizeKey, 0x5e7u) << "under the character's set key";
    ASSERT_EQ(set.count, 2);
    EXPECT_EQ(set.entries[0].values[0].x, 3.0f) << "the kind's value is applied after the type's";
    EXPECT_EQ(set.entries[1].values[0].x, 2.0f);

    // Distinct keys fill the whole capacity, and the kind's single entry makes the sum one too
    // large. The fit is decided before anything is written, so the set stays empty and unsized and
    // the applied count does not move.
    ParameterSet::Entry many[ParameterSet::kCapacity] = {};
    for (int32_t i = 0; i < ParameterSet::kCapacity; ++i) many[i].key = 0x100 + i;
    const ParameterProfile large{many, ParameterSet::kCapacity};  // with the kind's: one too many
    ParameterProfiles::File(0x7001, &large);
    ParameterSet fresh;
    Entity::SetPointParameterSet(&c, &fresh);
    c.ApplyParameterProfiles();
    EXPECT_EQ(fresh.count, 0);
    EXPECT_EQ(fresh.sizedFor, 0) << "a set too small is not sized";
    EXPECT_EQ(c.parameterProfilesApplied, 1u);

    // Without the type's profile only the kind's counts: sixteen of the kind's own fit.
    ParameterProfiles::File(0x7001, nullptr);
    // The capacity itself is still allowed: counted alone, this profile fills the set to its last
    // entry.
    ParameterProfiles::File(0x7002, &large);
    c.ApplyParameterProfiles();
    EXPECT_EQ(fresh.count, ParameterSet::kCapacity);
    EXPECT_EQ(c.parameterProfilesApplied, 2u);

    Entity::ForgetParts(&c);
    c.ApplyParameterProfiles();
    EXPECT_EQ(c.parameterProfilesApplied, 2u) << "no parameter set to apply to";
    // The filed profiles are locals, so the shared store is emptied before they are destroyed.
    ParameterProfiles::Reset();
    c.typeRef.typeRecord = nullptr;
}

}  // namespace
