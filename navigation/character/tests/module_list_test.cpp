/*
 * Checks the list view over component slots in three ways. Hand-made items with fixed flags pin
 * down the bit layout of the masks, short and empty lists pin down the bounds, and a real
 * character's table exercises the search by key. The last test then shifts components between
 * slots in a copy of the table to find the edges of the searched range.
 */
#include "navigation/character/module_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component27.h"

namespace {

// Gives back the two flags it was built with, so a test decides exactly which items pass.
class FlagItem : public TableComponent {
public:
    FlagItem(bool a, bool b) : a_(a), b_(b) {}
    bool TestFlagA() const override { return a_; }
    bool TestFlagB() const override { return b_; }

private:
    bool a_;
    bool b_;
};

// Bit i of the mask: items below 64 in the second word, 64 to 127 in the first, none from 128.
TEST(ModuleList, MasksPlaceLowItemsInTheSecondWordAndHighItemsInTheFirst) {
    // In the second row items 0 and 127 give bit 0 of the second word and bit 63 of the first.
    // Items 128 and 129 pass too but leave no bit.
    const struct {
        uint32_t count;
        std::vector<uint32_t> passA;
        std::vector<uint32_t> passB;
        uint64_t maskA[2];
        uint64_t maskB[2];
        bool anyB;
    } cases[] = {
        {70, {3, 66}, {66}, {uint64_t{1} << 2, uint64_t{1} << 3}, {uint64_t{1} << 2, 0}, true},
        {130, {0, 127, 128, 129}, {}, {uint64_t{1} << 63, 1}, {0, 0}, false},
        {65, {64}, {64}, {1, 0}, {1, 0}, true},
        {1, {0}, {0}, {0, 1}, {0, 1}, true},
    };
    for (const auto& c : cases) {
        // The list holds raw pointers, so this vector keeps the items alive for the whole
        // iteration.
        std::vector<std::unique_ptr<FlagItem>> owned;
        std::vector<LogicComponent*> items(c.count, nullptr);
        for (uint32_t i = 0; i < c.count; ++i) {
            const bool a = std::find(c.passA.begin(), c.passA.end(), i) != c.passA.end();
            const bool b = std::find(c.passB.begin(), c.passB.end(), i) != c.passB.end();
            // In the row of 65, item 5 exists and fails both tests, while item 6 stays an empty
            // slot; neither may set a bit.
            if (!a && !b && i % 5 != 0) continue;  // some items that fail both, some empty slots
            owned.push_back(std::make_unique<FlagItem>(a, b));
            items[i] = owned.back().get();
        }
        const ModuleList list{items.data(), c.count};

        // Starts with all bits set, so a word that is not cleared first would show up. The B call
        // reuses the array with the A result still in it for the same reason.
        uint64_t mask[2] = {~0ull, ~0ull};
        EXPECT_EQ(ModuleList::CollectFlags(&list, mask), c.count);
        EXPECT_EQ(mask[0], c.maskA[0]) << c.count;
        EXPECT_EQ(mask[1], c.maskA[1]) << c.count;
        EXPECT_EQ(ModuleList::CollectFlagsB(&list, mask), c.count);
        EXPECT_EQ(mask[0], c.maskB[0]) << c.count;
        EXPECT_EQ(mask[1], c.maskB[1]) << c.count;
        // Each row has at least one item that passes A, so no expected value is needed in the
        // table.
        EXPECT_TRUE(ModuleList::AnyFlag(&list)) << c.count;
        EXPECT_EQ(ModuleList::AnyFlagB(&list), c.anyB) << c.count;
    }
}

TEST(ModuleList, EmptySlotsAndShortListsGiveNothing) {
    FlagItem passing(true, true);
    std::vector<LogicComponent*> items(5, nullptr);
    items[3] = &passing;
    const ModuleList list{items.data(), 5};
    EXPECT_EQ(ModuleList::GetItem(&list, 4), nullptr);  // an empty slot stays null
    EXPECT_EQ(ModuleList::GetItem(&list, 3), &passing);
    EXPECT_EQ(ModuleList::GetItem(&list, 5), nullptr) << "past the list's end";
    // The passing item sits at index 3, just past this list's last index of 2.
    const ModuleList shorter{items.data(), 3};
    EXPECT_FALSE(ModuleList::AnyFlag(&shorter));
    EXPECT_FALSE(ModuleList::AnyFlagB(&shorter));

    const ModuleList none = ModuleList::FromTable(nullptr);
    EXPECT_EQ(none.items, nullptr);
    EXPECT_EQ(none.count, 0u);
}

TEST(ModuleList, FindsAModuleLikeComponentByItsKey) {
    Character c;
    c.componentTable = CharacterComponentTable::Create();
    const BodyRecord body{2};
    c.bodyRecord = &body;
    Character::RegisterActionNodePairs(&c);
    const ModuleList list = ModuleList::FromTable(c.componentTable);
    // A component in slot 31 also proves the list has at least 32 slots, which the copy of 32
    // pointers further down depends on.
    ASSERT_NE(ModuleList::GetItem(&list, 31), nullptr);
    EXPECT_EQ(ModuleList::FindByKey(&list, 0xcfa271c0a6fb28ce), ModuleList::GetItem(&list, 31));
    EXPECT_EQ(ModuleList::FindByKey(&list, 0x1234), nullptr);
    // With a count of 31 the last slot is 30, so the component in slot 31 is out of reach though
    // its pointer is still in the array.
    const ModuleList shorter{list.items, 31};
    EXPECT_EQ(ModuleList::FindByKey(&shorter, 0xcfa271c0a6fb28ce), nullptr) << "past the list's end";

    // Only slots 27 to 31 are searched: a component moved to 27 is found, to 26 or 32 it is not.
    TableComponent* const paired = ModuleList::GetItem(&list, 28);
    const uint64_t pairedKey = ActionNodeComponent::FromTableInterface(paired)->GetKey();
    ASSERT_EQ(ModuleList::FindByKey(&list, pairedKey), paired);
    // The moves are made in a copy of the pointers; the character's own table stays as it was.
    std::vector<LogicComponent*> moved(list.items, list.items + 32);
    // Puts the component from slot 31 at index 32, one past the searched range, before its old
    // slot is emptied.
    moved.push_back(moved[31]);
    moved[31] = nullptr;
    moved[27] = moved[28];
    moved[28] = nullptr;
    // The count of 33 brings index 32 inside the list, so a miss there comes from the search range
    // and not from the list's end.
    const ModuleList longer{moved.data(), 33};
    EXPECT_EQ(ModuleList::FindByKey(&longer, pairedKey), paired);
    EXPECT_EQ(ModuleList::FindByKey(&longer, 0xcfa271c0a6fb28ce), nullptr);
    // Slot 26 is inside the list but one below the first searched slot.
    moved[26] = moved[27];
    moved[27] = nullptr;
    EXPECT_EQ(ModuleList::FindByKey(&longer, pairedKey), nullptr);
    // `body` was declared after `c` and is destroyed before it, so the pointer is cleared to keep
    // the character from holding a dead address while it is torn down.
    c.bodyRecord = nullptr;
}

}  // namespace
