// What the entity types' preloaders, entry pages and state swapper learn from the player's
// character through their hooks.

#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/world/world.h"
#include "entities/types/definition_preloader.h"
#include "entities/types/milestone_service.h"

namespace {

// Keep either files a new key or replaces the handle of a key that is already there, so the count
// grows only for new keys. Key 0 is turned away, and a new key is refused once kCapacity entries
// are in use.
TEST(KeyedEntityDirectory, KeepsOneEntityPerKeyUpToItsCapacity) {
    KeyedEntityDirectory directory;
    WorldEntity first;
    WorldEntity second;
    EXPECT_FALSE(KeyedEntityDirectory::Keep(&directory, 0, first.GetHandle())) << "key 0 is no key";
    EXPECT_TRUE(KeyedEntityDirectory::Keep(&directory, 0x11, first.GetHandle()));
    EXPECT_TRUE(KeyedEntityDirectory::Keep(&directory, 0x11, second.GetHandle())) << "replaces";
    EXPECT_EQ(directory.count, 1);
    EXPECT_EQ(KeyedEntityDirectory::Find(&directory, 0x11).Resolve(), &second);
    // Key 0x11 already holds one place, so the keys 0x12 to 0x10 + kCapacity take the kCapacity -
    // 1 places left and fill the directory exactly.
    for (uint64_t key = 0x12; key < 0x11 + KeyedEntityDirectory::kCapacity; ++key)
        EXPECT_TRUE(KeyedEntityDirectory::Keep(&directory, key, first.GetHandle()));
    EXPECT_FALSE(KeyedEntityDirectory::Keep(&directory, 0x99, first.GetHandle())) << "full";

    EXPECT_TRUE(KeyedEntityDirectory::Forget(&directory, 0x11));
    EXPECT_FALSE(KeyedEntityDirectory::Forget(&directory, 0x11));
    EXPECT_FALSE(KeyedEntityDirectory::Find(&directory, 0x11).IsValid());
    // This key was filed last, so its entry is the one that fills the gap left by 0x11; a removal
    // that lost the last entry would show here.
    EXPECT_EQ(KeyedEntityDirectory::Find(&directory, 0x10 + KeyedEntityDirectory::kCapacity).Resolve(),
              &first)
        << "the last entry moved into the freed place is still found";
    EXPECT_TRUE(KeyedEntityDirectory::Keep(&directory, 0x99, first.GetHandle())) << "room again";
}

TEST(CharacterEntryAnswers, TheHooksAnswerWithTheCharactersDirectoryAndOptionsAndOnlyForACharacter) {
    Character character;
    WorldEntity kept;
    WorldEntity other;
    KeyedEntityDirectory::Keep(&character.keyedEntities, 0x5a, kept.GetHandle());

    EXPECT_EQ(FindKeyedEntityByHook(&character, 0x5a).Resolve(), &kept);
    EXPECT_FALSE(FindKeyedEntityByHook(&character, 0x5b).IsValid());
    EXPECT_FALSE(FindKeyedEntityByHook(&other, 0x5a).IsValid()) << "not a character";
    EntityHandle out;
    // The handle is both returned and written to out, so both are checked.
    EXPECT_EQ(Character::FindKeyedEntity(&character.keyedEntities, &out, 0x5a).Resolve(), &kept);
    EXPECT_EQ(out.Resolve(), &kept);

    EXPECT_FALSE(ApplyEntryToCharacter(&character, 0x77)) << "the apply always answers false";
    EXPECT_EQ(character.options.appliedEntry, 0x77u);
    EXPECT_FALSE(ApplyEntryToCharacter(&character, 0));
    EXPECT_EQ(character.options.applyCount, 1) << "entry 0 applies nothing";
    // Neither an entity that is not a character nor null may reach the options: the applied entry
    // stays at 0x77 from the earlier call.
    ApplyEntryToCharacter(&other, 0x78);
    ApplyEntryToCharacter(nullptr, 0x78);
    EXPECT_EQ(character.options.appliedEntry, 0x77u);
}

TEST(CharacterEntryAnswers, TheSwapperFollowsThePlayerCharactersTwoSwapStates) {
    ResetWorldState();
    Character character;
    SetPlayerCharacter(&character);
    SwapOverride = 0;
    // An empty swap table: each change is applied (to nothing) and stops being pending.
    SwapTable table{0, nullptr};
    NameRegistry::RegisterInGroup(PlayerStateSwapper::kTableGroup, PlayerStateSwapper::kTableKey, &table);
    PlayerStateSwapper swapper{};
    PlayerStateSwapper::Init(&swapper);
    character.swapStateB = 1;
    // An update changes at most one condition, so three calls leave room for all three states.
    // States 1 and 2 follow swapStateB to 1, while state 0 follows swapStateA and stays 0.
    for (int32_t i = 0; i < 3; ++i) PlayerStateSwapper::Update(&swapper);
    EXPECT_EQ(swapper.state[0], 0);
    EXPECT_EQ(swapper.state[1], 1);
    EXPECT_EQ(swapper.state[2], 1);

    character.swapStateA = 1;
    character.swapStateB = 0;
    // Two of the followed conditions now differ from the swapper's states. The first call takes
    // state 0 to 1 and leaves state 1 as it was; the second takes state 1 back to 0.
    PlayerStateSwapper::Update(&swapper);
    EXPECT_EQ(swapper.state[0], 1) << "condition 0 changes first";
    EXPECT_EQ(swapper.state[1], 1) << "one condition per call";
    PlayerStateSwapper::Update(&swapper);
    EXPECT_EQ(swapper.state[1], 0);
    // The table is a local of this test, so the registry must let go of its address before the
    // test returns. The same goes for the player character below.
    NameRegistry::RegisterInGroup(PlayerStateSwapper::kTableGroup, PlayerStateSwapper::kTableKey, nullptr);
    SetPlayerCharacter(nullptr);
    ResetWorldState();
}

}  // namespace
