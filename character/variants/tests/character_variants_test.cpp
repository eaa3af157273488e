#include <gtest/gtest.h>

#include <memory>

#include "character/variants/character_variants.h"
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
    EXPECT_EQ(CharacterVariantB::CastAny(&d), nullptr);
    EXPECT_EQ(CharacterVariantD::Cast(&d), &d);
    EXPECT_EQ(CharacterVariantD::CastAny(&plain), nullptr);
    EXPECT_EQ(CharacterVariantC::CastAny(&b), nullptr);
    EXPECT_EQ(CharacterVariantE::CastAny(nullptr), nullptr);
    EXPECT_EQ(Character::Cast(nullptr), nullptr);
}

TEST(CharacterVariants, CarrierOccupantsAndOwnerMustStillExist) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier;
    auto rider = std::make_unique<CharacterVariantA>();
    carrier.occupants[1] = rider->GetHandle();
    carrier.owner = rider->GetHandle();

    EXPECT_EQ(CharacterVariantB::GetOccupantCharacter(&carrier, 1), rider.get());
    EXPECT_EQ(CharacterVariantB::GetOccupantCharacter(&carrier, 0), nullptr);
    EXPECT_EQ(CharacterVariantB::GetOccupantCharacter(&carrier, 2), nullptr);
    EXPECT_EQ(CharacterVariantB::GetOwnerCharacter(&carrier), rider.get());
    rider.reset();
    EXPECT_EQ(CharacterVariantB::GetOccupantCharacter(&carrier, 1), nullptr);
    EXPECT_EQ(CharacterVariantB::GetOwnerCharacter(&carrier), nullptr);
}

}  // namespace
