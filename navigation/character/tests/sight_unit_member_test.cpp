/*
 * Verifies that SightUnitMember is fully set up both when built alone over raw bytes and when
 * built as part of a Character, and that calls made through its EntityMember base leave baseCalls
 * at 0.
 */
#include "navigation/character/sight_unit_member.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "character/class/character.h"

namespace {

TEST(SightUnitMember, ConstructBuildsOverAnyBytesAndAnswersTheEngineCallsItself) {
    alignas(SightUnitMember) unsigned char storage[sizeof(SightUnitMember)];
    // A non-zero fill, so `built` and the null pointers must come from Construct and not from
    // memory that happened to be clear.
    std::memset(storage, 0xab, sizeof storage);
    SightUnitMember* member = SightUnitMember::Construct(reinterpret_cast<SightUnitMember*>(storage));

    EXPECT_EQ(member->built, 1);
    for (void* pointer : member->pointers) EXPECT_EQ(pointer, nullptr);
    EntityMember* base = member;
    base->OnAttach();
    base->OnDetach();
    base->OnRefresh();
    EXPECT_EQ(member->baseCalls, 0) << "the engine's own answers were not replaced";
    // The storage is a local array, so the destructor is called directly and nothing is freed.
    member->~SightUnitMember();
}

// Zero-filled, as the spawn hands a character its memory: nothing of the member is built yet.
TEST(SightUnitMember, TheCharactersConstructorBuildsItsMember) {
    // The aligned form of operator new must be paired with the aligned delete below.
    constexpr std::align_val_t kAlign{alignof(Character)};
    void* block = ::operator new(sizeof(Character), kAlign);
    std::memset(block, 0, sizeof(Character));
    Character* character = new (block) Character;

    EXPECT_EQ(character->sightMember.built, 1);
    EntityMember* member = &character->sightMember;
    member->OnRefresh();
    EXPECT_EQ(character->sightMember.baseCalls, 0);

    character->~Character();
    ::operator delete(block, kAlign);
}

}  // namespace
