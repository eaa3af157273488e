#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/assert.h"
#include "engine/data/data_ref.h"
#include "engine/world/world.h"
#include "options/parameter_table.h"

namespace {

constexpr uint64_t kOther = 0x2222;        // a third parameter of table A
constexpr uint64_t kPresetParam = 0x3333;  // table B's preset parameter
constexpr uint64_t kChoiceX = 0x7101;
constexpr uint64_t kChoiceY = 0x7102;
constexpr uint64_t kPresetValue = 0x7201;
constexpr uint64_t kTypeId = 0x9000;

// A small pair of table definitions: A has the two side parameters and one more, B a preset
// parameter and the three parameters its preset links.
struct Definitions {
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
    ParameterDefinition link1{"link 1", ResolveTypedKey(kPresetParam, kLinkDescriptor1), nullptr, 0};
    ParameterDefinition link2{"link 2", ResolveTypedKey(kPresetParam, kLinkDescriptor2), nullptr, 0};
    ParameterDefinition link3{"link 3", ResolveTypedKey(kPresetParam, kLinkDescriptor4), nullptr, 0};
    const ParameterDefinition* bParameters[4] = {&preset, &link1, &link2, &link3};
    TableDefinition b{bParameters, 4};

    PresetRecord presetRecord{kPresetValue, 0x51, 0x52};
    const PresetRecord* presets[1] = {&presetRecord};
    PresetList presetList{presets, 1};

    ParameterRecord records[3] = {{{1, 0, 11, 0}, 0}, {{2, 0, 0, 0}, 0}, {{3, 0, 13, 0}, 0}};
    DataObject xData{kTypeId, 0, records, 3, nullptr, 0};
};

class ParameterTables : public ::testing::Test {
protected:
    void SetUp() override {
        NameRegistry::Register(kParameterTableAKey, &defs_->a);
        NameRegistry::Register(kParameterTableBKey, &defs_->b);
        NameRegistry::Register(kPresetListName, &defs_->presetList);
        DataRegistry::Register(kChoiceX, &defs_->xData);
        ParameterTable::Init(&ParameterTableA, kParameterTableAKey, &ParameterTableAInstance);
        ParameterTable::Init(&ParameterTableB, kParameterTableBKey, &ParameterTableBInstance);
    }
    void TearDown() override {
        ParameterChangeBlockFlag = 0;
        ParameterTable::Release(&ParameterTableA);
        ParameterTable::Release(&ParameterTableB);
        NameRegistry::Reset();
        DataRegistry::Reset();
    }

