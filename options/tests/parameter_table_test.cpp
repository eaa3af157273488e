/*
 * Drives two global parameter tables, A and B, through Google Test cases that register definitions
 * by key, build the tables from them and read back what they hold. The fixture registers first and
 * calls Init second, since Init resolves the definitions, choice data and record lists through the
 * registries. A value then moves from requested to effective, where companion integers may turn it
 * into a variant, and on to applied when ApplyValues runs. Record collection, remapping, signals
 * and the developer menu read those stages. The tables, block flag, character hooks, player and
 * flow system are shared global state, so a test that alters them has to leave them usable for the
 * next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/data/data_ref.h"
#include "engine/menu/menu.h"
#include "engine/script/flow_system.h"
#include "engine/world/world.h"
#include "options/parameter_table.h"

namespace {

constexpr uint64_t kOther = 0x2222;        // a third parameter of table A
constexpr uint64_t kPresetParam = 0x3333;  // table B's preset parameter
// A choice key is also the key under which the choice's data is looked up in DataRegistry. The
// fixture registers data for x alone, so y stands for a choice without records until a test
// registers some.
constexpr uint64_t kChoiceX = 0x7101;
constexpr uint64_t kChoiceY = 0x7102;
constexpr uint64_t kPresetValue = 0x7201;
constexpr uint64_t kTypeId = 0x9000;

// A small pair of table definitions: A has the two side parameters and one more, B a preset
// parameter and the three parameters its preset links.
struct Definitions {
    // The members point at one another, so they must stay in this order, each target before the
    // array or list that refers to it. The struct must not be copied or moved either: a copy's
    // lists would still point into the source object.
    ChoiceDefinition x{"x", kChoiceX, 0, kSideParameter0};
    ChoiceDefinition y{"y", kChoiceY, 0, kSideParameter0};
    const ChoiceDefinition* choices[2] = {&x, &y};
    ChoiceDefinitionList choiceList{choices, 2};
    ParameterDefinition side0{"side 0", kSideParameter0, &choiceList, 0};
    ParameterDefinition side1{"side 1", kSideParameter1, &choiceList, 0};
    ParameterDefinition other{"other", kOther, &choiceList, 0};
    const ParameterDefinition* aParameters[3] = {&side0, &side1, &other};
    TableDefinition a{aParameters, 3};

    ParameterDefinition preset{"preset", kPresetParam, &choiceList, 0};
    // A link parameter's key is derived from the preset parameter's key, not chosen freely. The
    // table finds the links by deriving the same keys, so changing kPresetParam changes these
    // three along with it. The null choice list also makes them the case of a parameter that has
    // no choices.
    ParameterDefinition link1{"link 1", ResolveTypedKey(kPresetParam, kLinkDescriptor1), nullptr, 0};
    ParameterDefinition link2{"link 2", ResolveTypedKey(kPresetParam, kLinkDescriptor2), nullptr, 0};
    ParameterDefinition link3{"link 3", ResolveTypedKey(kPresetParam, kLinkDescriptor4), nullptr, 0};
    const ParameterDefinition* bParameters[4] = {&preset, &link1, &link2, &link3};
    TableDefinition b{bParameters, 4};

    // The record holds the preset's value and then the values for the first two links. The third
    // link has no field here, because its value is derived from the second link's.
    PresetRecord presetRecord{kPresetValue, 0x51, 0x52};
    const PresetRecord* presets[1] = {&presetRecord};
    PresetList presetList{presets, 1};

    // The middle record, with a zero third word, is the one a slot leaves out: x gives a slot 2
    // records, those starting with 1 and 3. The table-wide list applies no such test and takes all
    // 3.
    ParameterRecord records[3] = {{{1, 0, 11, 0}, 0}, {{2, 0, 0, 0}, 0}, {{3, 0, 13, 0}, 0}};
    DataObject xData{kTypeId, 0, records, 3, nullptr, 0};
};

class ParameterTables : public ::testing::Test {
protected:
    // Registration has to come before Init, which reads the registries once and builds the slots
    // from what it finds. Data registered later is seen only after a Release and a new Init.
    void SetUp() override {
        NameRegistry::Register(kParameterTableAKey, &defs_->a);
        NameRegistry::Register(kParameterTableBKey, &defs_->b);
        NameRegistry::Register(kPresetListName, &defs_->presetList);
        DataRegistry::Register(kChoiceX, &defs_->xData);
        ParameterTable::Init(&ParameterTableA, kParameterTableAKey, &ParameterTableAInstance);
        ParameterTable::Init(&ParameterTableB, kParameterTableBKey, &ParameterTableBInstance);
    }
    void TearDown() override {
        // The block flag is global and a test that raises it may end early, so it is lowered here
        // in every case. Left at 1, it would make collecting and applying do nothing in the tests
        // that follow.
        ParameterChangeBlockFlag = 0;
        ParameterTable::Release(&ParameterTableA);
        ParameterTable::Release(&ParameterTableB);
        // The registries are emptied after the tables are released and while defs_ still exists,
        // since members are destroyed only after TearDown. No registered address of a definition
        // therefore outlives the definition.
        NameRegistry::Reset();
        DataRegistry::Reset();
    }

    std::unique_ptr<Definitions> defs_ = std::make_unique<Definitions>();
    // As a member it is in force from before SetUp until after TearDown, so it covers building and
    // releasing the tables as well as the test body.
    ScopedAssertThrow assertThrow_;
};

TEST_F(ParameterTables, InitBuildsOneSlotPerParameterAndTheValidRecordsOfEachChoice) {
    // Init stores the table's address through its third argument. The argument may be null, as the
    // single-parameter table further down shows.
    EXPECT_EQ(ParameterTableAInstance, &ParameterTableA);
    ASSERT_EQ(ParameterTableA.SlotCount(), 3);
    EXPECT_EQ(ParameterTableA.IndexOf(kOther), 2);
    EXPECT_EQ(ParameterTableA.IndexOf(0x9999), -1);
    const ParameterSlot* slot = ParameterTableA.SlotAt(0);
    // The slot has no type of its own in the definition; it takes the type of its choices' data,
    // here that of x.
    EXPECT_EQ(slot->dataTypeId, kTypeId);
    // Choice y has no data of x's type: it is skipped. Of x's records the invalid one is dropped.
    ASSERT_EQ(slot->choiceRecords.count, 1u);
    EXPECT_EQ(slot->choiceRecords.entries[0].list->count, 2u);
    EXPECT_EQ(ParameterTableA.FindChoice(kChoiceY), &defs_->y);
    EXPECT_EQ(ParameterTableA.effective.count, 3u);
    EXPECT_EQ(ParameterTableA.requested.count, 3u);
    EXPECT_EQ(ParameterTableA.pendingValue, 0u);
    EXPECT_EQ(ParameterTableA.pendingIndex, -1);
    EXPECT_EQ(ParameterTableA.changed, 0);
    EXPECT_FALSE(ParameterSlot::IsInTableB(slot));
    EXPECT_TRUE(ParameterSlot::IsInTableB(ParameterTableB.SlotAt(0)));
    // Look-ups by index and key stay inside the table.
    uint64_t key = 1;
    EXPECT_EQ(*ParameterTableA.GetParameterKeyAt(&key, 2), kOther);
    // The key still holds kOther from the call before, so reading 0 proves that an index outside 0
    // to 2 writes zero instead of leaving the old key in place.
    for (int32_t index : {-1, 3}) EXPECT_EQ(*ParameterTableA.GetParameterKeyAt(&key, index), 0u) << index;
    EXPECT_EQ(ParameterTableA.GetChoiceAt(kSideParameter0, 1), &defs_->y);
    // Two choices give indexes 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(ParameterTableA.GetChoiceAt(kSideParameter0, 2), nullptr);
    EXPECT_EQ(ParameterTableA.GetChoiceAt(0x9999, 0), nullptr);
    EXPECT_EQ(ParameterTableA.GetAppliedValue(0x9999), 0u);
}

// A table of one parameter: a zero choice key is skipped, a choice's records are its data's
// valid ones and then its group's (a group of another type is not used); the table-wide
// records are every record of the listed keys' data, then the listed entries.
TEST_F(ParameterTables, ASlotTakesItsChoicesDataAndGroupAndTheTableItsListedRecords) {
    constexpr uint64_t kSingleTable = 0x5151;
    constexpr uint64_t kChoiceZ = 0x7103;
    ChoiceDefinition zero{"zero", 0, 0, kSideParameter0};
    ChoiceDefinition z{"z", kChoiceZ, 0, kSideParameter0};
    const ChoiceDefinition* choices[3] = {&zero, &defs_->x, &z};
    ChoiceDefinitionList list{choices, 3};
    ParameterDefinition only{"only", kOther, &list, 0};
    const ParameterDefinition* parameters[1] = {&only};
    TableDefinition definition{parameters, 1};
    NameRegistry::Register(kSingleTable, &definition);
    ParameterRecord zRecords[1] = {{{6, 0, 16, 0}, 0}};
    DataObject zData{kTypeId, 0, zRecords, 1, nullptr, 0};
    DataRegistry::Register(kChoiceZ, &zData);
    const ParameterRecord groupRecords[2] = {{{4, 0, 14, 0}, 0}, {{5, 0, 15, 0}, 0}};
    DataGroup group{kChoiceGroupType, 2, groupRecords};
    // This group has the same two records and differs only in its type. If the type were not
    // compared, z would end up with 3 records instead of its own 1.
    DataGroup otherGroup{kChoiceGroupType + 1, 2, groupRecords};
    NameRegistry::RegisterInGroup(kChoiceGroupNamespace, kChoiceX, &group);
    NameRegistry::RegisterInGroup(kChoiceGroupNamespace, kChoiceZ, &otherGroup);
    constexpr uint64_t kMissingData = 0x7104;
    // The key without data comes first on purpose: x's records must still arrive, so a failed
    // look-up skips that key and does not end the walk.
    const uint64_t keys[2] = {kMissingData, kChoiceX};
    RegistryKeyList keyList{2, keys};
    const ParameterRecord entries[1] = {{{9, 0, 0, 0}, 0}};
    RegistryRecordList entryList{1, entries};
    NameRegistry::Register(kTableRecordKeysList, &keyList);
    NameRegistry::Register(kTableRecordEntriesList, &entryList);

    ParameterTable table;
    {
        // The capture covers Init alone, and lines are counted by the hexadecimal digits of the
        // missing key, so other log output does not disturb the count.
        ScopedLogCapture capture;
        ParameterTable::Init(&table, kSingleTable, nullptr);
        int32_t missing = 0;
        for (const LogLine& line : capture.Lines())
            missing += line.text.find("7104") != std::string::npos ? 1 : 0;
        EXPECT_EQ(missing, 1) << "the listed key without data is reported once";
    }
    ASSERT_EQ(table.SlotCount(), 1);
    const ParameterSlot* slot = table.SlotAt(0);
    EXPECT_EQ(slot->dataTypeId, kTypeId);
    ASSERT_EQ(slot->choiceRecords.count, 2u) << "the zero key has no entry";
    const ChoiceRecordEntry* x = ChoiceRecordMap::Find(&slot->choiceRecords, kChoiceX);
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->list->count, 4u) << "two valid data records, then the group's two";
    // Index 2 is the first place after the two valid data records, so finding 4 there shows that
    // the group's records are appended behind the data's.
    EXPECT_EQ(x->list->records[2].words[0], 4u);
    EXPECT_EQ(ChoiceRecordMap::Find(&slot->choiceRecords, kChoiceZ)->list->count, 1u);
    ASSERT_NE(table.tableRecords, nullptr);
    ASSERT_EQ(table.tableRecords->count, 4u) << "x's three records, invalid one included, and the entry";
    // The record starting with 2 keeps its place here, although the slot list above dropped it.
    // The listed entry, starting with 9, follows at index 3.
    EXPECT_EQ(table.tableRecords->records[1].words[0], 2u);
    EXPECT_EQ(table.tableRecords->records[3].words[0], 9u);
    ParameterTable::Release(&table);

    // Table A with the same lists: a set side parameter brings every table-wide record.
    ParameterTable::Init(&ParameterTableA, kParameterTableAKey, &ParameterTableAInstance);
    auto buffer = std::make_unique<ParameterRecordBuffer>();
    buffer->count = 0;
    // Collecting writes this global itself, so it starts at an odd value: 0 afterwards shows that
    // it was set for an empty result and not just left alone.
    ParameterRecordsCollected = 7;
    ParameterTableA.CollectActiveRecords(buffer.get());
    EXPECT_EQ(buffer->count, 0u) << "no side parameter set: no table-wide records";
    EXPECT_EQ(ParameterRecordsCollected, 0);
    // A side parameter counts as set by its companion integers alone.
    for (int32_t side : {0, 1}) {
        ParameterTableA.companionInt1[side] = 1;
        // Collecting appends to the buffer and never starts it afresh, so the count goes back to 0
        // before each side; otherwise the second pass would read 8.
        buffer->count = 0;
        ParameterTableA.CollectActiveRecords(buffer.get());
        // No value is set on either side, so these 4 are the table-wide records and nothing from a
        // slot.
        EXPECT_EQ(buffer->count, 4u) << side;
        ParameterTableA.companionInt1[side] = 0;
    }
    buffer->count = 0;
    ParameterTableA.SetValue(kSideParameter0, kChoiceZ, true);
    ParameterTableA.CollectActiveRecords(buffer.get());
    ASSERT_EQ(buffer->count, 4u) << "z has no entry in table A's slots; the four table records";
    EXPECT_EQ(buffer->records[0].words[0], 1u);
    EXPECT_EQ(buffer->records[3].words[0], 9u);
}

TEST(ChoiceRecordMapTest, InsertsInKeyOrderOnceAndNotPastItsCapacity) {
    // The map works on storage owned by the caller and allocates nothing, so the array must
    // outlive the map and the capacity must match its length.
    ChoiceRecordEntry entries[2] = {};
    ChoiceRecordMap map{entries, 2, 0};
    EXPECT_TRUE(ChoiceRecordMap::Insert(&map, 0x20, nullptr));
    EXPECT_FALSE(ChoiceRecordMap::Insert(&map, 0x20, nullptr)) << "a key already there";
    EXPECT_EQ(map.count, 1u);
    // 0x10 sorts before 0x20, so the entry already at index 0 has to move up to index 1 before the
    // new one is written. Insert refuses a duplicate or a full map before it changes anything,
    // which is why the count stays put in those cases.
    EXPECT_TRUE(ChoiceRecordMap::Insert(&map, 0x10, nullptr));
    EXPECT_EQ(entries[0].choiceKey, 0x10u);
    EXPECT_EQ(entries[1].choiceKey, 0x20u);
    EXPECT_FALSE(ChoiceRecordMap::Insert(&map, 0x30, nullptr)) << "full";
    EXPECT_EQ(map.count, 2u);
}

TEST_F(ParameterTables, SetValueStoresTheFilteredValueAndTheRequestedOne) {
    ParameterTableA.SetValue(kSideParameter0, kChoiceX, false);
    EXPECT_EQ(ParameterTableA.GetValue(kSideParameter0), kChoiceX);
    EXPECT_EQ(ParameterTableA.changed, 1);
    // The changed mark stays at 1 until it is reset, so each step that tests for no change has to
    // reset it first.
    ParameterTableA.ResetChanged();
    ParameterTableA.SetValue(kSideParameter0, kChoiceX, false);
    EXPECT_EQ(ParameterTableA.changed, 0);  // the same effective value again

    ParameterTableA.SetCompanionInt1(kSideParameter0, 2);
    // Companion one at 2 turns the effective value into the variant for descriptor 2. The
    // requested value stays the plain choice, so the variant can be worked out again whenever a
    // companion changes.
    EXPECT_EQ(ParameterTableA.GetValue(kSideParameter0), ResolveTypedKey(kChoiceX, kVariantDescriptor2));
    EXPECT_EQ(ParameterTableA.GetRequestedValue(kSideParameter0), kChoiceX);
    ParameterTableA.SetCompanionInt2(kSideParameter0, 1);
    // The second filter works on the result of the first: descriptor 2 is applied to the choice,
    // then descriptor 3 to that key. Swapping the two would give another key.
    EXPECT_EQ(ParameterTableA.GetValue(kSideParameter0),
              ResolveTypedKey(ResolveTypedKey(kChoiceX, kVariantDescriptor2), kVariantDescriptor3));
    // A requested value passes the same filters.
    ParameterTableA.SetRequestedValue(kSideParameter0, kChoiceY);
    EXPECT_EQ(ParameterTableA.GetValue(kSideParameter0),
              ResolveTypedKey(ResolveTypedKey(kChoiceY, kVariantDescriptor2), kVariantDescriptor3));
    EXPECT_EQ(ParameterTableA.GetRequestedValue(kSideParameter0), kChoiceY);

    ParameterTableA.ResetChanged();
    ParameterTableA.ClearValue(kSideParameter0);
    EXPECT_EQ(ParameterTableA.changed, 1);
    // Clearing empties the requested value too. If it stayed, the filters could take it up again
    // for an empty effective value.
    EXPECT_EQ(ParameterTableA.GetRequestedValue(kSideParameter0), 0u);
    ParameterTableA.ClearValue(kOther);
    ParameterTableA.ResetChanged();
    ParameterTableA.ClearValue(kOther);
    EXPECT_EQ(ParameterTableA.changed, 0);  // clearing an empty value
    ParameterTableA.SetValue(kSideParameter1, kChoiceY, true);
    ParameterTableA.SetValue(kOther, kChoiceX, true);
    ParameterTableA.ResetChanged();
    ParameterTableA.ClearAllValues();
    EXPECT_EQ(ParameterTableA.changed, 1);
    for (uint64_t key : {kSideParameter0, kSideParameter1, kOther}) {
        EXPECT_EQ(ParameterTableA.GetValue(key), 0u) << key;
        EXPECT_EQ(ParameterTableA.GetRequestedValue(key), 0u) << key;
    }
    // Companion integers belong to the first two parameters only.
    ParameterTableA.SetCompanionInt1(kOther, 5);
    // The set for the third parameter is ignored and the read gives 0. Companions are stored for
    // two indexes only, so using index 2 unchecked would run past them.
    EXPECT_EQ(ParameterTableA.GetCompanionInt1(kOther), 0);

    EXPECT_EQ(ParameterTableA.GetChoiceCount(kOther), 2);
    EXPECT_EQ(ParameterTableA.GetChoiceCount(0x4444), 0) << "no such parameter";
    // The link's choice list is a null pointer, so the count must test for that before it reads
    // the list.
    EXPECT_EQ(ParameterTableB.GetChoiceCount(defs_->link1.key), 0) << "a parameter without choices";
}

TEST_F(ParameterTables, AnEmptyValueTakesTableARequestedValueInTheFirstFilter) {
    ParameterTableA.SetValue(kOther, kChoiceY, true);
    uint64_t v = 0;
    // The call is made on table B, yet the value comes from table A's requested values: an empty
    // input is filled from there whichever table is asked. A third argument of -1 selects no
    // variant, so y comes back unchanged.
    EXPECT_TRUE(ParameterTableB.DeriveVariantA(kOther, &v, -1, 0));
    EXPECT_EQ(v, kChoiceY);
    v = 0;
    EXPECT_FALSE(ParameterTableB.DeriveVariantA(0x4444, &v, -1, 0));
    // Table A has no such parameter, so the last argument stands in for the empty value. With a
    // fallback of 0, as in the call before, there is nothing to give and the result is false.
    EXPECT_TRUE(ParameterTableB.DeriveVariantA(0x4444, &v, -1, 0x77));
    EXPECT_EQ(v, 0x77u);
    // The second filter takes table A's requested value too, and has no fallback.
    v = 0;
    EXPECT_TRUE(ParameterTableB.DeriveVariantB(kOther, &v, -1));
    EXPECT_EQ(v, kChoiceY);
    v = 0;
    EXPECT_FALSE(ParameterTableB.DeriveVariantB(0x4444, &v, -1));
    v = 0x55;
    EXPECT_TRUE(ParameterTableB.DeriveVariantB(0x4444, &v, 1));
    // An input that is not empty is kept and only filtered: 0x55 with 1 becomes the variant for
    // descriptor 3, although the key names no parameter.
    EXPECT_EQ(v, ResolveTypedKey(0x55, kVariantDescriptor3));
}

TEST_F(ParameterTables, PresetsSetAndClearTheirLinkedParameters) {
    const uint64_t link1 = defs_->link1.key;
    const uint64_t link2 = defs_->link2.key;
    const uint64_t link3 = defs_->link3.key;
    ParameterTableB.SetPresetValue(kPresetParam, kPresetValue);
    EXPECT_EQ(ParameterTableB.GetValue(kPresetParam), kPresetValue);
    EXPECT_EQ(ParameterTableB.GetValue(link1), 0x51u);
    EXPECT_EQ(ParameterTableB.GetValue(link2), 0x52u);
    // Descriptor 4 makes the third link's key, but descriptor 3 makes its value, out of the second
    // link's 0x52. The two are easy to mix up.
    EXPECT_EQ(ParameterTableB.GetValue(link3), ResolveTypedKey(0x52, kLinkDescriptor3));

    // A value without a preset clears the old preset's first two links and is set raw.
    ParameterTableB.SetPresetValue(kPresetParam, kChoiceY);
    EXPECT_EQ(ParameterTableB.GetValue(kPresetParam), kChoiceY);
    EXPECT_EQ(ParameterTableB.GetValue(link1), 0u);
    EXPECT_EQ(ParameterTableB.GetValue(link2), 0u);
    // The third link keeps a value after its preset is gone, so a set third link does not show
    // that a preset is active.
    EXPECT_NE(ParameterTableB.GetValue(link3), 0u);
}

// Presets are set raw, whatever table B's companions; a value without a preset clears no
// links; a link that changes marks the table changed.
TEST_F(ParameterTables, APresetValueIsRawAndOnlyAPresetsOwnLinksAreCleared) {
    const uint64_t link1 = defs_->link1.key;
    // The preset parameter is at index 0 of table B, so this companion is its own. Had
    // SetPresetValue run the filters, x would come back as its descriptor 2 variant.
    ParameterTableB.companionInt1[0] = 2;
    ParameterTableB.SetPresetValue(kPresetParam, kChoiceX);
    EXPECT_EQ(ParameterTableB.GetValue(kPresetParam), kChoiceX) << "no filter";
    // The link is set by hand to a value that comes from no preset, so any clearing by the next
    // call would show.
    ParameterTableB.SetValue(link1, 0x99, true);
    ParameterTableB.SetPresetValue(kPresetParam, kChoiceY);
    EXPECT_EQ(ParameterTableB.GetValue(link1), 0x99u) << "x had no preset: its links stay";

    ParameterTableB.ClearPresetValue(kPresetParam);
    ParameterTableB.ResetChanged();
    // The clear before the reset emptied the parameter, so this one finds nothing to do and must
    // leave the mark at 0.
    ParameterTableB.ClearPresetValue(kPresetParam);
    EXPECT_EQ(ParameterTableB.changed, 0) << "clearing an empty preset parameter";
    ParameterTableB.SetPresetValue(kPresetParam, kPresetValue);
    EXPECT_EQ(ParameterTableB.changed, 1);
    EXPECT_EQ(ParameterTableB.GetValue(link1), 0x51u);
    ParameterTableB.ResetChanged();
    ParameterTableB.ClearPresetValue(kPresetParam);
    EXPECT_EQ(ParameterTableB.changed, 1);
    ParameterTableB.SetPresetValue(kPresetParam, kPresetValue);

    // Table B's linked parameters have no choices: collecting walks past them.
    auto buffer = std::make_unique<ParameterRecordBuffer>();
    buffer->count = 0;
    ParameterTableB.ApplyValues(false);
    ParameterTableB.CollectActiveRecords(buffer.get());
    EXPECT_EQ(buffer->count, 0u);
    // ApplyValues copies the links' values along with the rest, though no choice list describes
    // them.
    EXPECT_EQ(ParameterTableB.GetAppliedValue(link1), 0x51u);
}

TEST_F(ParameterTables, CompanionAndAppliedTestsLookOnlyWhereTheyShould) {
    // AnyCompanionSet passes over companion two of side 0 but counts that of side 1.
    // IsParameterSet does count it for side 0, so the two calls can disagree about the same table.
    ParameterTableA.companionInt2[0] = 3;
    EXPECT_FALSE(ParameterTableA.AnyCompanionSet());
    ParameterTableA.companionInt2[1] = 3;
    EXPECT_TRUE(ParameterTableA.AnyCompanionSet());

    ParameterTableA.SetValue(kOther, kChoiceX, true);
    ParameterTableA.ApplyValues(true);
    EXPECT_EQ(ParameterTableA.GetAppliedValue(kOther), kChoiceX);
    // The applied value was just seen to be x, yet the answer is false: this test and
    // IsParameterSet answer for the two side parameters only.
    EXPECT_FALSE(ParameterTableA.IsParameterApplied(kOther, false));
    EXPECT_FALSE(ParameterTableA.IsParameterSet(kOther, false));
    EXPECT_TRUE(ParameterTableA.IsParameterSet(kSideParameter0, false));  // its companion is set
    // With true as second argument the companions are left out, and the value alone, still empty,
    // decides.
    EXPECT_FALSE(ParameterTableA.IsParameterSet(kSideParameter0, true));
    EXPECT_EQ(ParameterTableA.notifications, 1);

    ParameterTableA.SetValue(kSideParameter0, kChoiceX, true);
    ParameterTableA.ApplyValues(false);
    EXPECT_TRUE(ParameterTableA.IsParameterApplied(kSideParameter0, true)) << "applied, companions aside";
    EXPECT_EQ(ParameterTableA.notifications, 1) << "no notice asked";
}

// Collecting gathers the applied choice while the effective value is gone, and the pending
// value's choice of the parameter it was set aside for.
TEST_F(ParameterTables, CollectingGathersTheAppliedAndThePendingChoices) {
    auto buffer = std::make_unique<ParameterRecordBuffer>();
    buffer->count = 0;
    ParameterRecordsCollected = 1;
    ParameterTableA.SetValue(kOther, kChoiceY, true);
    ParameterTableA.CollectActiveRecords(buffer.get());
    EXPECT_EQ(buffer->count, 0u);
    EXPECT_EQ(ParameterRecordsCollected, 0) << "a choice without records collects nothing";
    // Given data of one record, the same choice collects it.
    ParameterRecord yRecords[1] = {{{6, 0, 16, 0}, 0}};
    // The type has to be x's, because a slot takes records of a single data type and skips a
    // choice whose data is of another.
    DataObject yData{kTypeId, 0, yRecords, 1, nullptr, 0};
    DataRegistry::Register(kChoiceY, &yData);
    // The slot's record lists are built in Init, so the data registered above has no effect on the
    // table until it is released and built again.
    ParameterTable::Release(&ParameterTableA);
    ParameterTable::Init(&ParameterTableA, kParameterTableAKey, &ParameterTableAInstance);
    ParameterTableA.SetValue(kOther, kChoiceY, true);
    ParameterTableA.CollectActiveRecords(buffer.get());
    EXPECT_EQ(buffer->count, 1u);
    EXPECT_EQ(ParameterRecordsCollected, 1);
    buffer->count = 0;
    ParameterTableA.ClearAllValues();
    ParameterTableA.SetValue(kOther, kChoiceX, true);
    ParameterTableA.ApplyValues(false);
    // Only the effective value is emptied here; x stays applied because ApplyValues has not run
    // since. That leaves the applied value as the sole source of the 2 records.
    ParameterTableA.ClearValue(kOther);
    ParameterTableA.CollectActiveRecords(buffer.get());
    EXPECT_EQ(buffer->count, 2u) << "the outgoing choice";
    ParameterTableA.SetPendingValue(kOther, kChoiceX);
    EXPECT_EQ(ParameterTableA.pendingIndex, 2);
    ParameterTableA.CollectActiveRecords(buffer.get());
    // The buffer was not reset: 2 records from the call before, 2 for the applied x and 2 for the
    // pending x make 6. Equal choices are not merged.
    EXPECT_EQ(buffer->count, 6u) << "the applied choice again and the pending one";
    ParameterTableA.SetPendingValue(0x9999, kChoiceX);
    // A key the table does not have gives index -1, so a pending value must not be used to index a
    // slot before the index is tested.
    EXPECT_EQ(ParameterTableA.pendingIndex, -1);
}

TEST_F(ParameterTables, CollectingGathersOutgoingAndIncomingChoicesAndStopsWhileBlocked) {
    auto buffer = std::make_unique<ParameterRecordBuffer>();
    buffer->count = 0;
    ParameterTableA.SetValue(kOther, kChoiceX, true);
    ParameterTableA.CollectActiveRecords(buffer.get());
    EXPECT_EQ(buffer->count, 2u);
    // The value has been set but not applied, so the records of an incoming choice are gathered
    // ahead of ApplyValues.
    EXPECT_EQ(ParameterRecordsCollected, 1);

    ParameterChangeBlockFlag = 1;
    ParameterRecordsCollected = 7;
    ParameterTableA.CollectActiveRecords(buffer.get());
    EXPECT_EQ(buffer->count, 2u);
    // While blocked, the call returns before it touches anything: 7 is still here, where an
    // unblocked call would have written 0 or 1.
    EXPECT_EQ(ParameterRecordsCollected, 7);
    ParameterTableA.ApplyValues(true);
    EXPECT_EQ(ParameterTableA.notifications, 0);
    ParameterChangeBlockFlag = 0;

    // A full buffer takes nothing more.
    buffer->count = ParameterRecordBuffer::kCapacity - 1;
    // x brings 2 records and one place is free, so the first is taken and the second dropped. The
    // limit has to be tested for each record, since a single test per choice would let the second
    // one run past the array.
    ParameterTableA.CollectActiveRecords(buffer.get());
    EXPECT_EQ(buffer->count, static_cast<uint32_t>(ParameterRecordBuffer::kCapacity));
}

// The hook lambdas capture nothing and therefore need a global to write to. It keeps its contents
// between tests, so it is cleared before each send whose signals are compared.
std::vector<uint64_t> g_signals;

// A character on side 1 that records the signals it is sent.
class SideHooks {
public:
    // The current hooks are saved in the initialiser, before the body replaces them, and the
    // destructor puts them back on whatever path the test leaves.
    SideHooks() : saved_(GetParameterCharacterHooks()) {
        SetParameterCharacterHooks(
            {[](const WorldEntity*) { return false; }, [](const WorldEntity*) { return true; },
             [](WorldEntity*, uint64_t signal) { g_signals.push_back(signal); }, nullptr});
    }
    ~SideHooks() { SetParameterCharacterHooks(saved_); }

private:
    ParameterCharacterHooks saved_;
};

TEST_F(ParameterTables, SideVariantsFollowCompanionIntegerOne) {
    uint64_t value = 0x3bcd6bea85c51fba;
    ParameterTableB.SetValue(kPresetParam, 0xd60eb2617962a329, true);
    // Table B holds the very value that triggers the remap, but not under a side parameter, so
    // nothing happens. The same value under side 0 of table A remaps in the next step.
    EXPECT_FALSE(ParameterTableB.RemapSideValue(&value));
    ParameterTableA.SetValue(kSideParameter0, 0xd60eb2617962a329, true);
    EXPECT_TRUE(ParameterTableA.RemapSideValue(&value));
    EXPECT_EQ(value, 0x8ecf5078e957a65u);

    ParameterTableA.companionInt1[1] = 1;
    value = 0x1cc1633a9746085e;
    EXPECT_TRUE(ParameterTableA.RemapSideVariant(&value));
    EXPECT_EQ(value, 0x5ba0b18df3c0374bu);
    value = 0x86ae57d4be5e2519;  // side 0's companion is 0
    EXPECT_FALSE(ParameterTableA.RemapSideVariant(&value));

    ParameterTableA.companionInt1[1] = 2;
    SideHooks hooks;
    g_signals.clear();
    WorldEntity character;
    ParameterTableA.SendSideVariantSignals(&character);
    // Side 1 with companion 2 sends two signals, and their order is part of the check.
    EXPECT_EQ(g_signals, (std::vector<uint64_t>{0x9522a5b3fcb7237c, 0xf783737dca2293df}));
}

TEST_F(ParameterTables, SideValuesRemapByTheValueOfTheirSide) {
    struct Case {
        uint64_t sideKey;
        uint64_t sideValue;
        uint64_t before;
        uint64_t after;
    };
    // Each side remaps one value of its own, and two or three side values lead to a result. The
    // last row for each side uses a side value that matters only to the other side, so before and
    // after are equal and the call must return false.
    const Case cases[] = {
        {kSideParameter0, 0x13e9aa791c01074, 0x3bcd6bea85c51fba, 0xef94192c04c87870},
        {kSideParameter0, 0xe0455f43ee630252, 0x3bcd6bea85c51fba, 0xef94192c04c87870},
        {kSideParameter0, 0xd60eb2617962a329, 0x3bcd6bea85c51fba, 0x8ecf5078e957a65},
        {kSideParameter0, 0x5d181f4446408756, 0x3bcd6bea85c51fba, 0x3bcd6bea85c51fba},
        {kSideParameter1, 0x5d181f4446408756, 0x44d362b8344ddf8c, 0xe34a81dbceb53fbc},
        {kSideParameter1, 0xce07144bfe4c2b7e, 0x44d362b8344ddf8c, 0xe34a81dbceb53fbc},
        {kSideParameter1, 0x13e9aa791c01074, 0x44d362b8344ddf8c, 0x44d362b8344ddf8c},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.sideValue);
        // Without this the side value of an earlier row would stay set and could remap a row that
        // expects no change.
        ParameterTableA.ClearAllValues();
        ParameterTableA.SetValue(c.sideKey, c.sideValue, true);
        uint64_t value = c.before;
        EXPECT_EQ(ParameterTableA.RemapSideValue(&value), c.after != c.before);
        EXPECT_EQ(value, c.after);
    }
    // The global mode's value stands in for the side's own.
    GlobalModeFlag = 1;
    // The last row left side 0 empty, so this remap can only come from the global value. TearDown
    // does not reset the mode's two globals, which is why the test does it.
    GlobalModeValue = 0x13e9aa791c01074;
    uint64_t value = 0x3bcd6bea85c51fba;
    EXPECT_TRUE(ParameterTableA.RemapSideValue(&value));
    EXPECT_EQ(value, 0xef94192c04c87870u);
    GlobalModeFlag = 0;
    GlobalModeValue = 0;
}

TEST_F(ParameterTables, SideVariantsPickByCompanionOneAndWaitWhileChangesAreHeld) {
    struct Case {
        int32_t side;
        int32_t companion;
        uint64_t before;
        uint64_t after;
    };
    const Case cases[] = {
        {0, 1, 0x86ae57d4be5e2519, 0xf0f58d84f3e6f942}, {0, 2, 0x86ae57d4be5e2519, 0xf0f58e84f3e6faf5},
        {1, 1, 0x1cc1633a9746085e, 0x5ba0b18df3c0374b}, {1, 2, 0x1cc1633a9746085e, 0x5ba0b08df3c03598},
        {0, 3, 0x86ae57d4be5e2519, 0x86ae57d4be5e2519}, {1, 1, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << ", companion " << c.companion);
        // Both sides are zeroed so that only the row's own side can cause a remap.
        ParameterTableA.companionInt1[0] = ParameterTableA.companionInt1[1] = 0;
        ParameterTableA.companionInt1[c.side] = c.companion;
        uint64_t value = c.before;
        EXPECT_EQ(ParameterTableA.RemapSideVariant(&value), c.after != c.before);
        EXPECT_EQ(value, c.after);
    }
    ParameterTableA.companionInt1[0] = 1;
    ParameterChangeBlockFlag = 1;
    uint64_t value = 0x86ae57d4be5e2519;
    // The same value with companion 1 remaps in the first row, so the false here is due to the
    // block flag alone.
    EXPECT_FALSE(ParameterTableA.RemapSideVariant(&value));
    EXPECT_EQ(value, 0x86ae57d4be5e2519u);
    EXPECT_FALSE(ParameterTableA.ResolveAnySlot(&value));
    ParameterChangeBlockFlag = 0;
    EXPECT_FALSE(ParameterTableA.ResolveAnySlot(&value)) << "no slot holds an applied value";
}

TEST_F(ParameterTables, EachCompanionValueSendsItsSidesSignals) {
    struct Case {
        bool side1;
        int32_t companion;
        std::vector<uint64_t> signals;
    };
    // The row for side 1 with companion 2 is absent because the test with SideHooks covers it.
    // Values outside 0 to 2, such as 3 and -1, send nothing.
    const Case cases[] = {
        {false, 0, {0x93e191dd7488a5d}},
        {false, 1, {0xfbe5398e1a2df70a}},
        {false, 2, {0x642fa9f9daac0fd1}},
        {true, 0, {0x8cf54db4ff673d0a}},
        {true, 1, {0x9a4e2d44bc81d05d, 0x9f763633cf1f72c0}},
        {true, 3, {}},
        {false, 3, {}},
        {false, -1, {}},
    };
    // It is static so that the lambdas below can read it without a capture.
    static bool g_side1;
    const ParameterCharacterHooks saved = GetParameterCharacterHooks();
    SetParameterCharacterHooks({[](const WorldEntity*) { return !g_side1; },
                                [](const WorldEntity*) { return g_side1; },
                                [](WorldEntity*, uint64_t signal) { g_signals.push_back(signal); },
                                [](WorldEntity*, uint64_t signal) { g_signals.push_back(~signal); }});
    WorldEntity character;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side 1 " << c.side1 << ", companion " << c.companion);
        g_side1 = c.side1;
        // The other side keeps the companion an earlier row gave it and must not matter: when side
        // 1 is tried with 0, side 0 still holds 2.
        ParameterTableA.companionInt1[c.side1 ? 1 : 0] = c.companion;
        g_signals.clear();
        ParameterTableA.SendSideVariantSignals(&character);
        EXPECT_EQ(g_signals, c.signals);
        // The second form sends the same signals through the second hook.
        g_signals.clear();
        ParameterTableA.SendSideVariantSignalsB(&character);
        std::vector<uint64_t> second;
        // The second hook records each signal inverted, so a signal sent through the wrong hook
        // cannot pass for a right one.
        for (uint64_t signal : c.signals) second.push_back(~signal);
        EXPECT_EQ(g_signals, second);
    }
    SetParameterCharacterHooks(saved);
}

TEST_F(ParameterTables, AValueIsListedOnlyForThePlayersOwnSide) {
    WorldEntity player;
    SetPlayerCharacter(&player);
    static bool g_playerSide0;
    const ParameterCharacterHooks saved = GetParameterCharacterHooks();
    // Only the first hook is filled in. A false answer from it counts as side 1, so the look-up
    // has to work without the second hook.
    SetParameterCharacterHooks({[](const WorldEntity*) { return g_playerSide0; }, nullptr, nullptr, nullptr});
    struct Case {
        bool playerSide0;
        uint64_t value;
        bool askSide0;
        bool listed;
    };
    // Three things must agree for a value to be listed: the side the value belongs to, the side
    // the player is on and the side asked for. The rows that expect false break this in different
    // ways.
    const Case cases[] = {
        {true, 0xd60eb2617962a329, true, true},
        {true, 0xd60eb2617962a329, false, false},
        {false, 0x8ecf5078e957a65, false, true},
        {false, 0x8ecf5078e957a65, true, false},
        {true, 0x8ecf5078e957a65, true, false},
        {false, 0xd60eb2617962a329, false, false},
        // A side's own value asked for the side the player is not on.
        {true, 0x8ecf5078e957a65, false, false},
        {false, 0xd60eb2617962a329, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value << " asked for side 0: " << c.askSide0);
        g_playerSide0 = c.playerSide0;
        EXPECT_EQ(ParameterTableA.IsValueListedForPlayerSide(c.value, c.askSide0), c.listed);
    }
    SetParameterCharacterHooks(saved);
    // The player is a local object, so the global pointer to it is cleared before the test
    // returns.
    SetPlayerCharacter(nullptr);
}

TEST_F(ParameterTables, TheDeveloperChoiceItemActsOnActivationOnly) {
    auto* slot = const_cast<ParameterSlot*>(ParameterTableA.SlotAt(2));
    // BuildDebugMenu normally numbers the slots. No page is built here, so the slot gets its
    // position in the table by hand.
    slot->menuIndex = 2;
    EXPECT_EQ(ParameterTable::OnDebugChoiceItem(slot, 3, 2), 2);
    EXPECT_EQ(ParameterTableA.GetValue(kOther), 0u);
    ParameterTable::OnDebugChoiceItem(slot, 5, 2);
    // Row 0 is the empty row, so row n stands for choice n - 1: row 2 gives y, and row 0 clears
    // the parameter.
    EXPECT_EQ(ParameterTableA.GetValue(kOther), kChoiceY);
    ParameterTable::OnDebugChoiceItem(slot, 7, 0);
    EXPECT_EQ(ParameterTableA.GetValue(kOther), 0u);
}

// An applied slot serves a value whose data is of the slot's type: a listed object maps through
// the applied secondary value, another takes the applied value; a flow running on a blocking
// entity holds every resolve.
TEST_F(ParameterTables, AnAppliedSlotResolvesThroughTheValuesDataUnlessABlockingFlowRuns) {
    auto* slot = const_cast<ParameterSlot*>(ParameterTableA.SlotAt(2));
    slot->appliedValue = kChoiceX;
    slot->appliedSecondary = 0x5151;
    slot->dataTypeId = kTypeId;
    slot->modeByte = GlobalModeFlag;
    // This object and the next differ only in their second field, so that field alone decides
    // between the secondary value's mapping and the plain applied value.
    DataObject listed{kTypeId, 0xa3c5c7f42d6b08ea, nullptr, 0, nullptr, 0};
    DataObject unlisted{kTypeId, 0x1, nullptr, 0, nullptr, 0};
    DataObject mapped{kTypeId, 0, nullptr, 0, nullptr, 0};
    const uint64_t mappedKey = ResolveTypedKey(0x5151, 0x81a3a5d20b49e6c8);
    DataRegistry::Register(0x6161, &listed);
    DataRegistry::Register(0x6262, &unlisted);
    DataRegistry::Register(mappedKey, &mapped);

    WorldEntity flowOwner;
    FlowSystem* flow = FlowSystem::Get();
    const struct {
        const char* what;
        uint64_t value;
        bool flowRuns;
        uint8_t blocking;
        bool resolved;
        uint64_t after;
    } cases[] = {
        {"a listed object", 0x6161, false, 0, true, mappedKey},
        {"an object not listed", 0x6262, false, 0, true, kChoiceX},
        {"a flow on an entity that does not block", 0x6262, true, 0, true, kChoiceX},
        {"a flow on a blocking entity", 0x6262, true, 1, false, 0x6262},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The flow system is shared, so each row starts from a reset one; a handle left from the
        // row before would count as a running flow.
        FlowSystem::Reset(flow);
        if (c.flowRuns) flow->activeHandle = flowOwner.GetHandle();
        flow->activeBlocking = c.blocking;
        uint64_t value = c.value;
        EXPECT_EQ(ParameterSlot::ResolveValue(slot, &value, false), c.resolved);
        EXPECT_EQ(value, c.after);
    }
    FlowSystem::Reset(flow);
    // These fields were written directly into the global table's slot, past the table's own
    // methods, so they are put back to zero by hand.
    slot->appliedValue = slot->appliedSecondary = slot->dataTypeId = 0;
}

TEST_F(ParameterTables, TheDeveloperPageHasAChoiceItemPerSlotThatCyclesThroughTheChoices) {
    DebugMenu::ResetForTests();
    MenuGroup parent("parameters");
    MenuGroup* pageA = ParameterTable::BuildDebugMenu("table A", &ParameterTableA, &parent);
    MenuGroup* pageB = ParameterTable::BuildDebugMenu("table B", &ParameterTableB, &parent);
    ASSERT_NE(pageA, nullptr);
    ASSERT_NE(pageB, nullptr);
    EXPECT_EQ(MenuGroup::Count(&parent), 2);
    EXPECT_EQ(MenuGroup::Count(pageA), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ParameterTableA.SlotAt(i)->menuIndex, i);

    MenuItem* other = DebugMenu::FindByPath(&parent, "table A/other");
    ASSERT_NE(other, nullptr);
    const char* const expectedRows[] = {"", "x", "y"};
    // The downcast relies on the page building each slot's entry as an option list, and it would
    // be invalid for another kind of item.
    const MenuOption* rows = static_cast<MenuOptionList*>(other)->rows;
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(rows[i].text, expectedRows[i]);
        EXPECT_EQ(rows[i].value, i);
    }
    // Three rows are in use, and a fourth with null text ends the list. Code that walks the rows
    // stops there, as no count goes with them.
    EXPECT_EQ(rows[3].text, nullptr);

    // Each activation moves to the next row; the empty row clears the parameter.
    for (uint64_t expected : {kChoiceX, kChoiceY, uint64_t{0}, kChoiceX}) {
        DebugMenu::Activate(other);
        EXPECT_EQ(ParameterTableA.GetRequestedValue(kOther), expected);
    }
    // Table B's choices are preset values.
    DebugMenu::Activate(DebugMenu::FindByPath(&parent, "table B/preset"));
    // x has no preset record, so it is stored as it is and sets no links.
    EXPECT_EQ(ParameterTableB.GetValue(kPresetParam), kChoiceX);

    // The pages were hung below a local group, so its items are freed while the group still exists
    // and the menu is reset after that.
    DebugMenu::FreeItemsOf(&parent);
    DebugMenu::ResetForTests();
}

}  // namespace
