/*
 * Checks the shared values of the character classes: the ring of recent target picks, the
 * lifecycle request descriptor and the anchor list reference. The ring is filled past its size to
 * show how count, first and next move. The anchor choice is then driven through the name registry,
 * where the test files a list, changes it in place and takes it out again.
 */
#include "character/class/character_class_globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "character/class/character.h"
#include "engine/world/world.h"

namespace {

PickedTargetItem Pick(uint16_t point) {
    // The point id is what tells these picks apart; the entity keeps its default value.
    PickedTargetItem item{};
    item.kindWord = 0;
    item.part = 2;
    item.pointId = point;
    return item;
}

TEST(CharacterClassGlobalsTest, TheStartUpValuesAreAnEmptyRingADescriptorAndTheAnchorListId) {
    // Reads the process-wide ring, so it holds only while nothing has been appended to it; the
    // ring test below fills a ring of its own.
    EXPECT_EQ(recentTargetPicks.count, 0);
    EXPECT_EQ(recentTargetPicks.first, 0);
    EXPECT_EQ(recentTargetPicks.next, 0);
    EXPECT_EQ(recentTargetPicks.capacity, 32);
    EXPECT_EQ(recentTargetPicks.items, recentTargetPicks.table);
    for (const PickedTargetItem& entry : recentTargetPicks.table) {
        EXPECT_EQ(entry.part, 255);
        EXPECT_EQ(entry.entity.slot, nullptr);
        EXPECT_EQ(entry.entity.id, 0);
    }
    EXPECT_EQ(lifecycleRequestDescriptor.size, 144u);
    EXPECT_EQ(lifecycleRequestDescriptor.flags, 0x50000000u);
    EXPECT_EQ(lifecycleRequestDescriptor.kind, 2u);
    EXPECT_EQ(lifecycleRequestDescriptor.storage, lifecycleRequestDescriptor.inlineStorage);
    EXPECT_EQ(lifecycleRequestDescriptor.engine.constructed, 1u);
    EXPECT_NE(lifecycleRequestDescriptor.name, 0u);
    EXPECT_EQ(anchorListRef.id, kAnchorListId);
}

TEST(CharacterClassGlobalsTest, TheRingKeepsThe32LatestPicks) {
    auto ring = std::make_unique<RecentTargetPicks>();
    RecentTargetPicks::Init(ring.get());
    EXPECT_FALSE(RecentTargetPicks::Contains(ring.get(), Pick(0))) << "an empty ring holds nothing";
    for (uint16_t i = 0; i < 32; ++i) RecentTargetPicks::Append(ring.get(), Pick(i));
    EXPECT_EQ(ring->count, 32);
    EXPECT_EQ(ring->first, 0);
    EXPECT_TRUE(RecentTargetPicks::Contains(ring.get(), Pick(0)));
    // The ring is full, so the new pick overwrites place 0, the oldest, and first and next both
    // step to 1.
    RecentTargetPicks::Append(ring.get(), Pick(32));
    EXPECT_EQ(ring->count, 32);
    EXPECT_EQ(ring->first, 1);
    EXPECT_EQ(ring->next, 1);
    EXPECT_FALSE(RecentTargetPicks::Contains(ring.get(), Pick(0))) << "the 33rd pick drops the first";
    EXPECT_TRUE(RecentTargetPicks::Contains(ring.get(), Pick(32)));
    PickedTargetItem part = Pick(5);
    // With this kind the part takes part in the comparison, so two picks with the same point can
    // differ.
    part.kindWord = 2;
    RecentTargetPicks::Append(ring.get(), part);
    PickedTargetItem otherPart = part;
    otherPart.part = 3;
    EXPECT_TRUE(RecentTargetPicks::Contains(ring.get(), part));
    EXPECT_FALSE(RecentTargetPicks::Contains(ring.get(), otherPart))
        << "a part entry is told apart by its part";
    // These 30 follow the 34 picks above, 64 in all. The oldest one kept is the 33rd, which lies
    // at place 0 again.
    for (uint16_t i = 34; i < 64; ++i) RecentTargetPicks::Append(ring.get(), Pick(i));
    EXPECT_EQ(ring->first, 0) << "first wraps at 32";
}

TEST(CharacterClassGlobalsTest, TheAnchorIsTheNearestListedEntryElseTheCharactersOwnTransform) {
    NameRegistry::Reset();
    Character character;
    character.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 point{10.0f, 0.0f, 5.0f, 1.0f};
    EXPECT_EQ(ChooseAnchorTransform(&character, point).position, character.transform.position) << "no list";

    AnchorEntry entries[3] = {};
    // Entries are relative to the character at x = 10, so they lie at (10, 0, -4), (10, 0, 4) and
    // (13, 0, 3). Their distances to the point are 9, 1 and about 3.6, and the second wins.
    entries[0].local.position = Vec4{0.0f, 0.0f, -4.0f, 1.0f};
    entries[1].local.position = Vec4{0.0f, 0.0f, 4.0f, 1.0f};
    entries[2].local.position = Vec4{3.0f, 0.0f, 3.0f, 1.0f};
    AnchorList list{entries, 0};
    NameRegistry::Register(kAnchorListId, &list);
    EXPECT_EQ(ChooseAnchorTransform(&character, point).position, character.transform.position)
        << "an empty list";
    // Changed after registering and without filing it again: the registry leads to this same list.
    list.count = 3;
    EXPECT_EQ(ChooseAnchorTransform(&character, point).position, (Vec4{10.0f, 0.0f, 4.0f, 1.0f}));
    AnchorChoiceEnabled = 0;
    EXPECT_EQ(ChooseAnchorTransform(&character, point).position, character.transform.position)
        << "switched off";
    AnchorChoiceEnabled = 1;
    // The list is a local, so its id must not stay registered once the test ends.
    NameRegistry::Unregister(kAnchorListId);
}

}  // namespace
