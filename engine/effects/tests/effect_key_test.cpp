/*
 * Checks that effects are filed by definition and surface together, and that a pair with nothing
 * filed resolves to 0.
 */
#include "engine/effects/effect_key.h"

#include <gtest/gtest.h>

namespace {

TEST(EffectKeyTest, EachDefinitionPlaysItsOwnEffectPerSurface) {
    EffectKey::File(0xd1, 0x51, 0xe1);
    EffectKey::File(0xd2, 0x51, 0xe2);
    EXPECT_EQ(EffectKey::Resolve(0xd1, 0x51), 0xe1u);
    EXPECT_EQ(EffectKey::Resolve(0xd2, 0x51), 0xe2u);
    EXPECT_EQ(EffectKey::Resolve(0xd1, 0x52), 0u);
    EffectKey::File(0xd1, 0x51, 0);
    EXPECT_EQ(EffectKey::Resolve(0xd1, 0x51), 0u) << "effect 0 unfiles it";
    EffectKey::Reset();
    // This pair was still filed before the reset, so 0 here shows the reset cleared it.
    EXPECT_EQ(EffectKey::Resolve(0xd2, 0x51), 0u);
}

}  // namespace
