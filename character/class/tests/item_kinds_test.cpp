/*
 * Checks how items and entities are sorted into numbered kinds and how flags, modes and listed
 * names turn into text or hashes. The item rules form a chain in which the first match decides,
 * and it reads two class type globals that the fixture fills in and zeroes again. The name checks
 * use no fixture but do touch the assert count and the name registry, so they reset the one and
 * unregister from the other.
 */
#include <gtest/gtest.h>

#include <string>

#include "character/class/character.h"
#include "character/class/character_flags_text.h"
#include "character/class/item_kinds.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/named_records.h"
#include "engine/world/world.h"
#include "navigation/inventory.h"

namespace {

constexpr uint64_t kClassA = 0xaaaa;
constexpr uint64_t kClassB = 0xbbbb;

class ItemKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FirstItemClassType = kClassA;
        SecondItemClassType = kClassB;
    }
    void TearDown() override { FirstItemClassType = SecondItemClassType = 0; }
};

TEST_F(ItemKindsTest, TheFirstClassThenTheListedKeysThenTheSecondClassThenTheFlagDecide) {
    // Some rows match two rules: 0x15d8427eb79bbe1c gives 8 by itself but 2 with the first class
    // type, and 0x9e453deafdfdb6c8 gives 5 although its type alone would give 4. The ready flag
    // comes last, as the second class row stays 4 with it set.
    struct Case {
        const char* what;
        uint64_t key;
        uint64_t type;
        bool ready;
        int32_t kind;
    } cases[] = {
        {"first class, whatever its key", 0x15d8427eb79bbe1c, kClassA, false, 2},
        {"a listed key before the second class", 0x9e453deafdfdb6c8, kClassB, false, 5},
        {"listed 4", 0x234ddc95a7561b44, 0, false, 4},
        {"listed 6", 0xbe5715ec6b125d17, 0, false, 6},
        {"listed 7", 0x31ccc2878109f381, 0, false, 7},
        {"listed 8", 0x15d8427eb79bbe1c, 0, false, 8},
        {"second class", 0x1, kClassB, true, 4},
        {"neither, flagged", 0x1, 0, true, 2},
        {"neither, not flagged", 0x1, 0, false, 0},
    };
    for (const Case& c : cases) {
        InventoryItem item(c.key, c.type);
        item.state = c.ready ? 8 : 0;
        EXPECT_EQ(GetItemKind(&item), c.kind) << c.what;
    }
    EXPECT_EQ(GetItemKind(nullptr), 0);
    // The fallback answers null with 2 where GetItemKind answers 0, so the two are not
    // interchangeable for a missing item.
    InventoryItem second(1, kClassB);
    EXPECT_EQ(GetItemKindFallback(&second), 4);
    EXPECT_EQ(GetItemKindFallback(nullptr), 2);
}

class GatedActor : public Character {
public:
    bool ActionGate() const override { return true; }
};

TEST_F(ItemKindsTest, HeldItemsAndEntityClasses) {
    GatedActor gated;
    EXPECT_EQ(ClassifyEntity(&gated), 12) << "a gated actor";
    WorldEntity thing;
    EXPECT_EQ(GetEntityHeldItemKind(&thing), 1) << "not an actor";
    Character empty;
    EXPECT_EQ(GetEntityHeldItemKind(&empty), 0) << "holds nothing";
    EXPECT_EQ(ClassifyEntity(nullptr), 1);
    EXPECT_EQ(ClassifyEntity(&thing), 1);
    EXPECT_EQ(ClassifyEntity(&empty), 7);
    EXPECT_EQ(ClassifyEntityByHandle(EntityHandle{}), 1) << "a stale handle";
    EXPECT_EQ(ClassifyEntityByHandle(empty.GetHandle()), 7);
}

TEST(ItemNameTables, FlagIndicesNamesAndTheListedNames) {
    uint64_t hash = 0;
    EXPECT_EQ(FindCharacterFlagIndex(*GetCharacterFlagNameHash(&hash, 0)), 0);
    EXPECT_EQ(FindCharacterFlagIndex(*GetCharacterFlagNameHash(&hash, 28)), 28);
    EXPECT_EQ(FindCharacterFlagIndex(*GetCharacterFlagNameHash(&hash, 29)), 0)
        << "flag 29 is past the search";
    EXPECT_EQ(FindCharacterFlagIndex(0x1234), 0) << "no match answers as flag 0 does";
    FixedString64 text;
    // Bit 30 adds neither a name nor a separator, so the text is the names of flags 1 and 3 alone.
    AppendCharacterFlagNames((1u << 1) | (1u << 3) | (1u << 30), &text);
    EXPECT_EQ(std::string(text.Text()),
              std::string(GetCharacterFlagName(1)) + kCharacterFlagSeparator + GetCharacterFlagName(3));
    EXPECT_STREQ(GetSideName(-1), GetSideName(-1));
    EXPECT_STRNE(GetSideName(-1), GetSideName(7)) << "-1 has a name of its own";
    EXPECT_STREQ(GetModeName(6), GetStateName(3)) << "both the default text";
    EXPECT_STRNE(GetModeName(0), GetModeName(6)) << "mode 0 has a name";
    EXPECT_STRNE(GetStateName(0), GetStateName(3)) << "state 0 has a name";

    // Without the list, or past it: 0, reported without a stop.
    ResetAssertCount();
    // Starting from 7 means that a 0 read back can have come from the call alone.
    hash = 7;
    EXPECT_EQ(*GetListedNameHash(&hash, 0), 0u);
    EXPECT_EQ(GetAssertCount(), 1);
    static const char* const kNames[4] = {"a", "b", "c", "d"};
    static const NamedTextList list{kNames, 4};
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kListedNamesKey, const_cast<NamedTextList*>(&list));
    // The index counts from the third entry: 1 reads entry 1 + 2 = 3, which is "d". Index 2 would
    // read entry 4 of a list of 4, and -3 entry -1, so both give 0 and raise the assert count from
    // 1 to 3.
    EXPECT_EQ(*GetListedNameHash(&hash, 1), HashName64("d")) << "entries from the third on";
    EXPECT_EQ(GetAssertCount(), 1);
    EXPECT_EQ(*GetListedNameHash(&hash, 2), 0u);
    EXPECT_EQ(*GetListedNameHash(&hash, -3), 0u);
    EXPECT_EQ(GetAssertCount(), 3);
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, kListedNamesKey);
}

}  // namespace
