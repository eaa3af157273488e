/*
 * Checks that an element is found only under the exact component, key and sub-key it was filed
 * with, and that an empty handle or Reset removes it.
 */
#include "engine/animation/anim_elements.h"

#include <gtest/gtest.h>

#include "engine/animation/animation.h"

namespace {

TEST(AnimElementsTest, ElementsAreFiledByComponentKeyAndSubKey) {
    AnimationComponent first{};
    AnimationComponent second{};
    WorldEntity partner;
    AnimElements::Set(&first, 0x5, 1, partner.GetHandle());
    AnimElements::Set(nullptr, 0x5, 1, partner.GetHandle());
    ASSERT_NE(AnimElements::Find(&first, 0x5, 1), nullptr);
    EXPECT_EQ(*AnimElements::Find(&first, 0x5, 1), partner.GetHandle());
    // These three lookups each change one part of the filing key and must miss.
    EXPECT_EQ(AnimElements::Find(&first, 0x5, 2), nullptr);
    EXPECT_EQ(AnimElements::Find(&first, 0x6, 1), nullptr);
    EXPECT_EQ(AnimElements::Find(&second, 0x5, 1), nullptr);
    EXPECT_EQ(AnimElements::Find(nullptr, 0x5, 1), nullptr);
    AnimElements::Set(&first, 0x5, 1, EntityHandle{});
    EXPECT_EQ(AnimElements::Find(&first, 0x5, 1), nullptr) << "an empty handle unfiles it";
    // Filed again so that Reset has an entry to remove; otherwise the last check would pass
    // without it.
    AnimElements::Set(&first, 0x5, 1, partner.GetHandle());
    AnimElements::Reset();
    EXPECT_EQ(AnimElements::Find(&first, 0x5, 1), nullptr);
}

}  // namespace
