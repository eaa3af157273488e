/*
 * Checks how much room an item container reports for its current entry, and the link from an
 * entity to the attachment component it was given.
 */
#include "engine/actors/inventory_entity.h"

#include <gtest/gtest.h>

#include "engine/actors/attachment_component.h"

namespace {

TEST(ItemContainerTest, WhatIsLeftIsTheCapacityLessTheCurrentEntrysUse) {
    ItemContainer container{};
    container.capacity = 10;
    // The entries use 1 to 8, all different, so reading the wrong one would show: entry 3 uses 4
    // and leaves 6.
    for (int32_t i = 0; i < ItemContainer::kEntryCount; ++i) container.usedCounts[i] = i + 1;
    const struct {
        int32_t entry;
        int32_t left;
    } cases[] = {{0, 9}, {3, 6}, {7, 2}, {8, 10}, {-1, 10}};
    // Entries 8 and -1 lie outside the array; nothing counts as used and the whole capacity of 10
    // is left.
    for (const auto& c : cases) {
        container.currentEntry = c.entry;
        EXPECT_EQ(ItemContainer::RemainingInCurrent(&container), c.left) << "entry " << c.entry;
    }
}

TEST(AttachmentComponentTest, AnEntityHasTheComponentItWasGivenUntilItIsTakenAway) {
    WorldEntity entity;
    AttachmentComponent component{};
    EXPECT_EQ(Entity::GetAttachmentComponent(&entity), nullptr);
    Entity::SetAttachmentComponent(&entity, &component);
    Entity::SetAttachmentComponent(nullptr, &component);
    EXPECT_EQ(Entity::GetAttachmentComponent(&entity), &component);
    EXPECT_EQ(Entity::GetAttachmentComponent(nullptr), nullptr);
    Entity::SetAttachmentComponent(&entity, nullptr);
    EXPECT_EQ(Entity::GetAttachmentComponent(&entity), nullptr);
    // Set again so that the reset has a link to clear.
    Entity::SetAttachmentComponent(&entity, &component);
    Entity::ResetAttachmentComponents();
    EXPECT_EQ(Entity::GetAttachmentComponent(&entity), nullptr);
}

}  // namespace
