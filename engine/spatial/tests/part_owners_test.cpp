/*
 * Files an owner handle under a body part's address and reads it back; a part with nothing filed,
 * or a null part, yields an unset handle.
 */
#include "engine/spatial/part_owners.h"

#include <gtest/gtest.h>

#include "engine/world/world.h"

namespace {

TEST(PartOwnersTest, APartNamesTheOwnerFiledForItUntilItIsUnfiled) {
    BodyPart part{};
    BodyPart other{};
    WorldEntity owner;
    EXPECT_FALSE(PartOwners::Get(&part).IsSet());
    PartOwners::Set(&part, owner.GetHandle());
    // A null part is accepted and ignored, leaving the entry for part alone.
    PartOwners::Set(nullptr, owner.GetHandle());
    EXPECT_EQ(PartOwners::Get(&part), owner.GetHandle());
    EXPECT_FALSE(PartOwners::Get(&other).IsSet());
    EXPECT_FALSE(PartOwners::Get(nullptr).IsSet());
    // Filing an unset handle removes the entry.
    PartOwners::Set(&part, EntityHandle{});
    EXPECT_FALSE(PartOwners::Get(&part).IsSet());
    PartOwners::Set(&part, owner.GetHandle());
    PartOwners::Reset();
    EXPECT_FALSE(PartOwners::Get(&part).IsSet());
}

}  // namespace
