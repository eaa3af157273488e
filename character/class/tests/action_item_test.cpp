// The action an item is used for comes from its "items" entry and is filed by the item's id;
// a character's action item is its current item when it carries it to use, and its action
// record is the one filed for that item.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "character/class/character.h"
#include "character/class/item_records.h"
#include "character/class/tests/item_definition_text.h"
#include "character/core/action_record.h"
#include "character/core/item_data.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/curve.h"
#include "engine/data/data_loader.h"
#include "engine/world/world_build.h"
#include "navigation/inventory.h"

namespace {

// Gives each test a fresh character with no inventory. The item records are reached through static
// functions and outlive a test, so TearDown resets them and a lamp or sling filed by one test is
// not found by the next.
class ActionItemTest : public ::testing::Test {
protected:
    void TearDown() override {
        ItemRecords::Reset();
        // A test that needs an inventory allocates it and leaves the release to this line. The
        // pointer is then cleared because c_ is destroyed only after TearDown and must not still
        // point at released memory.
        if (c_.inventory != nullptr) Inventory::Release(c_.inventory);
        c_.inventory = nullptr;
    }

    // Files the "items" entry under `key`; the reason is empty when it was filed.
    std::string File(uint64_t key, const char* json) {
        const char* why = "";
        return FileItemDefinition(key, json, &why) ? "" : why;
    }

    ScopedAssertThrow assertThrow_;
    Character c_;
};

TEST_F(ActionItemTest, AnItemsActionIsFiledByItsIdWithItsValueCurvesAndFixedTime) {
    // Two keys are in play: the definition is filed under the hash of its name, while the action
    // is looked up by the parsed "itemId" text.
    ASSERT_EQ(File(HashName64("item.sling"), R"({"itemId": "sling", "action": {"value": 7,
        "curveA": [[0, 0.5], [30, 2]], "curveB": [[0, 1], [10, 3]], "fixedTime": 1.5}})"),
              "");
    // An entry without an "action" is still accepted; it just leaves no action record, which the
    // lookup of the lamp below confirms.
    ASSERT_EQ(File(HashName64("item.lamp"), R"({"itemId": "lamp"})"), "");
    const uint64_t sling = WorldBuild::ParseKeyText("sling");
    const ActionRecord* action = ItemRecords::FindActionOfItem(sling);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->itemId, sling);
    EXPECT_EQ(action->actionValue, 7);
    ASSERT_NE(action->curveSet, nullptr);
    // Both inputs lie halfway between two curve points, so each result is a plain average: 15
    // between 0 and 30 gives (0.5 + 2) / 2 = 1.25, and 5 between 0 and 10 gives (1 + 3) / 2 = 2.
    EXPECT_FLOAT_EQ(Curve::Evaluate(15.0f, &action->curveSet->weightCurveA), 1.25f);
    EXPECT_FLOAT_EQ(Curve::Evaluate(5.0f, &action->curveSet->weightCurveB), 2.0f);
    EXPECT_FLOAT_EQ(action->curveSet->weightFixedTime, 1.5f);
    EXPECT_EQ(ItemRecords::FindActionOfItem(WorldBuild::ParseKeyText("lamp")), nullptr) << "no action";

    // The item's type has data, so the item-use tests find it; a reset takes both out.
    const InventoryItem carried(sling, sling);
    EXPECT_NE(Item::GetData(&carried), nullptr);
    ItemRecords::Reset();
    EXPECT_EQ(ItemRecords::FindActionOfItem(sling), nullptr);
    EXPECT_EQ(Item::GetData(&carried), nullptr);
}

TEST_F(ActionItemTest, AMalformedActionRefusesTheItemAndFilesNothing) {
    // Each row pairs a malformed entry with a part of the reason it must give. Several sit just
    // past a limit: an x of 0 repeated is not ascending, 4294967296 is 2 to the power 32 and so
    // one more than 32 bits can hold, and flag 64 is one past the last bit.
    const struct {
        const char* json;
        const char* why;
    } cases[] = {
        {R"({"itemId": "a", "action": 3})", "its \"action\" is not an object"},
        {R"({"itemId": "a", "action": {"curveA": [[0, 1], [0, 2]]}})", "x ascending"},
        {R"({"itemId": "a", "action": {"curveB": [[0, 1, 2]]}})", "x ascending"},
        {R"({"itemId": "a", "action": {"curveA": 4}})", "x ascending"},
        {R"({"itemId": "a", "action": {"fixedTime": -1}})", "fixedTime"},
        {R"({"itemId": "a", "action": {"value": 4294967296}})", "32-bit"},
        {R"({"itemId": "a", "flags": [64]})", "bit numbers from 0 to 63"},
        {R"({"itemId": "a", "flags": 56})", "bit numbers from 0 to 63"},
    };
    // The definition and the action are looked up separately, so an entry refused after one of
    // them had been filed would show here. All rows share one key and one id, so a leftover would
    // fail the rows after it as well.
    for (const auto& c : cases) {
        const std::string why = File(HashName64("item.a"), c.json);
        EXPECT_NE(why.find(c.why), std::string::npos) << c.json << ": " << why;
        EXPECT_EQ(ItemRecords::FindDefinition(HashName64("item.a")), nullptr) << c.json;
        EXPECT_EQ(ItemRecords::FindActionOfItem(WorldBuild::ParseKeyText("a")), nullptr) << c.json;
    }
}

TEST_F(ActionItemTest, TheActionItemIsTheCurrentItemWhenItIsCarriedToUse) {
    ASSERT_EQ(File(HashName64("item.sling"), R"({"itemId": "sling", "action": {"value": 2}})"), "");
    const uint64_t sling = WorldBuild::ParseKeyText("sling");
    EXPECT_EQ(c_.GetActionItem(), nullptr) << "no inventory";
    c_.inventory = new Inventory;
    // The order of the two additions matters: the checks below expect the lamp at index 0 and the
    // sling at index 1.
    Inventory::AddNewItem(c_.inventory, WorldBuild::ParseKeyText("lamp"), false);
    Inventory::AddNewItem(c_.inventory, sling, false);
    EXPECT_EQ(c_.GetActionItem(), nullptr) << "no current item";
    EXPECT_EQ(c_.GetActionRecord(), nullptr);

    // The lamp has no entry filed in this test. It still becomes the action item, which depends on
    // the inventory and the current id, but there is no record to find for it.
    c_.currentItemId = WorldBuild::ParseKeyText("lamp");
    EXPECT_EQ(c_.GetActionItem(), Inventory::GetItem(c_.inventory, 0));
    EXPECT_EQ(c_.GetActionRecord(), nullptr) << "the lamp is used for no action";

    c_.currentItemId = sling;
    InventoryItem* carried = Inventory::GetItem(c_.inventory, 1);
    EXPECT_EQ(c_.GetActionItem(), carried);
    EXPECT_EQ(c_.GetActionRecord(), ItemRecords::FindActionOfItem(sling));
    // This edits the entry inside the character's own inventory. The current id still names the
    // sling, so the kind alone turns both answers to null.
    carried->kind = 2;
    EXPECT_EQ(c_.GetActionItem(), nullptr) << "an item not carried to use";
    EXPECT_EQ(c_.GetActionRecord(), nullptr);
}

}  // namespace
