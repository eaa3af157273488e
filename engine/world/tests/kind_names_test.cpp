#include "engine/world/kind_names.h"

#include <gtest/gtest.h>

#include "engine/actors/carrier_seating.h"
#include "engine/core/name_hash_append.h"

namespace {

// Two sibling classes and their common root stand for three kinds.
class KindNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        KindNames::Reset();
        TypeRegistry::Build();
    }
    void TearDown() override { KindNames::Reset(); }

    SeatCarrierEntity carrier;
    SeatAnchorEntity anchor;
    WorldEntity plain;
};

TEST_F(KindNamesTest, AnEntityTakesTheKeyOfTheFirstFiledClassItIsOf) {
    EXPECT_FALSE(KindNames::SetKey(0x1234, 0xa)) << "no such class";
    ASSERT_TRUE(KindNames::SetKey(SeatCarrierEntity::kTypeHash, 0xa));
    ASSERT_TRUE(KindNames::SetKey(SeatAnchorEntity::kTypeHash, 0xb));
    EXPECT_EQ(Entity::GetKind(&carrier), 0xau);
    EXPECT_EQ(Entity::GetKind(&anchor), 0xbu);
    EXPECT_EQ(Entity::GetKind(&plain), 0u) << "an entity of no class";
    EXPECT_EQ(Entity::GetKind(nullptr), 0u);
    EXPECT_EQ(Entity::NameFor(&carrier, "/x"), ContinueNameHash(0xa, "/x"));
    EXPECT_EQ(Entity::NameFor(&plain, "/x"), 0u) << "no kind, no name";

    // A key filed again replaces the old one; key 0 removes the class and keeps the rest.
    ASSERT_TRUE(KindNames::SetKey(SeatCarrierEntity::kTypeHash, 0xc));
    EXPECT_EQ(Entity::GetKind(&carrier), 0xcu);
    ASSERT_TRUE(KindNames::SetKey(SeatCarrierEntity::kTypeHash, 0));
    EXPECT_EQ(Entity::GetKind(&carrier), 0u);
    EXPECT_EQ(Entity::GetKind(&anchor), 0xbu);
    EXPECT_TRUE(KindNames::SetKey(SeatCarrierEntity::kTypeHash, 0)) << "removing what is not filed";
    // The last kind removed is gone too, though its entry is still in the table's storage.
    ASSERT_TRUE(KindNames::SetKey(SeatAnchorEntity::kTypeHash, 0));
    EXPECT_EQ(Entity::GetKind(&anchor), 0u);
    ASSERT_TRUE(KindNames::SetKey(SeatAnchorEntity::kTypeHash, 0xb));

    // The root filed after the anchor: the anchor keeps its own key, the carrier takes the root's.
    ASSERT_TRUE(KindNames::SetKey(WorldEntity::Descriptor()->typeHash, 0xd));
    EXPECT_EQ(Entity::GetKind(&anchor), 0xbu);
    EXPECT_EQ(Entity::GetKind(&carrier), 0xdu);
}

}  // namespace
