#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/assert.h"
#include "entities/entity_type_tables.h"
#include "entities/hinged_object.h"

namespace {

TEST(TypeHashesMatch, EqualWildcardAndCrossGroupPairs) {
    const struct {
        uint64_t a, b;
        bool match;
    } cases[] = {
        {0x1234, 0x1234, true},
        {0x1234, 0x5678, false},
        {0xaf079722f9bf9572, 0x5678, true},  // wildcard either side
        {0x5678, 0xbda419d50fe61598, true},
        {0xa2bc9d349eb83bd2, 0x8a14e772d2353aa9, true},   // P with Q
        {0xed6c86ee404a1cf2, 0x593e64ec019716ad, true},   // Q with P
        {0xa2bc9d349eb83bd2, 0x593e64ec019716ad, false},  // both in P
        {0xed6c83ee404a17d9, 0xed6c80ee404a12c0, false},  // both in Q
        {0, ~uint64_t{0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeHashesMatch(c.a, c.b), c.match) << std::hex << c.a << " " << c.b;
}

class NamedEntityLookups : public ::testing::Test {
protected:
    void SetUp() override { NamedEntityRegistry::Reset(GetNamedEntityRegistry()); }
    void TearDown() override { NamedEntityRegistry::Reset(GetNamedEntityRegistry()); }
    ScopedAssertThrow assertThrow;
};

TEST_F(NamedEntityLookups, FindsTheNamedRecordOnlyWhileActive) {
    NamedEntityRegistry* registry = GetNamedEntityRegistry();
    WorldEntity entity;
    NamedEntityPosition position{{1.0f, 2.0f, 3.0f, 1.0f}, {}};
    ASSERT_TRUE(NamedEntityRegistry::Register(registry, 0x77, &entity, position));

    NamedEntityPosition out;
    out = NamedEntityPosition{{9.0f, 9.0f, 9.0f, 9.0f}, {}};
    FindNamedEntityRecord(&out, 0x77);
    EXPECT_EQ(out.position.x, 0.0f) << "an inactive registry is not searched";
    EXPECT_EQ(ResolveNamedEntity(0x77), nullptr);

    registry->active = true;
    FindNamedEntityRecord(&out, 0x77);
    EXPECT_EQ(out.position.y, 2.0f);
    EXPECT_EQ(ResolveNamedEntity(0x77), &entity);

    out = NamedEntityPosition{{9.0f, 9.0f, 9.0f, 9.0f}, {}};
    FindNamedEntityRecord(&out, 0x78);
    EXPECT_EQ(out.position.z, 0.0f);
    EXPECT_EQ(ResolveNamedEntity(0x78), nullptr);
}

TEST_F(NamedEntityLookups, StaleHandleResolvesToNull) {
    NamedEntityRegistry* registry = GetNamedEntityRegistry();
    registry->active = true;
    auto* entity = new WorldEntity;
    ASSERT_TRUE(NamedEntityRegistry::Register(registry, 0x99, entity, {}));
    EXPECT_EQ(ResolveNamedEntity(0x99), entity);
    delete entity;
    EXPECT_EQ(ResolveNamedEntity(0x99), nullptr);
}

TEST_F(NamedEntityLookups, SixtyFourSlotsThenFull) {
    NamedEntityRegistry* registry = GetNamedEntityRegistry();
    WorldEntity entity;
    for (uint64_t key = 1; key <= NamedEntityRegistry::kSlots; ++key)
        ASSERT_TRUE(NamedEntityRegistry::Register(registry, key, &entity, {}));
    EXPECT_FALSE(NamedEntityRegistry::Register(registry, 1000, &entity, {}));
    EXPECT_TRUE(NamedEntityRegistry::Register(registry, 5, &entity, {})) << "re-filing a key reuses its slot";
}

TEST(HingedObjectPool, CollectsLiveObjectsInSlotOrderUpToCapacity) {
    ScopedAssertThrow assertThrow;
    HingedObjectPool pool;
    HingedObject objects[4];
    auto* gone = new WorldEntity;
    WorldEntity a, b, c;
    ASSERT_EQ(HingedObjectPool::Add(&pool, &a, &objects[0]), 0);
    ASSERT_EQ(HingedObjectPool::Add(&pool, gone, &objects[1]), 1);
    ASSERT_EQ(HingedObjectPool::Add(&pool, &b, &objects[2]), 2);
    ASSERT_EQ(HingedObjectPool::Add(&pool, &c, &objects[3]), 3);
    delete gone;

    HingedObject* out[8] = {};
    EXPECT_EQ(HingedObjectPool::CollectLive(&pool, out, 0), 0);
    ASSERT_EQ(HingedObjectPool::CollectLive(&pool, out, 8), 3);
    EXPECT_EQ(out[0], &objects[0]);
    EXPECT_EQ(out[1], &objects[2]);
    EXPECT_EQ(out[2], &objects[3]);
    EXPECT_EQ(HingedObjectPool::CollectLive(&pool, out, 2), 2);

    HingedObjectPool::Remove(&pool, 0);
    ASSERT_EQ(HingedObjectPool::CollectLive(&pool, out, 8), 2);
    EXPECT_EQ(out[0], &objects[2]);
    EXPECT_EQ(HingedObjectPool::Add(&pool, &a, &objects[0]), 0) << "a freed slot is taken again";
}

TEST(HingedObject, SegmentsTurnAboutTheAnchor) {
    HingedObject door;
    door.anchor = {1.0f, 1.0f, 0.0f, 1.0f};
    door.width = 2.0f;
    const Segment span = door.GetSpanSegment();
    EXPECT_FLOAT_EQ(span.b.x, 3.0f);
    EXPECT_FLOAT_EQ(span.b.y, 1.0f);
    const Segment sweep = door.GetSweepSegment(door.openAngle);
    EXPECT_FLOAT_EQ(sweep.a.x, 3.0f);
    EXPECT_NEAR(sweep.b.x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(sweep.b.y, 3.0f);
    door.open = 1;
    EXPECT_FLOAT_EQ(door.GetTargetAngle(), door.openAngle);
}

}  // namespace