    std::unique_ptr<Definitions> defs_ = std::make_unique<Definitions>();
    ScopedAssertThrow assertThrow_;
};

TEST_F(ParameterTables, InitBuildsOneSlotPerParameterAndTheValidRecordsOfEachChoice) {
    EXPECT_EQ(ParameterTableAInstance, &ParameterTableA);
    ASSERT_EQ(ParameterTableA.SlotCount(), 3);
    EXPECT_EQ(ParameterTableA.IndexOf(kOther), 2);
    EXPECT_EQ(ParameterTableA.IndexOf(0x9999), -1);
    const ParameterSlot* slot = ParameterTableA.SlotAt(0);
    EXPECT_EQ(slot->dataTypeId, kTypeId);
    // Choice y has no data of x's type: it is skipped. Of x's records the invalid one is dropped.
    ASSERT_EQ(slot->choiceRecords.count, 1u);
    EXPECT_EQ(slot->choiceRecords.entries[0].list->count, 2u);
    EXPECT_EQ(ParameterTableA.FindChoice(kChoiceY), &defs_->y);
}

TEST_F(ParameterTables, SetValueStoresTheFilteredValueAndTheRequestedOne) {
    ParameterTableA.SetValue(kSideParameter0, kChoiceX, false);
    EXPECT_EQ(ParameterTableA.GetValue(kSideParameter0), kChoiceX);
    EXPECT_EQ(ParameterTableA.changed, 1);
    ParameterTableA.ResetChanged();
    ParameterTableA.SetValue(kSideParameter0, kChoiceX, false);
    EXPECT_EQ(ParameterTableA.changed, 0);  // the same effective value again

    ParameterTableA.SetCompanionInt1(kSideParameter0, 2);
    EXPECT_EQ(ParameterTableA.GetValue(kSideParameter0), ResolveTypedKey(kChoiceX, kVariantDescriptor2));
    EXPECT_EQ(ParameterTableA.GetRequestedValue(kSideParameter0), kChoiceX);
    ParameterTableA.SetCompanionInt2(kSideParameter0, 1);
    EXPECT_EQ(ParameterTableA.GetValue(kSideParameter0),
              ResolveTypedKey(ResolveTypedKey(kChoiceX, kVariantDescriptor2), kVariantDescriptor3));

    ParameterTableA.ClearValue(kOther);
    ParameterTableA.ResetChanged();
    ParameterTableA.ClearValue(kOther);
    EXPECT_EQ(ParameterTableA.changed, 0);  // clearing an empty value
    // Companion integers belong to the first two parameters only.
    ParameterTableA.SetCompanionInt1(kOther, 5);
    EXPECT_EQ(ParameterTableA.GetCompanionInt1(kOther), 0);
}

TEST_F(ParameterTables, AnEmptyValueTakesTableARequestedValueInTheFirstFilter) {
    ParameterTableA.SetValue(kOther, kChoiceY, true);
    uint64_t v = 0;
    EXPECT_TRUE(ParameterTableB.DeriveVariantA(kOther, &v, -1, 0));
    EXPECT_EQ(v, kChoiceY);
    v = 0;
    EXPECT_FALSE(ParameterTableB.DeriveVariantA(0x4444, &v, -1, 0));
    EXPECT_TRUE(ParameterTableB.DeriveVariantA(0x4444, &v, -1, 0x77));
    EXPECT_EQ(v, 0x77u);
}

TEST_F(ParameterTables, PresetsSetAndClearTheirLinkedParameters) {
    const uint64_t link1 = defs_->link1.key;
    const uint64_t link2 = defs_->link2.key;
    const uint64_t link3 = defs_->link3.key;
    ParameterTableB.SetPresetValue(kPresetParam, kPresetValue);
    EXPECT_EQ(ParameterTableB.GetValue(kPresetParam), kPresetValue);
    EXPECT_EQ(ParameterTableB.GetValue(link1), 0x51u);
    EXPECT_EQ(ParameterTableB.GetValue(link2), 0x52u);
    EXPECT_EQ(ParameterTableB.GetValue(link3), ResolveTypedKey(0x52, kLinkDescriptor3));

    // A value without a preset clears the old preset's first two links and is set raw.
    ParameterTableB.SetPresetValue(kPresetParam, kChoiceY);
    EXPECT_EQ(ParameterTableB.GetValue(kPresetParam), kChoiceY);
    EXPECT_EQ(ParameterTableB.GetValue(link1), 0u);
    EXPECT_EQ(ParameterTableB.GetValue(link2), 0u);
    EXPECT_NE(ParameterTableB.GetValue(link3), 0u);
}

TEST_F(ParameterTables, CompanionAndAppliedTestsLookOnlyWhereTheyShould) {
    ParameterTableA.companionInt2[0] = 3;
    EXPECT_FALSE(ParameterTableA.AnyCompanionSet());
    ParameterTableA.companionInt2[1] = 3;
    EXPECT_TRUE(ParameterTableA.AnyCompanionSet());

    ParameterTableA.SetValue(kOther, kChoiceX, true);
    ParameterTableA.ApplyValues(true);
    EXPECT_EQ(ParameterTableA.GetAppliedValue(kOther), kChoiceX);
    EXPECT_FALSE(ParameterTableA.IsParameterApplied(kOther, false));
    EXPECT_FALSE(ParameterTableA.IsParameterSet(kOther, false));
    EXPECT_TRUE(ParameterTableA.IsParameterSet(kSideParameter0, false));  // its companion is set
    EXPECT_FALSE(ParameterTableA.IsParameterSet(kSideParameter0, true));
    EXPECT_EQ(ParameterTableA.notifications, 1);
}

TEST_F(ParameterTables, CollectingGathersOutgoingAndIncomingChoicesAndStopsWhileBlocked) {
    auto buffer = std::make_unique<ParameterRecordBuffer>();
    buffer->count = 0;
    ParameterTableA.SetValue(kOther, kChoiceX, true);
    ParameterTableA.CollectActiveRecords(buffer.get());
    EXPECT_EQ(buffer->count, 2u);
    EXPECT_EQ(ParameterRecordsCollected, 1);

    ParameterChangeBlockFlag = 1;
    ParameterRecordsCollected = 7;
    ParameterTableA.CollectActiveRecords(buffer.get());
    EXPECT_EQ(buffer->count, 2u);
    EXPECT_EQ(ParameterRecordsCollected, 7);
    ParameterTableA.ApplyValues(true);
    EXPECT_EQ(ParameterTableA.notifications, 0);
    ParameterChangeBlockFlag = 0;

    // A full buffer takes nothing more.
    buffer->count = ParameterRecordBuffer::kCapacity - 1;
    ParameterTableA.CollectActiveRecords(buffer.get());
    EXPECT_EQ(buffer->count, static_cast<uint32_t>(ParameterRecordBuffer::kCapacity));
}

std::vector<uint64_t> g_signals;

// A character on side 1 that records the signals it is sent.
class SideHooks {
public:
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
    EXPECT_EQ(g_signals, (std::vector<uint64_t>{0x9522a5b3fcb7237c, 0xf783737dca2293df}));
}

TEST_F(ParameterTables, TheDeveloperChoiceItemActsOnActivationOnly) {
    auto* slot = const_cast<ParameterSlot*>(ParameterTableA.SlotAt(2));
    slot->menuIndex = 2;
    EXPECT_EQ(ParameterTable::OnDebugChoiceItem(slot, 3, 2), 2);
    EXPECT_EQ(ParameterTableA.GetValue(kOther), 0u);
    ParameterTable::OnDebugChoiceItem(slot, 5, 2);
    EXPECT_EQ(ParameterTableA.GetValue(kOther), kChoiceY);
    ParameterTable::OnDebugChoiceItem(slot, 7, 0);
    EXPECT_EQ(ParameterTableA.GetValue(kOther), 0u);
}

}  // namespace
