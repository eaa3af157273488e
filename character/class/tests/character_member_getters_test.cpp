/*
 * Checks the Character getters that read through lists, records and static tables. A test sets up
 * the source, calls the getter, changes one input and calls again, so each expectation isolates
 * one condition. The name registry and Character's static members outlive a single test, so
 * whatever a test puts there is cleared or reset within that test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "character/class/character.h"
#include "engine/world/world.h"

namespace {

TEST(CharacterGetters, TheListMaskSetsOneBitPerValueModulo32) {
    Character c;
    EXPECT_EQ(Character::GetMaskFromList(&c), 0u) << "no override key";
    c.listOverrideKey = 0x11aa;
    EXPECT_EQ(Character::GetMaskFromList(&c), 0u) << "no list filed under it";
    // 35 - 32 = 3, so 3 and 35 share a bit and four values leave three bits set: 0x80000009. The
    // 31 covers the top bit.
    const uint64_t values[] = {0, 3, 35, 31};
    NameKeyList list{4, values};
    NameRegistry::RegisterInGroup(Character::kMaskListGroup, 0x11aa, &list);
    EXPECT_EQ(Character::GetMaskFromList(&c), (1u << 0) | (1u << 3) | (1u << 31)) << "35 wraps to 3";
    NameRegistry::RegisterInGroup(0x1234, 0x11aa, &list);
    c.listOverrideKey = 0x22bb;
    EXPECT_EQ(Character::GetMaskFromList(&c), 0u) << "a list of another group";
    // The list is a local of this test, so both entries are set to null before it goes out of
    // scope.
    NameRegistry::RegisterInGroup(Character::kMaskListGroup, 0x11aa, nullptr);
    NameRegistry::RegisterInGroup(0x1234, 0x11aa, nullptr);
}

TEST(CharacterGetters, WithoutAnOverrideListTheMaskIsBuiltOverTheTypesList) {
    // 33 wraps to 1, so this list gives bit 1 alone, which cannot be mistaken for bit 4 of the
    // override list.
    const uint64_t typeValues[] = {1, 33};
    const uint64_t overrideValues[] = {4};
    const NameKeyList typeList{2, typeValues};
    NameKeyList overrideList{1, overrideValues};
    CharacterTypeRecord type;
    type.maskList = &typeList;
    Character c;
    c.typeRef.typeRecord = &type;
    EXPECT_EQ(Character::GetMaskFromList(&c), 1u << 1) << "no override key";
    c.listOverrideKey = 0x33cc;
    EXPECT_EQ(Character::GetMaskFromList(&c), 1u << 1) << "the override key names no list";
    NameRegistry::RegisterInGroup(Character::kMaskListGroup, 0x33cc, &overrideList);
    EXPECT_EQ(Character::GetMaskFromList(&c), 1u << 4) << "the override list wins";
    NameRegistry::RegisterInGroup(Character::kMaskListGroup, 0x33cc, nullptr);
    // c is destroyed before type; with the pointer cleared, its destructor runs without a type
    // record.
    c.typeRef.typeRecord = nullptr;
}

TEST(CharacterGetters, TheGlobalValueAndTheDescriptionKeyReadTheirRecords) {
    EXPECT_EQ(Character::GetGlobalValue(), 0);
    int32_t value = -7;
    NameRegistry::Register(Character::kGlobalValueKey, &value);
    EXPECT_EQ(Character::GetGlobalValue(), -7);
    NameRegistry::Unregister(Character::kGlobalValueKey);

    // The getter reaches the record through this virtual, so a null record must give key 0. The
    // second word, 1, shows that the key comes from the first.
    struct Described : Character {
        void* GetDescriptionRecord() const override { return record; }
        void* record = nullptr;
    } c;
    EXPECT_EQ(Character::GetDescriptionKey(&c), 0u);
    uint64_t description[2] = {0xdeadbeef, 1};
    c.record = description;
    EXPECT_EQ(Character::GetDescriptionKey(&c), 0xdeadbeefu);
}

TEST(CharacterGetters, TheStateVectorAndTheClassOffsetFollowTheCharacter) {
    struct Blocked : Character {
        bool IsStateBlockG() const override { return blocked; }
        bool blocked = false;
    } c;
    Vec4 out;
    EXPECT_EQ(Character::GetStateVector(&c, &out)->y, Character::stateVectors[1].y);
    c.blocked = true;
    EXPECT_EQ(Character::GetStateVector(&c, &out)->y, Character::stateVectors[0].y);

    // Distinct x values reveal which entry was picked: index 0 when the character has the offset
    // class bit, index 1 when not.
    Character::classOffsets[0] = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    Character::classOffsets[1] = Vec4{2.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(Character::GetClassOffset(&c, &out)->x, 2.0f) << "no offset class";
    Character::offsetClassBit = Character::Descriptor()->record.bitIndex;
    EXPECT_EQ(Character::GetClassOffset(&c, &out)->x, 1.0f) << "every character carries the class bit";
    Character::offsetClassBit = 0;
    Character::classOffsets[0] = Character::classOffsets[1] = Vec4{};
}

TEST(CharacterGetters, TheDefaultDirectionPairTurnsTheSecondVectorAboutTheVertical) {
    // The vector has length 2 along +z. Normalised it is (0, 0, 1), and a quarter turn brings it
    // to (1, 0, 0).
    Character::defaultDirectionVector = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    Character::defaultDirectionAngle = static_cast<float>(M_PI / 2.0);
    Vec4 pair[2];
    Character::GetDefaultDirectionPair(pair);
    EXPECT_EQ(pair[0].z, Character::defaultDirectionBase.z);
    EXPECT_NEAR(pair[1].x, 1.0f, 1e-6f) << "a quarter turn, normalised";
    EXPECT_NEAR(pair[1].z, 0.0f, 1e-6f);
    Character::defaultDirectionVector = Vec4{};
    // Dividing by a zero length would give NaN, which fails the equality below.
    Character::GetDefaultDirectionPair(pair);
    EXPECT_EQ(pair[1].x, 0.0f) << "a zero vector stays zero";
    Character::defaultDirectionVector = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    Character::defaultDirectionAngle = 0.0f;
}

}  // namespace
