#include <gtest/gtest.h>

#include <memory>

#include "character/class/character.h"
#include "engine/players/player_entities.h"
#include "entities/types/world_entity_family.h"

namespace {

// The family's keyed operations take a character's key context, which is the character, and
// the engine counts characters as its players.
TEST(CharacterEntityFamilyLink, ACharactersKeyContextIsItselfAndCharactersArePlayers) {
    const KeyContextSource source = GetKeyContextSource();
    ASSERT_NE(source, nullptr);
    auto character = std::make_unique<Character>();
    EXPECT_EQ(source(character.get()), character.get());
    WorldEntity plain;
    EXPECT_EQ(source(&plain), nullptr);
    EXPECT_EQ(PlayerEntityClass, Character::Descriptor());
    EXPECT_TRUE(PlayerEntities::HasPlayerClass(character.get()));
    EXPECT_FALSE(PlayerEntities::HasPlayerClass(&plain));
}

}  // namespace
