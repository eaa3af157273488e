/*
 * Checks a bounded set of keyed values that is filled and then applied to an animation component.
 * An entry is either a float, which Apply gives to the parameter of that key, or a 64-bit word,
 * which becomes an override value. Init sets the capacity before the first write. The set's
 * storage pointer can point into the set itself, so a set copied as raw bytes needs Relocate
 * before use.
 */
#include "engine/animation/keyed_value_set.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/animation/animation.h"

TEST(KeyedValueSet, WordsAndFloatsKeepTheirKindAndReachTheComponent) {
    AnimationComponent animation{};
    AnimParameter* parameter = AnimationComponent::AddParameter(&animation, 0xf1);
    KeyedValueSet set{};
    KeyedValueSet::Init(&set, 4);
    KeyedValueSet::Set(&set, 0xf1, 0.5f);
    // This word has 61 significant bits, more than a float's 24, so a detour through a float would
    // change it.
    KeyedValueSet::SetWord(&set, 0xa0, 0x1234567890abcdefULL);

    float value = 0.0f;
    uint64_t word = 0;
    EXPECT_FALSE(KeyedValueSet::Get(&set, &value, 0xa0)) << "a word is not read as a float";
    EXPECT_FALSE(KeyedValueSet::GetWord(&set, &word, 0xf1)) << "nor a float as a word";
    ASSERT_TRUE(KeyedValueSet::GetWord(&set, &word, 0xa0));
    EXPECT_EQ(word, 0x1234567890abcdefULL);

    KeyedValueSet::Apply(&set, &animation);
    EXPECT_FLOAT_EQ(parameter->value, 0.5f);
    ASSERT_TRUE(AnimationComponent::GetOverrideValue(&animation, 0xa0, &word));
    EXPECT_EQ(word, 0x1234567890abcdefULL);

    // Removing with the component withdraws what the set applied under the key.
    KeyedValueSet::Remove(&set, &animation, 0xa0);
    EXPECT_FALSE(KeyedValueSet::GetWord(&set, &word, 0xa0));
    EXPECT_FALSE(AnimationComponent::GetOverrideValue(&animation, 0xa0, &word));
    EXPECT_TRUE(KeyedValueSet::Get(&set, &value, 0xf1));
}

TEST(KeyedValueSet, InitLimitsTheEntriesAndAReleasedSetKeepsNone) {
    KeyedValueSet set{};
    KeyedValueSet::Init(&set, 2);
    // Keys 1 and 2 fill the two places; key 3 is dropped without an error.
    for (uint64_t key : {1, 2, 3}) KeyedValueSet::SetWord(&set, key, key * 10);
    EXPECT_EQ(set.count, 2);
    uint64_t word = 0;
    EXPECT_FALSE(KeyedValueSet::GetWord(&set, &word, 3));
    KeyedValueSet::SetWord(&set, 2, 99);  // a known key is still written
    ASSERT_TRUE(KeyedValueSet::GetWord(&set, &word, 2));
    EXPECT_EQ(word, 99u);

    KeyedValueSet::Set(&set, 3, 0.5f);  // nor a float past the capacity
    EXPECT_EQ(set.count, 2);

    KeyedValueSet::Release(&set);
    // Key 1 was known before the release, yet writing it now adds nothing.
    KeyedValueSet::SetWord(&set, 1, 5);
    EXPECT_EQ(set.count, 0);
}

TEST(KeyedValueSet, ACopiedBlockRelocatedKeepsItsEntriesToItself) {
    struct Block {
        int32_t before;
        KeyedValueSet set;
    };
    Block original{};
    KeyedValueSet::Init(&original.set, 8);
    KeyedValueSet::SetWord(&original.set, 0xa, 1);
    Block moved;
    // The storage pointer is copied as it stands, so until Relocate runs the new set still refers
    // to the old block's entries.
    std::memcpy(static_cast<void*>(&moved), &original, sizeof(Block));
    KeyedValueSet::Relocate(&moved.set, reinterpret_cast<char*>(&moved) - reinterpret_cast<char*>(&original),
                            &original, &original + 1);

    EXPECT_EQ(moved.set.storage, moved.set.entries);
    // The same key gets 2 here and holds 1 in the old block, so a write to the wrong block shows.
    KeyedValueSet::SetWord(&moved.set, 0xa, 2);
    uint64_t word = 0;
    ASSERT_TRUE(KeyedValueSet::GetWord(&original.set, &word, 0xa));
    EXPECT_EQ(word, 1u) << "the moved set wrote the old block";
    ASSERT_TRUE(KeyedValueSet::GetWord(&moved.set, &word, 0xa));
    EXPECT_EQ(word, 2u);

    // Storage outside the moved range stays where it is.
    KeyedValueSet outside{};
    KeyedValueSet::Init(&outside, 8);
    KeyedAnimValue* storage = outside.storage;
    // This set's storage is not in the range given, so the offset of 64 must not be added to its
    // pointer.
    KeyedValueSet::Relocate(&outside, 64, &original, &original + 1);
    EXPECT_EQ(outside.storage, storage);
}
