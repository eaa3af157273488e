/*
 * Checks the variant classes on characters built directly rather than spawned. Casts must follow
 * the inheritance chain, and registration must fill component slots that depend on the class and,
 * for variant E, on its type record. The carrier and pair-flag tests store handles to other
 * characters, then check what the operations do with them. Each test creates a character's
 * component table before registering into it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component19.h"
#include "components/character_component2.h"
#include "engine/actors/pair_notice.h"
#include "engine/core/assert.h"

namespace {

TEST(CharacterVariants, CastsFollowTheClassChain) {
    ScopedAssertThrow assertThrow;
    TypeRegistry::Build();
    CharacterVariantB b;
    CharacterVariantD d;
    Character plain;

    EXPECT_EQ(Character::Cast(&b), &b);
    EXPECT_EQ(Character::Cast(&d), &d);
    EXPECT_EQ(CharacterVariantB::CastAny(&b), &b);
    // B and D sit on separate branches, so a cast between them gives null even though both are
    // characters.
    EXPECT_EQ(CharacterVariantB::CastAny(&d), nullptr);
    EXPECT_EQ(CharacterVariantD::Cast(&d), &d);
    EXPECT_EQ(CharacterVariantD::CastAny(&plain), nullptr);
    EXPECT_EQ(CharacterVariantC::CastAny(&b), nullptr);
    EXPECT_EQ(CharacterVariantE::CastAny(nullptr), nullptr);
    EXPECT_EQ(Character::Cast(nullptr), nullptr);
}

// A variant C character's registration adds its own slots to those every character has,
// among them the use point component of slot 19; a plain character holds none of them.
TEST(CharacterVariants, VariantCRegistersItsUsePointComponent) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD thrower;  // a kind of variant C registers the same
    Character plain;
    // The cast gives both list elements the type Character*; with two different pointer types the
    // loop's list would not compile.
    for (Character* c : {static_cast<Character*>(&thrower), &plain}) {
        c->componentTable = CharacterComponentTable::Create();
        ASSERT_NE(c->componentTable, nullptr);
        Character::RegisterComponents(c);
    }
    // The dynamic cast gives null for an empty slot and for a component of another type, so the
    // next assertion rules out both.
    auto* component = dynamic_cast<CharacterComponent19*>(ComponentTable::Get(thrower.componentTable, 19));
    ASSERT_NE(component, nullptr);
    EXPECT_NE(component->GetController(), nullptr) << "made through its factory, attached";
    EXPECT_NE(ComponentTable::Get(thrower.componentTable, 2), nullptr);
    EXPECT_NE(ComponentTable::Get(thrower.componentTable, 15), nullptr);
    EXPECT_NE(ComponentTable::Get(thrower.componentTable, 0), nullptr) << "the common slots first";
    EXPECT_EQ(thrower.componentKey, CharacterVariantC::kComponentKey);
    for (int32_t slot : {2, 15, 19})
        EXPECT_EQ(ComponentTable::Get(plain.componentTable, slot), nullptr) << slot;
}

// A variant E character links to placed objects through slot 2 only when its type code is 6;
// its slot 22 is there either way.
TEST(CharacterVariants, VariantELinksThroughSlotTwoOnlyForTypeCodeSix) {
    ScopedAssertThrow assertThrow;
    // 5 and 7 are the neighbours of 6, so a range test in place of an exact match would fail here.
    for (const int32_t code : {6, 5, 7}) {
        CharacterTypeRecord type;
        type.typeCode = code;
        CharacterVariantE character;
        character.typeRef.typeRecord = &type;
        character.componentTable = CharacterComponentTable::Create();
        ASSERT_NE(character.componentTable, nullptr);
        Character::RegisterComponents(&character);
        // Both sides are booleans: code 6 needs true on each, while 5 and 7 need false.
        EXPECT_EQ(
            dynamic_cast<CharacterComponent2*>(ComponentTable::Get(character.componentTable, 2)) != nullptr,
            code == 6)
            << code;
        EXPECT_NE(ComponentTable::Get(character.componentTable, 22), nullptr) << code;
        // The record is a local of this loop pass, so the character lets go of it before either is
        // destroyed.
        character.typeRef.typeRecord = nullptr;
    }
    CharacterVariantE untyped;  // no type record: no link
    untyped.componentTable = CharacterComponentTable::Create();
    ASSERT_NE(untyped.componentTable, nullptr);
    Character::RegisterComponents(&untyped);
    EXPECT_EQ(ComponentTable::Get(untyped.componentTable, 2), nullptr);
}

TEST(CharacterVariants, CarrierOccupantsAndOwnerMustStillExist) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier;
    // Held by pointer so that the test can destroy the rider while the carrier still has its
    // handles.
    auto rider = std::make_unique<CharacterVariantA>();
    carrier.occupantSlots[1] = rider->GetHandle();
    carrier.ownerHandle = rider->GetHandle();

    EXPECT_EQ(CharacterVariantB::GetOccupantCharacter(&carrier, 1), rider.get());
    EXPECT_EQ(CharacterVariantB::GetOccupantCharacter(&carrier, 0), nullptr);
    // Index 2 names no third slot: it tries slot 0, then falls back to slot 1.
    EXPECT_EQ(CharacterVariantB::GetOccupantCharacter(&carrier, 2), rider.get()) << "slot 0 empty: slot 1";
    EXPECT_EQ(CharacterVariantB::GetOwnerCharacter(&carrier), rider.get());
    // Seat 2 reads seat 0 first; the occupants' reaction is kept only while there is an occupant.
    carrier.occupantSlots[0] = rider->GetHandle();
    EXPECT_EQ(CharacterVariantB::GetOccupantCharacter(&carrier, 2), rider.get());
    CharacterVariantB::SetOccupantReaction(&carrier, 0x5eed, true);
    EXPECT_EQ(carrier.occupantReactionClip, 0x5eedu);
    EXPECT_EQ(carrier.occupantReactionMirror, 1);
    // From here both slots and the owner handle refer to a destroyed character, and lookups must
    // give null rather than a dangling pointer.
    rider.reset();
    // With no occupant left to resolve, the call changes nothing, so the clip stays 0x5eed instead
    // of becoming 0x7eed.
    CharacterVariantB::SetOccupantReaction(&carrier, 0x7eed, false);
    EXPECT_EQ(carrier.occupantReactionClip, 0x5eedu);
    EXPECT_EQ(CharacterVariantB::GetOccupantCharacter(&carrier, 1), nullptr);
    EXPECT_EQ(CharacterVariantB::GetOwnerCharacter(&carrier), nullptr);
}

TEST(CharacterVariantAPairFlag, TurningOnWhileBoundTellsTheEngineOnce) {
    // The notice count outlives a single character, so it is cleared here and again at the end to
    // keep tests independent.
    ResetPairApartNotices();
    CharacterVariantA head;
    head.nameHash = 0xabc;
    head.transform.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    CharacterVariantA::SetPairFlag(&head, 1);
    EXPECT_EQ(head.pairFlag, 1);
    EXPECT_EQ(PairApartNotices(), 0u) << "no bound character";
    // Back to 0, so that the next call with 1 is a real change from off to on.
    CharacterVariantA::SetPairFlag(&head, 0);

    CharacterVariantC mate;
    head.boundCharacter = mate.GetHandle();
    CharacterVariantA::SetPairFlag(&head, 1);
    // The flag is already 1, so this repeat adds no notice and the count stays at 1.
    CharacterVariantA::SetPairFlag(&head, 1);
    EXPECT_EQ(PairApartNotices(), 1u) << "only when it turns on";
    // The notice carries the name and position of the character whose flag was set, not those of
    // its mate.
    EXPECT_EQ(LastPairApartNotice().name, 0xabcu);
    EXPECT_EQ(LastPairApartNotice().position.y, 2.0f);
    CharacterVariantA::SetPairFlag(&head, 0);
    EXPECT_EQ(head.pairFlag, 0);
    // Turning the flag off in between makes this a new change to on, which raises the count from 1
    // to 2.
    CharacterVariantA::SetPairFlag(&head, 1);
    EXPECT_EQ(PairApartNotices(), 2u);
    ResetPairApartNotices();
}

}  // namespace
