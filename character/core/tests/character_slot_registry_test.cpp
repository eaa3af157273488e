#include "character/core/character_slot_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "character/class/character.h"
#include "engine/core/assert.h"

namespace {

class CharacterSlotRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::fill(std::begin(block_), std::end(block_), uint8_t{0});
        registry_ = {block_, CharacterSlotRegistry::kSlotCount};
    }

    alignas(16) static inline uint8_t block_[CharacterSlotRegistry::kBlockBytes];
    CharacterSlotRegistry registry_ = {};
    ScopedAssertThrow assertThrow_;
};

// Only the slot that holds the character (its script id, played by this entity) is flagged.
TEST_F(CharacterSlotRegistryTest, FlagSlotOfFlagsOnlyTheSlotHoldingTheCharacter) {
    Character character;
    character.scriptId = 41;
    *CharacterSlotRegistry::SlotAt(&registry_, 2) = {41, character.id + 1, 0};  // played by another
    *CharacterSlotRegistry::SlotAt(&registry_, 7) = {41, character.id, 0};
    *CharacterSlotRegistry::SlotAt(&registry_, 9) = {42, character.id, 0};

    CharacterSlotRegistry::FlagSlotOf(&registry_, &character);
    EXPECT_EQ(CharacterSlotRegistry::SlotAt(&registry_, 2)->flag, 0);
    EXPECT_EQ(CharacterSlotRegistry::SlotAt(&registry_, 7)->flag, 1);
    EXPECT_EQ(CharacterSlotRegistry::SlotAt(&registry_, 9)->flag, 0);

    // No slot, no script id, no character, no block: nothing changes and nothing fails.
    Character stranger;
    stranger.scriptId = 99;
    CharacterSlotRegistry::FlagSlotOf(&registry_, &stranger);
    Character unnamed;
    CharacterSlotRegistry::FlagSlotOf(&registry_, &unnamed);
    CharacterSlotRegistry::FlagSlotOf(&registry_, nullptr);
    CharacterSlotRegistry empty = {};
    CharacterSlotRegistry::FlagSlotOf(&empty, &character);
    EXPECT_EQ(CharacterSlotRegistry::SlotAt(&registry_, 9)->flag, 0);
}

}  // namespace
