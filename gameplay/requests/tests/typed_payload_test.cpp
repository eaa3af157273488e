/*
 * Checks that the size lookup goes by tag, and that Construct and Reset write over what the memory
 * held before.
 */
#include "gameplay/requests/typed_payload.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(TypedPayload, OnlyTheKindsThatExistHaveASize) {
    EXPECT_EQ(TypedPayload::SizeOf(TypedPayload7b72::kTag), sizeof(TypedPayload7b72));
    EXPECT_EQ(TypedPayload::SizeOf(TypedPayloadA9a0::kTag), sizeof(TypedPayloadA9a0));
    EXPECT_EQ(TypedPayload::SizeOf(0x1234), 0u) << "an unknown kind";
}

TEST(TypedPayload, ConstructionOverAUsedBlockNamesItsKindAndAResetForgetsTheScriptKey) {
    alignas(TypedPayload7b72) unsigned char block[sizeof(TypedPayload7b72)];
    // The 0xab bytes stand in for leftovers of an earlier payload, so the tag read back below can
    // only come from Construct.
    std::memset(block, 0xab, sizeof block);
    auto* small = TypedPayload7b72::Construct(reinterpret_cast<TypedPayload7b72*>(block), 9);
    EXPECT_EQ(small->tag, TypedPayload7b72::kTag);
    EXPECT_EQ(small->value, 9);

    TypedPayloadA9a0 payload;
    TypedPayloadA9a0::Construct(&payload, EntityHandle{}, 0, 1, 0, 0);
    // Construct takes no script key, so a nonzero one is planted here for Reset to clear.
    payload.scriptKey = 0x55;
    TypedPayloadA9a0::Reset(&payload, EntityHandle{}, 0, 2, 0);
    EXPECT_EQ(payload.scriptKey, 0u);
    EXPECT_EQ(payload.value, 2);
}

}  // namespace
