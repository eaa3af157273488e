/*
 * Places interaction points on two objects 20 m apart and reads them back by owner, by kind, by id
 * and by distance. The fixture gives the objects their ids before points refer to them and clears
 * the shared point table around each test. The second test separates a point's kind, which picks
 * its list, from the type code its records carry.
 */
#include <gtest/gtest.h>

#include "engine/interaction/interaction.h"
#include "engine/interaction/point_type_codes.h"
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
        // Each test gets a new fixture with new objects, so the ids are given up while the objects
        // still exist.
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
    // The object stands at x = 10. Point 20 is 3 m away and the only match; 7 has another owner, 9
    // is 20 m away and 12 is of another kind.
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

    // A negative radius switches the distance test off, so point 9 now comes before 20.
    InteractionRecord::InitForObject(&record, &object_, 59, -1.0f);
    EXPECT_EQ(record.pointId, 9) << "without a radius the first point of the kind in id order";
    InteractionRecord::InitForObject(&record, &object_, 60, -1.0f);
    EXPECT_FALSE(InteractionRecord::IsValid(&record));
    EXPECT_EQ(InteractionRecord::GetObject(&record), nullptr);

    InteractionRecord found[4];
    // The list of a kind spans owners: 7 belongs to the other object and is still counted, while
    // 12 is of kind 3.
    ASSERT_EQ(InteractionPoints::CollectOfKind(59, found, 4), 3);
    EXPECT_EQ(found[0].pointId, 7);
    EXPECT_EQ(found[2].pointId, 20);
    // The return value is capped by the room given, so 2 here does not mean that only two points
    // exist.
    EXPECT_EQ(InteractionPoints::CollectOfKind(59, found, 2), 2);
}

// A point is found in the list of its kind, while the records taken for it carry its own type
// code; without one (or with one that is no byte) the code is the kind.
TEST_F(InteractionPointsTest, APointsRecordsCarryItsTypeCodeWhileItsKindPlacesItInAList) {
    const struct {
        int32_t typeCode;
        uint8_t type;
    } cases[] = {{2, 2}, {0, 0}, {255, 255}, {-1, 67}, {256, 67}, {-7, 67}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typeCode);
        // Every round places point 4 again, so the one from the round before has to go first.
        InteractionPoints::Reset();
        InteractionPoints::PlaceOnObjectWithType(4, At(12.0f, 0.0f), 67, object_.id, k.typeCode);

        InteractionRecord listed[2];
        ASSERT_EQ(InteractionPoints::CollectOfKind(67, listed, 2), 1);
        EXPECT_EQ(InteractionRecord::GetKind(&listed[0]), k.type);
        // With type code 2 the list of kind 2 stays empty; in the last three rows the code falls
        // back to 67, and the same call finds the point.
        EXPECT_EQ(InteractionPoints::CollectOfKind(k.type, listed, 2), k.type == 67 ? 1 : 0)
            << "the type code names no list";
        uint64_t set[135] = {};
        EXPECT_EQ(InteractionPoints::MarkOfKind(67, set), 1);
        InteractionRecord owned;
        InteractionRecord::InitForObject(&owned, &object_, 67, -1.0f);
        EXPECT_EQ(InteractionRecord::GetType(&owned), k.type);

        const InteractionRecord taken = InteractionRecord::FromPoint(4, 1.5f);
        EXPECT_EQ(InteractionRecord::GetKind(&taken), k.type);
        EXPECT_EQ(taken.objectId, object_.id);
        InteractionRecord nearest;
        // The point at x = 12 is 2 m from the object, inside the 5 m radius, and its id is the
        // return value.
        ASSERT_EQ(InteractionPoints::FindNearest(object_.position, 5.0f, &nearest), 4);
        EXPECT_EQ(InteractionRecord::GetType(&nearest), k.type);
    }
}

}  // namespace
