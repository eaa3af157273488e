/*
 * Exercises what a variant-E character looks like after spawning: the result code, flag bytes,
 * component slots, point records and engine settings, and how a few later calls use them. The
 * fixture files one entry in the name registry under a fixed key and puts that key into the spawn
 * parameters, which is how the character finds its entry. Tests therefore change the entry or the
 * parameters first and spawn afterwards. Table-driven tests that need a fresh start tear the
 * fixture down and set it up again for each case, because the registry and the counters are shared
 * by the whole process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/class/tests/spawn_fixture.h"
#include "character/variants/character_variants.h"
#include "character/variants/tests/variant_fixture.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/data/asset_lookup.h"
#include "engine/data/asset_resolve_record.h"
#include "engine/motion/drive_setups.h"
#include "engine/world/engine_markers.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_settings.h"
#include "engine/world/named_points.h"
#include "engine/world/named_value_target.h"
#include "engine/world/world.h"
#include "navigation/navigation_helper.h"
#include "tasks/controller_slots.h"
#include "world/tests/population_fixture.h"

namespace {

// The missing-entry case searches the error text for these hex digits, so a change here has to be
// repeated in that string.
constexpr uint64_t kEntryKey = 0x5eed0e0e0e0e0e01;

class VariantETest : public VariantFixture {
public:
    // Called by the test framework and again by tests that loop over cases, so it has to bring
    // back every entry field an earlier case changed. Assigning a fresh entry does that.
    void SetUp() override {
        VariantFixture::SetUp();
        CharacterVariantE::ResetCounts();
        SettingsValidation::Reset();
        entry_ = VariantEEntry{};
        // Minimum and maximum are equal, which leaves a random draw a single outcome.
        // SpawnOutcomes can then expect a countdown of exactly 2.0 and, with the clock at 1000, a
        // delay deadline of exactly 1003.
        entry_.readinessMin = 2.0f;
        entry_.readinessMax = 2.0f;
        entry_.randomDelayMin = 3.0f;
        entry_.randomDelayMax = 3.0f;
        reaction_.pool = 0.75f;
        reaction_.windowSeconds = 4.0f;
        // The registry is given the address, so a test may still edit the entry after set-up and
        // the next spawn sees the change. A spawned character keeps the same address in
        // requiredEntry.
        NameRegistry::Register(kEntryKey, &entry_);
        SpawnDataFixture::Describe(&params_, CharacterVariantE::kTypeHash, 0);
        SpawnParameterSet::Set(&params_.parameters, CharacterVariantE::kEntryKeyParameter,
                               TypedValue::MakeKey(kEntryKey));
    }
    void TearDown() override {
        // Characters hold a raw pointer to the entry, so they are destroyed before it leaves the
        // registry.
        owned_.clear();
        NameRegistry::Unregister(kEntryKey);
        SettingsValidation::Reset();
        VariantFixture::TearDown();
    }
    // The character comes back even when the spawn is refused, and SpawnOutcomes reads its fields
    // after a non-zero code. Callers have to look at the result, not at the pointer.
    CharacterVariantE* SpawnOne(SpawnResult* result) {
        return VariantFixture::SpawnOne<CharacterVariantE>(result, nullptr);
    }
    // For tests that need a successful spawn. A non-zero code fails the test without ending it,
    // since a fatal assertion cannot be used in a function that returns a value.
    CharacterVariantE* Spawned() {
        SpawnResult result;
        CharacterVariantE* e = SpawnOne(&result);
        EXPECT_EQ(result.code, 0);
        return e;
    }
    // Takes effect on the next spawn only, so it has to be called before the character is created.
    void SetBool(uint64_t key, bool value) {
        SpawnParameterSet::Set(&params_.parameters, key, TypedValue::MakeBool(value));
    }

    VariantEEntry entry_;
    VariantEReactionRecord reaction_;
};

// Fields the class's own spawn sets, compared with what the constructor left.
void ExpectAsConstructed(const CharacterVariantE* e) {
    EXPECT_EQ(e->navHelper, nullptr);
    EXPECT_EQ(e->conditionHoldStamp, 0);
    EXPECT_EQ(e->variantFlagsA, 0);
    EXPECT_FLOAT_EQ(e->readinessCountdown, 0.0f);
    EXPECT_FLOAT_EQ(e->channelRate, 0.0f);
    EXPECT_EQ(e->points[0].name, 0u);
    EXPECT_EQ(e->sensorSet.owner, nullptr);
    EXPECT_EQ(e->engineSettings.validated, 0);
}

// Each failing case takes away one precondition and leaves the others in place, so the code it
// gets can be put down to that one.
TEST_F(VariantETest, SpawnOutcomes) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        bool behaviourRoot;
        bool entry;
        bool settingsRoom;
        int32_t code;
    };
    const Case cases[] = {
        {"the base refuses", false, true, true, Character::kNoBehaviourRoot},
        {"no registry entry", true, false, true, CharacterVariantE::kMissingEntry},
        {"the engine refuses the settings", true, true, false, CharacterVariantE::kSettingsRefused},
        {"spawned", true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run set-up once and will run tear-down once more at the end.
        // Tearing down first keeps the calls paired on every pass.
        TearDown();
        SetUp();
        if (!c.behaviourRoot) params_.parameters.behaviourRoot = 0;
        // Tear-down unregisters the same key again, so removing a key that is already gone has to
        // be harmless.
        if (!c.entry) NameRegistry::Unregister(kEntryKey);
        // Submitting kCapacity other settings fills the validation list, and the character's own
        // submission is then refused. When the case wants room, the vector is empty and the loop
        // does nothing.
        std::vector<EntitySettings> others(c.settingsRoom ? 0 : SettingsValidation::kCapacity);
        for (EntitySettings& settings : others) ASSERT_TRUE(SettingsValidation::Submit(&settings));
        SpawnResult result;
        ScopedLogCapture capture;
        CharacterVariantE* e = SpawnOne(&result);
        EXPECT_EQ(result.code, c.code);
        if (c.code == CharacterVariantE::kSettingsRefused) {
            EXPECT_TRUE(capture.Contains(std::string(e->GetDisplayName()) + " (name 0x"))
                << "the warning names the character";
        }
        // These two refusals come before the class's own spawn has written any of the compared
        // fields. The settings refusal is not held to this.
        if (c.code == Character::kNoBehaviourRoot || c.code == CharacterVariantE::kMissingEntry) {
            ExpectAsConstructed(e);
        }
        if (c.code == CharacterVariantE::kMissingEntry) {
            const char* text = GetLastSpawnErrorText();
            EXPECT_NE(std::strstr(text, "5eed0e0e0e0e0e01"), nullptr) << "names the key";
            // Searching for an empty string always succeeds, so the name must be shown to have
            // text before the next check means anything.
            ASSERT_NE(e->GetDisplayName()[0], '\0');
            EXPECT_NE(std::strstr(text, e->GetDisplayName()), nullptr) << "names the character";
        }
        // Set-up resets the counters, so each case starts from zero and a refused spawn must leave
        // it there.
        EXPECT_EQ(CharacterVariantE::GetCounts().spawned.load(), c.code == 0 ? 1u : 0u);
        if (c.code != 0) continue;
        EXPECT_NE(e->navHelper, nullptr);
        EXPECT_EQ(e->requiredEntry, &entry_);
        EXPECT_EQ(e->engineSettings.validated, 1);
        EXPECT_EQ(e->sensorSet.owner, e);
        EXPECT_FLOAT_EQ(e->readinessCountdown, 2.0f);
        EXPECT_EQ(e->randomDelayDeadline, Units(1003));
        // No spawn reaction was asked for, so the stamp stays in the far future.
        // ASpawnReactionOpensTheWindowAndIsLoggedByKind covers the other outcome.
        EXPECT_EQ(e->reactionStamp, kFarFuture);
        EXPECT_FLOAT_EQ(e->channelRate, 0.5f);
        EXPECT_FLOAT_EQ(e->engineSettings.steering[1], CharacterVariantE::kSteeringValue);
        EXPECT_EQ(e->engineSettings.channels[0].value, 7);
        EXPECT_FLOAT_EQ(e->moduleScalar, -1.0f);
    }
}

// The first flag byte is compared whole, so a stray bit fails a case. Reactions are allowed by
// default, which is why the later cases turn them off: otherwise the option A case would carry
// kReactionOption as well as kOptionA.
TEST_F(VariantETest, SpawnParametersSetTheFlagBytes) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        int32_t reactionOption;  // -1: absent
        bool optionA;
        bool channelDriveEntry;
        uint8_t flagsA;
    };
    const Case cases[] = {
        {"reactions allowed when the option is absent", -1, false, false, CharacterVariantE::kReactionOption},
        {"the option turned off", 0, false, false, 0},
        {"option A", 0, true, false, CharacterVariantE::kOptionA},
        {"the entry's channel drive", 0, false, true, CharacterVariantE::kChannelDriveOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Leaving the parameter unset differs from setting it to false: unset allows reactions,
        // false clears the bit.
        if (c.reactionOption >= 0)
            SetBool(CharacterVariantE::kReactionOptionParameter, c.reactionOption != 0);
        if (c.optionA) SetBool(CharacterVariantE::kOptionAParameter, true);
        entry_.channelDriveOnSpawn = c.channelDriveEntry ? 1 : 0;
        // A recognisable name lets the test tell whose description the engine's drive took: 0x5eed
        // when the drive was set up, 0 when it was not.
        params_.parameters.name = 0x5eed;
        CharacterVariantE* e = Spawned();
        EXPECT_EQ(e->variantFlagsA, c.flagsA);
        EXPECT_EQ(e->channelDriveSetUp, c.channelDriveEntry ? 1 : 0);
        const DriveSetup drive = DriveSetups::Find(e);
        EXPECT_EQ(drive.setUpCount, c.channelDriveEntry ? 1 : 0)
            << "the engine's drive follows the character's";
        EXPECT_EQ(drive.descriptionName, c.channelDriveEntry ? 0x5eedu : 0u);
        EXPECT_EQ(e->variantFlagsB, 0x41) << "bits 0 and 6";
        EXPECT_EQ(e->variantFlagsC, CharacterVariantE::kApproachAllowed);
    }
}

// Without the motion-mode parameter the engine settings open channel 0 at 7 and keep channel 1
// shut; the controller slots apply their requests and the behaviour state takes bit 3.
TEST_F(VariantETest, TheSpawnOpensChannelZeroAndSetsTheControllerAndStateFlags) {
    ScopedAssertThrow assertThrow;
    CharacterVariantE* e = Spawned();
    EXPECT_EQ(e->engineSettings.mode, 0);
    EXPECT_EQ(e->engineSettings.channels[0].enabled, 1);
    EXPECT_EQ(e->engineSettings.channels[0].value, 7);
    EXPECT_EQ(e->engineSettings.channels[1].enabled, 0);
    EXPECT_EQ(e->engineSettings.channels[1].value, 0);
    ASSERT_NE(e->controllerSlots, nullptr);
    EXPECT_TRUE(ControllerSlots::GetApplyFlag(e->controllerSlots));
    ASSERT_NE(e->behaviourState, nullptr);
    // The mask 0x0c keeps bits 2 and 3, so the result is 0x08 whatever the other state bits hold.
    EXPECT_EQ(e->behaviourState->flags & 0x0c, 0x08u) << "bit 2 clear, bit 3 set";
}

// Counterpart of the test above: with the motion-mode parameter true the mode becomes 3 instead of
// 0, and channel 0 holds 0 instead of 7.
TEST_F(VariantETest, MotionModeAndPointByteComeFromTheDescription) {
    ScopedAssertThrow assertThrow;
    SetBool(CharacterVariantE::kMotionModeParameter, true);
    SpawnParameterSet::Set(&params_.parameters, CharacterVariantE::kPointByteParameter,
                           TypedValue::MakeInt(9));
    CharacterVariantE* e = Spawned();
    EXPECT_EQ(e->engineSettings.mode, 3);
    EXPECT_EQ(e->engineSettings.channels[0].value, 0) << "the channels stay off in mode 3";
    EXPECT_EQ(e->byteParameters[0], 9);
}

TEST_F(VariantETest, ASpawnReactionOpensTheWindowAndIsLoggedByKind) {
    ScopedAssertThrow assertThrow;
    // With the log emptied first, an entry found for script id 77 can only come from this spawn.
    EventLog::Reset();
    entry_.reactionRecord = &reaction_;
    SetBool(CharacterVariantE::kSpawnReactionParameter, true);
    params_.parameters.scriptId = 77;
    CharacterVariantE* e = Spawned();
    EXPECT_EQ(e->reactionStamp, Units(1000));
    // The reaction is stamped at 1000 and its record asks for a window of 4 seconds, which gives
    // 1004.
    EXPECT_EQ(e->suppressUntil, Units(1004));
    EXPECT_FLOAT_EQ(e->reactionPool, 0.0f) << "the reaction spent the pool the entry seeded";
    EXPECT_EQ(e->selectedEntry, 1);
    ASSERT_NE(EventLog::LastFor(77), nullptr);
    EXPECT_STREQ(EventLog::LastFor(77), "variant E spawned: kind 9");
}

// The same record without the spawn-reaction parameter leaves the pool at 0.75, which shows that
// the 0 in the test above was spent and not merely never seeded.
TEST_F(VariantETest, TheEntrysReactionRecordSeedsThePool) {
    ScopedAssertThrow assertThrow;
    entry_.reactionRecord = &reaction_;
    EXPECT_FLOAT_EQ(Spawned()->reactionPool, 0.75f);
}

TEST_F(VariantETest, ComponentSlotsFollowTheTypeKind) {
    ScopedAssertThrow assertThrow;
    for (const int32_t kind : {6, 9}) {
        SCOPED_TRACE(kind);
        TearDown();
        SetUp();
        // Lives for one pass of the loop and must exist before the spawn. The characters are
        // cleared at the end of the pass so that none outlives this type data.
        SpawnDataFixture typed(kind);
        CharacterVariantE* e = Spawned();
        const ComponentTable* table = e->componentTable;
        ASSERT_NE(table, nullptr);
        ASSERT_NE(ComponentTable::Get(table, 0), nullptr);
        EXPECT_FALSE(LogicComponent::IsEnabled(ComponentTable::Get(table, 0))) << "switched off at spawn";
        EXPECT_TRUE(LogicComponent::IsEnabled(ComponentTable::Get(table, 3)));
        // Slot 2 is the one difference between the two kinds here: filled for kind 6, empty for
        // kind 9.
        EXPECT_EQ(ComponentTable::Get(table, 2) != nullptr, kind == 6);
        EXPECT_EQ(ComponentTable::Get(table, 20), nullptr);
        EXPECT_NE(ComponentTable::Get(table, 22), nullptr);
        EXPECT_NE(ComponentTable::Get(table, 26), nullptr);
        owned_.clear();
    }
}

// Records 11 and 16 carry the same name, so a lookup has to choose between them. Record 16 also
// differs from the rest by its slot of -1.
TEST_F(VariantETest, PointRecordsAreHandedToTheEngine) {
    ScopedAssertThrow assertThrow;
    CharacterVariantE* e = Spawned();
    EXPECT_EQ(e->points[11].name, 0xde75e557e1bbbaeeu);
    EXPECT_EQ(e->points[16].name, 0xde75e557e1bbbaeeu);
    for (int32_t i = 0; i < CharacterVariantE::kPointCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e->points[i].slot, i == 16 ? -1 : 0);
        EXPECT_EQ(e->points[i].flag, i == 14 || i == 16 ? 1 : 0);
        EXPECT_EQ(e->points[i].setupB, 1);
    }
    EXPECT_FLOAT_EQ(e->points[14].values[2], CharacterVariantE::kPointValue15);
    e->UpdateNamedPoints();
    // Both same-named records stay in the table, so the count covers indexes 0 to 16. Only the
    // lookup prefers the earlier one.
    EXPECT_EQ(NamedPointTable::CountOf(&e->pointSetHeader), 17);
    EXPECT_EQ(NamedPointTable::ModeOf(&e->pointSetHeader), CharacterVariantE::kPointMode);
    EXPECT_EQ(NamedPointTable::Find(&e->pointSetHeader, 0xde75e557e1bbbaee), &e->points[11])
        << "the first wins";
    EXPECT_EQ(NamedPointTable::Find(&e->pointSetHeader, 0x48372f989dc9d75a), &e->points[15]);
}

// Relocation shifts pointers that fall inside the given range by delta and leaves the others
// alone. No memory is moved here, so the shifted pointers lead 4096 bytes past the real objects
// and may be compared but not followed.
TEST_F(VariantETest, RelocateMovesOnlyWhatLiesInTheBlock) {
    ScopedAssertThrow assertThrow;
    CharacterVariantE* e = Spawned();
    // The point header has to refer to the character's own records first, so that there is a
    // pointer into the block to shift.
    e->UpdateNamedPoints();
    NavigationHelper* helper = e->navHelper;
    const ptrdiff_t delta = 4096;
    const char* begin = reinterpret_cast<const char*>(e);
    e->Relocate(delta, begin, begin + sizeof(CharacterVariantE));
    EXPECT_EQ(e->navHelper, helper) << "the helper lies outside the block";
    EXPECT_EQ(helper->owner, begin + delta) << "its pointer into the block moves";
    EXPECT_EQ(reinterpret_cast<const char*>(e->pointSetHeader.records),
              reinterpret_cast<const char*>(&e->points[0]) + delta);
    // A helper inside the moved range is re-based itself.
    const char* at = reinterpret_cast<const char*>(helper);
    e->Relocate(delta, at, at + sizeof(NavigationHelper));
    EXPECT_EQ(reinterpret_cast<const char*>(e->navHelper), at + delta);
    e->navHelper = helper;  // the destructor frees the real one
}

// Base flag 0x02 raises the number of registered values from 1 to 3. The value looked up as C is
// present either way, and unregistering under the same flag takes out everything that was added.
TEST_F(VariantETest, NamedValuesFollowTheSpawnFlag) {
    ScopedAssertThrow assertThrow;
    CharacterVariantE* e = Spawned();
    for (const bool flagged : {false, true}) {
        SCOPED_TRACE(flagged);
        e->baseFlags = flagged ? 0x02 : 0x00;
        NamedValueTarget target;
        e->RegisterNamedValues(&target);
        EXPECT_EQ(target.count, flagged ? 3 : 1);
        const NamedValueTarget::Entry* third =
            NamedValueTarget::Find(&target, CharacterVariantE::kNamedValueC);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->slot, 15);
        e->UnregisterNamedValues(&target);
        EXPECT_EQ(target.count, 0);
    }
}

TEST_F(VariantETest, AReducedCharacterTakesACompatibleSubstitute) {
    ScopedAssertThrow assertThrow;
    AssetLookup::Reset();
    // The numbers filed are the asset kinds. A substitute is taken only when its kind equals the
    // request's, so 4 for 4 passes and the request of kind 5 is refused.
    AssetLookup::File(0x8099e645fc838013, 4);
    AssetLookup::File(0x554547d41647a0b5, 4);
    AssetLookup::File(0x39912e38d3376c58, 5);
    CharacterVariantE* e = Spawned();
    struct Case {
        const char* name;
        uint8_t flags;
        uint64_t request;
        uint64_t substitute;
    };
    const Case cases[] = {
        {"not reduced", 0x00, 0x8099e645fc838013, 0},
        {"reduced, same kind", 0x80, 0x8099e645fc838013, 0x554547d41647a0b5},
        {"reduced, another kind", 0x80, 0x39912e38d3376c58, 0},
        {"reduced, an asset the table does not list", 0x80, 0x554547d41647a0b5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bit 0x80 marks the character as reduced and is read when an asset is resolved, so it can
        // be changed on a character that has already spawned.
        e->flags = c.flags;
        AssetResolveRecord record;
        e->ResolveAssetRecord(&record, c.request);
        EXPECT_EQ(record.asset, c.request);
        EXPECT_EQ(record.substitute, c.substitute);
        EXPECT_EQ(record.retained, c.substitute != 0 ? 1 : 0);
    }
    AssetLookup::Reset();
}

TEST_F(VariantETest, AMarkedDefinitionRegistersItsHandleTwice) {
    ScopedAssertThrow assertThrow;
    MarkerList::Reset();
    CharacterVariantE* plain = Spawned();
    EXPECT_EQ(MarkerList::Count(), 0);
    // The type record keeps a pointer to the list and the list one to the entries. Static storage
    // lets both outlast the test body.
    static constexpr TypeModuleEntry kModules[1] = {{0, {}, 0, 0}};
    static constexpr TypeModuleList kModuleList{kModules, 1};
    CharacterTypeRecord record;
    record.modules = &kModuleList;
    record.typeCode = 9;
    CharacterTypeRecords::Add(CharacterVariantE::kMarkedDefinition, record);
    // Written after the plain character was spawned, so only the second spawn gets the marked
    // definition.
    SpawnParameterSet::Set(&params_.parameters, TuningKeys::kTypeDefinition,
                           TypedValue::MakeKey(CharacterVariantE::kMarkedDefinition));
    CharacterVariantE* marked = Spawned();
    const EntityHandle handle = marked->GetHandle();
    // One handle is filed under two tags, 0 and kMarkerTag, once each. The plain character must
    // not appear at all.
    EXPECT_EQ(MarkerList::CountFor(handle, 0), 1);
    EXPECT_EQ(MarkerList::CountFor(handle, CharacterVariantE::kMarkerTag), 1);
    EXPECT_EQ(MarkerList::CountFor(plain->GetHandle(), 0), 0);
    MarkerList::Reset();
}

}  // namespace
