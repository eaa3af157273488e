// What the characters keep of themselves in a whole headless run on the default start-up data,
// read from its end-of-run line: the characters write snapshots with their own rotation,
// carry their loadout items with one selected (each item an entity they hold), hand their
// agents over every frame, stand on the level's ground and keep their reference location on
// the walkable area.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/interaction/item_entity.h"
#include "navigation/inventory.h"

namespace {

constexpr long long kFrames = 120;

class CharacterStateRunTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramForTests(); }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(CharacterStateRunTest, EveryCharacterWritesItsSnapshotCarriesItsLoadoutAndStandsOnTheGround) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const std::vector<LogLine> lines = capture.Lines();
    long long n[11] = {};
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const LogLine& l) {
        const size_t at = l.text.find("character state: ");
        return at != std::string::npos &&
               std::sscanf(
                   l.text.c_str() + at,
                   "character state: %lld snapshots with their own rotation, %lld on their polygon; %lld "
                   "items carried, %lld as entities they hold, %lld selected; %lld agents registered, %lld "
                   "agent updates submitted; %lld ground casts, %lld characters on the ground; %lld "
                   "reference locations on the surface, %lld items let go",
                   &n[0], &n[9], &n[1], &n[10], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8]) == 11;
    });
    ASSERT_NE(line, lines.end()) << "no character state line";
    const long long characters = BuiltCharacterCount();
    ASSERT_GT(characters, 0);
    // The seekers and the hider carry the second loadout, of two items.
    const long long seekers = BuiltCharactersOfType("seek") + BuiltCharactersOfType("hider");
    ASSERT_GT(seekers, 0);
    EXPECT_EQ(n[0], characters);
    EXPECT_EQ(n[9], characters) << "each snapshot names the polygon under its character";
    EXPECT_EQ(n[10], n[1]) << "every carried item is an entity its character holds";
    EXPECT_EQ(n[1], 3 * (characters - seekers) + 2 * seekers)
        << "the seekers' two items, three for the others";
    EXPECT_EQ(n[2], characters) << "one item selected each";
    EXPECT_EQ(n[3], characters);
    EXPECT_EQ(n[4], kFrames * characters) << "one agent update a frame each";
    // Probes armed in a frame are cast once the batches flip: every frame but the last is read.
    // A rider seated in a carrier stands on no ground and casts none once seated; a character its
    // placement holds takes no step and casts none.
    long long riders = 0;
    for (const Character* c : BuiltCharacters()) riders += c->carrierHandle.IsLive() ? 1 : 0;
    const long long grounded = characters - riders - HeldCharacterCount();
    EXPECT_GE(n[5], (kFrames - 1) * grounded);
    EXPECT_LE(n[5], kFrames * characters);
    EXPECT_EQ(n[6], grounded);
    EXPECT_EQ(n[7], characters) << "each keeps its reference on the walkable area";
    EXPECT_EQ(n[8], 0) << "no one is defeated";

    // The seeker has the lamp in hand and the whistle beside it; every carried item is an entity
    // its character holds.
    for (const Character* character : BuiltCharacters()) {
        const Inventory* inventory = character->inventory;
        ASSERT_NE(inventory, nullptr);
        if (character->typeRef.key == WorldBuild::ParseKeyText("seek")) {
            ASSERT_EQ(Inventory::GetItemCount(inventory), 2);
            EXPECT_EQ(Inventory::GetSelectedItem(inventory)->id, HashName64("lamp"));
            EXPECT_EQ(Inventory::GetItem(inventory, 1)->id, HashName64("whistle"));
        }
        for (int32_t i = 0; i < Inventory::GetItemCount(inventory); ++i) {
            const InventoryItem* item = Inventory::GetItem(inventory, i);
            const ItemEntity* entity = Item::GetEntity(item);
            ASSERT_NE(entity, nullptr) << character->scriptId << " " << i;
            EXPECT_EQ(entity->component.itemId, item->id);
            EXPECT_EQ(ItemObject::GetHolder(&entity->object), character);
        }
    }
}

}  // namespace
