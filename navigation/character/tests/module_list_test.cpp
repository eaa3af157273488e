#include "navigation/character/module_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"

namespace {

class FlagItem : public TableComponent {
public:
    FlagItem(bool a, bool b) : a_(a), b_(b) {}
    bool TestFlagA() const override { return a_; }
    bool TestFlagB() const override { return b_; }

private:
    bool a_;
    bool b_;
};

TEST(ModuleList, MasksPlaceLowItemsInTheSecondWordAndHighItemsInTheFirst) {
    std::vector<std::unique_ptr<FlagItem>> owned;
    std::vector<LogicComponent*> items(70, nullptr);
    for (uint32_t i : {3u, 66u}) {
        owned.push_back(std::make_unique<FlagItem>(true, i == 66));
        items[i] = owned.back().get();
    }
    owned.push_back(std::make_unique<FlagItem>(false, false));
    items[10] = owned.back().get();
    const ModuleList list{items.data(), 70};

    uint64_t mask[2] = {~0ull, ~0ull};
    EXPECT_EQ(ModuleList::CollectFlags(&list, mask), 70u);
    EXPECT_EQ(mask[1], uint64_t{1} << 3);
    EXPECT_EQ(mask[0], uint64_t{1} << 2);
    ModuleList::CollectFlagsB(&list, mask);
    EXPECT_EQ(mask[1], 0u);
    EXPECT_EQ(mask[0], uint64_t{1} << 2);
    EXPECT_TRUE(ModuleList::AnyFlag(&list));

    EXPECT_EQ(ModuleList::GetItem(&list, 4), nullptr);  // an empty slot stays null
    EXPECT_EQ(ModuleList::GetItem(&list, 3), owned[0].get());
    const ModuleList none{items.data(), 3};
    EXPECT_FALSE(ModuleList::AnyFlag(&none));
}

TEST(ModuleList, FindsAModuleLikeComponentByItsKey) {
    Character c;
    c.componentTable = CharacterComponentTable::Create();
    const BodyRecord body{2};
    c.bodyRecord = &body;
    Character::RegisterActionNodePairs(&c);
    const ModuleList list = ModuleList::FromTable(c.componentTable);
    ASSERT_NE(ModuleList::GetItem(&list, 31), nullptr);
    EXPECT_EQ(ModuleList::FindByKey(&list, 0xcfa271c0a6fb28ce), ModuleList::GetItem(&list, 31));
    EXPECT_EQ(ModuleList::FindByKey(&list, 0x1234), nullptr);
    const ModuleList shorter{list.items, 31};
    EXPECT_EQ(ModuleList::FindByKey(&shorter, 0xcfa271c0a6fb28ce), nullptr) << "past the list's end";
    c.bodyRecord = nullptr;
}

}  // namespace
