#include "engine/spatial/body_collection.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/spatial/collision_filter.h"
#include "engine/spatial/physics_body.h"

namespace {

Vec4 At(float x, float z) {
    return {x, 0.0f, z, 1.0f};
}

TEST(BodyCollection, TheBroadPhaseListsBodiesInTheSameOrNeighbouringCells) {
    BodyCollection collection;
    uint32_t generation = 0;
    const int32_t a = collection.Add(At(1.0f, 1.0f), 0.5f, 0, &generation);
    const int32_t b = collection.Add(At(12.0f, 1.0f), 0.5f, 0, &generation);    // the next cell over
    const int32_t far = collection.Add(At(30.0f, 1.0f), 0.5f, 0, &generation);  // three cells away
    const int32_t c = collection.Add(At(1.0f, -3.0f), 0.5f, 0, &generation);
    EXPECT_EQ(collection.Step(), 3) << "no filter installed: every candidate collides";
    const std::vector<uint64_t> pairs = collection.KeptPairs();
    const std::vector<uint64_t> expected = {CollisionPairs::Make(a, b), CollisionPairs::Make(a, c),
                                            CollisionPairs::Make(b, c)};
    EXPECT_EQ(pairs, expected);
    (void)far;
}

TEST(BodyCollection, ARemovedOrClearedPlaceIsNeverTouchedThroughItsOldGeneration) {
    BodyCollection collection;
    uint32_t first = 0;
    const int32_t index = collection.Add(At(0.0f, 0.0f), 0.5f, 5, &first);
    collection.Remove(index, first);
    uint32_t second = 0;
    EXPECT_EQ(collection.Add(At(0.0f, 0.0f), 0.5f, 9, &second), index) << "the place is taken again";
    EXPECT_FALSE(collection.Update(index, first, At(1.0f, 1.0f), 1));
    collection.Remove(index, first);
    EXPECT_EQ(collection.BodyCount(), 1u);
    EXPECT_EQ(collection.CollisionInfoOf(static_cast<uint32_t>(index)), 9u);
    collection.Clear();
    EXPECT_FALSE(collection.Update(index, second, At(1.0f, 1.0f), 1));
    EXPECT_EQ(collection.CollisionInfoOf(static_cast<uint32_t>(index)), 0u);
}

TEST(BodyCollection, APlacedBodyIsAMemberUntilItEndsAndItsCopyIsNot) {
    BodyCollection* collection = GetBodyCollection();
    const uint32_t before = collection->BodyCount();
    {
        PhysicsBody body;
        PhysicsBody::SetCollisionInfo(&body, 0x21);
        PhysicsBody::Place(&body, At(0.0f, 0.0f));
        PhysicsBody::Place(&body, At(2.0f, 0.0f));
        EXPECT_EQ(collection->BodyCount(), before + 1) << "a second placement moves it";
        {
            const PhysicsBody copy = body;
            EXPECT_EQ(copy.membership.index, -1);
            EXPECT_EQ(copy.collisionInfo, 0x21u);
        }
        EXPECT_EQ(collection->BodyCount(), before + 1) << "the copy's end leaves the original in";
        EXPECT_EQ(collection->CollisionInfoOf(static_cast<uint32_t>(body.membership.index)), 0x21u);
    }
    EXPECT_EQ(collection->BodyCount(), before);
}

}  // namespace
