/*
 * Checks a fixed-size registry that files a character with a key and hands back an id, which later
 * finds or releases the entry. The registry is static, so the fixture resets it before and after
 * each test; the expected ids 0 and 1 depend on that.
 */
#include <gtest/gtest.h>

#include "engine/actors/character_entry_registry.h"

namespace {

class CharacterEntryRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { CharacterEntryRegistry::Reset(); }
    void TearDown() override { CharacterEntryRegistry::Reset(); }
    WorldEntity first, second;
};

// Each entry keeps its key and its character under an id of its own until the id releases it.
TEST_F(CharacterEntryRegistryTest, AnEntryKeepsItsKeyAndCharacterUntilItsIdReleasesIt) {
    const int32_t a = CharacterEntryRegistry::File(&first, 12);
    const int32_t b = CharacterEntryRegistry::File(&second, 13);
    EXPECT_EQ(a, 0) << "ids count up from 0 after a reset";
    EXPECT_EQ(b, 1);
    EXPECT_EQ(CharacterEntryRegistry::Count(), 2);
    uint64_t key = 0;
    EntityHandle holder;
    // Find must succeed before key and holder are read, because it returns them through these
    // pointers.
    ASSERT_TRUE(CharacterEntryRegistry::Find(b, &key, &holder));
    EXPECT_EQ(key, 13u);
    EXPECT_EQ(holder.Resolve(), &second);

    EXPECT_TRUE(CharacterEntryRegistry::Release(a));
    EXPECT_FALSE(CharacterEntryRegistry::Release(a)) << "released once";
    EXPECT_FALSE(CharacterEntryRegistry::Find(a, &key, &holder));
    EXPECT_TRUE(CharacterEntryRegistry::Find(b, &key, &holder)) << "the other entry stays";
    EXPECT_FALSE(CharacterEntryRegistry::Release(CharacterEntryRegistry::kNoEntry));
    // A null character is refused with kNoEntry and takes no row, so the count stays at 1.
    EXPECT_EQ(CharacterEntryRegistry::File(nullptr, 1), CharacterEntryRegistry::kNoEntry);
    EXPECT_EQ(CharacterEntryRegistry::Count(), 1);
}

// A full table files nothing; a released row takes a new id, never one still filed.
TEST_F(CharacterEntryRegistryTest, AFullTableFilesNothingAndAFreedRowTakesAFreshId) {
    int32_t ids[CharacterEntryRegistry::kCapacity];
    for (int32_t i = 0; i < CharacterEntryRegistry::kCapacity; ++i) {
        // The same character fills every row, so one character may hold many entries at once.
        ids[i] = CharacterEntryRegistry::File(&first, static_cast<uint64_t>(i));
        ASSERT_NE(ids[i], CharacterEntryRegistry::kNoEntry) << i;
    }
    EXPECT_EQ(CharacterEntryRegistry::File(&first, 999), CharacterEntryRegistry::kNoEntry);
    // Any row would do; freeing one is enough for the next File to succeed where the last one
    // failed.
    ASSERT_TRUE(CharacterEntryRegistry::Release(ids[5]));
    const int32_t fresh = CharacterEntryRegistry::File(&second, 999);
    ASSERT_NE(fresh, CharacterEntryRegistry::kNoEntry);
    for (int32_t i = 0; i < CharacterEntryRegistry::kCapacity; ++i)
        if (i != 5) {
            EXPECT_NE(fresh, ids[i]) << i;
        }
    EXPECT_EQ(CharacterEntryRegistry::Count(), CharacterEntryRegistry::kCapacity);
}

}  // namespace
