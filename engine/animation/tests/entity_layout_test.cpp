/*
 * Checks that a layout keeps its declared items by name and in order, and makes only items it
 * holds. The add calls answer false for a repeated name or a full layout, and the instantiate
 * calls answer null for an item they cannot make.
 */
#include <gtest/gtest.h>

#include "engine/animation/entity_layout.h"

namespace {

TEST(EntityLayout, DeclarationsKeepTheirOrderAndRefuseRepeatsAndOverflow) {
    EntityLayout layout{};
    EXPECT_TRUE(EntityLayout::AddItem(&layout, 7, 1, 5, 2));
    EXPECT_TRUE(EntityLayout::AddPlainItem(&layout, 3, 2, 8));
    // The repeat comes through another add call, so names are unique across the kinds of item.
    EXPECT_FALSE(EntityLayout::AddFinalItem(&layout, 7, 1, 15)) << "a name is declared once";
    ASSERT_EQ(layout.count, 2);
    EXPECT_EQ(layout.items[0].name, 7u);
    EXPECT_EQ(layout.items[1].name, 3u);
    EXPECT_EQ(layout.items[0].code, 5) << "the refused repeat changed nothing";

    // Filler names start at 100, so the name 99 below is new and can be refused only for want of
    // room.
    for (uint64_t name = 100; layout.count < EntityLayout::kMaxItems; ++name)
        ASSERT_TRUE(EntityLayout::AddFlagsItem(&layout, name, 1, 4));
    EXPECT_FALSE(EntityLayout::AddRecordItem(&layout, 99, LayoutRecord{}));
    EXPECT_EQ(layout.count, EntityLayout::kMaxItems);
}

TEST(EntityLayout, OnlyDeclaredItemsAreMadeAndRecordItemsOnlyAsRecords) {
    EntityLayout layout{};
    EntityLayout::AddItem(&layout, 1, 1, 5, 2);
    LayoutRecord record;
    record.code = 6;
    EntityLayout::AddRecordItem(&layout, 2, record);
    int object = 0;

    EXPECT_EQ(EntityLayout::Instantiate(&layout, 9), nullptr);
    EXPECT_EQ(EntityLayout::InstantiateRecordItem(&layout, 1), nullptr) << "not a record item";
    // The refused call must not count as an instantiation.
    EXPECT_EQ(layout.items[0].instantiated, 0);
    EXPECT_EQ(EntityLayout::InstantiateRecordItem(&layout, 2), &layout.items[1]);
    EXPECT_EQ(layout.items[1].instantiated, 1);
    EXPECT_EQ(EntityLayout::InstantiateWithObject(&layout, 1, &object)->object, &object);
    LayoutItem::SetEnabled(&layout.items[0], false);
    EXPECT_EQ(layout.items[0].enabled, 0);
    LayoutItem::SetEnabled(nullptr, false);  // a missing item is no fault
}

}  // namespace
