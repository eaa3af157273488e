#include <gtest/gtest.h>

#include "engine/interaction/interaction.h"
#include "engine/world/entity_targets.h"

namespace {

class InteractionPointsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InteractionPoints::Reset();
        object_.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
        ObjectId::Make(&object_);
        other_.position = Vec4{-10.0f, 0.0f, 0.0f, 1.0f};
        ObjectId::Make(&other_);
    }
    void TearDown() override {
        InteractionPoints::Reset();
        ObjectId::Forget(&object_);
        ObjectId::Forget(&other_);
    }
    static Transform At(float x, float z) {
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = Vec4{x, 0.0f, z, 1.0f};
        return transform;
    }

    EngineObject object_{};
    EngineObject other_{};
};

TEST_F(InteractionPointsTest, APointOnAnObjectKnowsItsKindTransformAndOwner) {
    InteractionPoints::PlaceOnObject(7, At(11.0f, 0.0f), 59, other_.id);   // another owner
    InteractionPoints::PlaceOnObject(9, At(30.0f, 0.0f), 59, object_.id);  // too far for 5 m
    InteractionPoints::PlaceOnObject(12, At(12.0f, 1.0f), 3, object_.id);  // another kind
    InteractionPoints::PlaceOnObject(20, At(13.0f, 0.0f), 59, object_.id);

    InteractionRecord record;
    InteractionRecord::InitForObject(&record, &object_, 59, 5.0f);
    ASSERT_TRUE(InteractionRecord::IsValid(&record));
    EXPECT_EQ(record.pointId, 20);
    EXPECT_EQ(InteractionRecord::GetKind(&record), 59);
    EXPECT_EQ(InteractionRecord::GetObject(&record), &object_);
    Transform transform;
    InteractionRecord::GetTransform(&record, &transform);
    EXPECT_FLOAT_EQ(transform.position.x, 13.0f);
    Vec4 position;
    ASSERT_TRUE(InteractionRecord::GetPosition(&record, &position));
    EXPECT_FLOAT_EQ(position.x, 13.0f);

    InteractionRecord::InitForObject(&record, &object_, 59, -1.0f);
    EXPECT_EQ(record.pointId, 9) << "without a radius the first point of the kind in id order";
    InteractionRecord::InitForObject(&record, &object_, 60, -1.0f);
    EXPECT_FALSE(InteractionRecord::IsValid(&record));
    EXPECT_EQ(InteractionRecord::GetObject(&record), nullptr);

    InteractionRecord found[4];
    ASSERT_EQ(InteractionPoints::CollectOfKind(59, found, 4), 3);
    EXPECT_EQ(found[0].pointId, 7);
    EXPECT_EQ(found[2].pointId, 20);
    EXPECT_EQ(InteractionPoints::CollectOfKind(59, found, 2), 2);
}

}  // namespace
