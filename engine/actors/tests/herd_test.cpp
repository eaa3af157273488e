/*
 * Checks the steering terms of herd members, the registry they are summed over, the region bounds
 * test and the sphere sweep. The steering functions take a single record and find its mates
 * through the static registry, so the fixture must add the records before any term is computed.
 * The expected values are worked out by hand from the four records below.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/actors/herd.h"

namespace {

Vec4 At(float x, float z) {
    return Vec4{x, 0.0f, z, 1.0f};
}

// Three active members at (1, 1), (5, 1) and (1, 3), and an inactive one far off whose values
// would show if it were counted.
class HerdTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Vec4 places[] = {At(1.0f, 1.0f), At(5.0f, 1.0f), At(1.0f, 3.0f), At(100.0f, 100.0f)};
        const Vec4 velocities[] = {{2.0f, 0.0f, 0.0f, 0.0f},
                                   {2.0f, 0.0f, 0.0f, 0.0f},
                                   {0.0f, 0.0f, 4.0f, 0.0f},
                                   {50.0f, 0.0f, 50.0f, 0.0f}};
        for (int32_t i = 0; i < 4; ++i) {
            // The last record is registered but inactive, so a term that forgot to check the flag
            // would be pulled far off.
            records_[i].active = i < 3 ? 1 : 0;
            records_[i].position = places[i];
            records_[i].velocity = velocities[i];
            ASSERT_TRUE(HerdRegistry::Add(&records_[i]));
        }
    }
    void TearDown() override {
        // The registry holds pointers to the fixture's records, so it must be emptied before they
        // are destroyed.
        HerdRegistry::Reset();
        Region::ResetRegistry();
    }

    HerdMemberRecord records_[4];
};

TEST_F(HerdTest, TheSteeringTermsSumOverTheOtherActiveMembersOnly) {
    const Vec4 weights{3.0f, 5.0f, 7.0f, 0.0f};
    const float root5 = std::sqrt(5.0f);
    // Towards the others' centre, (2, 1) from the member, at weight 3.
    const Vec4 a = HerdMemberRecord::SteerTermA(&records_[0], Vec4{}, weights);
    // The others at (5, 1) and (1, 3) have their centre at (3, 2), which is (2, 1) from the
    // member. That is scaled to length 1, hence the division by root 5, and then by the weight.
    EXPECT_NEAR(a.x, 3.0f * 2.0f / root5, 1e-5f);
    EXPECT_NEAR(a.z, 3.0f * 1.0f / root5, 1e-5f);
    // Along the others' mean velocity (1, 2), at weight 5.
    const Vec4 b = HerdMemberRecord::SteerTermB(&records_[0], Vec4{}, weights);
    // The mean of (2, 0) and (0, 4) is (1, 2). It is not scaled to length 1, so the result is (5,
    // 10).
    EXPECT_NEAR(b.x, 5.0f, 1e-5f);
    EXPECT_NEAR(b.z, 10.0f, 1e-5f);
    // Within radius 3 only the mate 2 away pushes: (1 - 2/3) away from it, at weight 7.
    const Vec4 s = HerdMemberRecord::SeparationTerm(&records_[0], 3.0f, weights);
    EXPECT_NEAR(s.x, 0.0f, 1e-5f);
    // The mate at (1, 3) lies towards +z, so the push is towards -z: 7 * (1 - 2/3) = 7/3. The
    // other mate is 4 away and out of reach.
    EXPECT_NEAR(s.z, -7.0f / 3.0f, 1e-5f);
    EXPECT_EQ(HerdMemberRecord::SeparationTerm(&records_[0], 2.0f, weights).z, 0.0f)
        << "exactly at the radius";

    // Alone, no term pulls.
    HerdRegistry::Remove(&records_[1]);
    // Only the inactive record is left besides the member, so there are no mates to average over
    // and the terms must come out as 0.
    HerdRegistry::Remove(&records_[2]);
    EXPECT_EQ(HerdMemberRecord::SteerTermA(&records_[0], Vec4{}, weights).x, 0.0f);
    EXPECT_EQ(HerdMemberRecord::SteerTermB(&records_[0], Vec4{}, weights).x, 0.0f);
}

TEST_F(HerdTest, TheResolvedVelocityIsTheDesiredOneOrHalfwayFromTheCurrent) {
    const Vec4 desired{4.0f, 0.0f, 2.0f, 0.0f};
    EXPECT_EQ(HerdMemberRecord::ResolveVelocity(&records_[0], desired, 0).x, 4.0f);
    const Vec4 halfway = HerdMemberRecord::ResolveVelocity(&records_[0], desired, 1);
    // The current velocity is (2, 0), so halfway to (4, 2) is (3, 1).
    EXPECT_FLOAT_EQ(halfway.x, 3.0f);
    EXPECT_FLOAT_EQ(halfway.z, 1.0f);
}

TEST_F(HerdTest, TheRegistryRefusesADuplicateAndAFullTableAndRemovesByRecord) {
    EXPECT_FALSE(HerdRegistry::Add(&records_[0]));
    HerdRegistry::Remove(&records_[0]);
    int32_t count = 0;
    HerdMemberRecord* const* all = HerdRegistry::GetAll(&count);
    ASSERT_EQ(count, 3);
    // Only the absence of the removed record is checked, so the order of the remaining ones is
    // free to change.
    for (int32_t i = 0; i < count; ++i) EXPECT_NE(all[i], &records_[0]);
    HerdMemberRecord more[HerdRegistry::kCapacity];
    int32_t added = 0;
    for (HerdMemberRecord& m : more) added += HerdRegistry::Add(&m) ? 1 : 0;
    // Three records are still registered, so the last three of these find the table full.
    EXPECT_EQ(added, HerdRegistry::kCapacity - 3);
    // The records in more die with this function, before TearDown runs, so the registry has to let
    // go of them here.
    HerdRegistry::Reset();
}

TEST_F(HerdTest, ARegionContainsPointsAtLeastItsMarginInFromItsSides) {
    Region region;
    region.key = 9;
    region.minimum = At(0.0f, 0.0f);
    region.maximum = At(10.0f, 20.0f);
    ASSERT_TRUE(Region::Register(&region));
    EXPECT_EQ(Region::FindByKey(9), &region);
    EXPECT_EQ(Region::FindByKey(8), nullptr);
    struct Case {
        float x, z;
        bool inside;
    };
    // A margin of 1 narrows the region to 1 to 9 in x and 1 to 19 in z, with the edges themselves
    // counted as inside.
    const Case cases[] = {{1.0f, 1.0f, true},   {9.0f, 19.0f, true},  {0.99f, 5.0f, false},
                          {9.01f, 5.0f, false}, {5.0f, 0.99f, false}, {5.0f, 19.01f, false}};
    for (const Case& k : cases)
        EXPECT_EQ(Region::Contains(&region, At(k.x, k.z), 1.0f), k.inside) << k.x << " " << k.z;
}

TEST(SweepSphereTest, GivesTheDistanceToTheFirstContactWithinTheLength) {
    struct Case {
        Vec4 centre;
        float length;
        float hit;  // negative: none
    };
    const Vec4 east{1.0f, 0.0f, 0.0f, 0.0f};
    // The sphere has radius 1 and the sweep starts at the origin, so a centre 5 ahead is touched
    // at 5 - 1 = 4. A centre 1 to the side is only grazed when level with it, at 5, and 1.5 to the
    // side is a miss.
    const Case cases[] = {
        {At(5.0f, 0.0f), 10.0f, 4.0f},    // ahead
        {At(5.0f, 0.0f), 4.0f, 4.0f},     // contact exactly at the length
        {At(5.0f, 0.0f), 3.9f, -1.0f},    // beyond the length
        {At(-5.0f, 0.0f), 10.0f, -1.0f},  // behind
        {At(5.0f, 1.5f), 10.0f, -1.0f},   // passed by
        {At(5.0f, 1.0f), 10.0f, 5.0f},    // grazed
        {At(0.5f, 0.0f), 10.0f, 0.0f},    // the start lies inside
    };
    for (const Case& k : cases)
        EXPECT_FLOAT_EQ(SweepSphereTest(At(0.0f, 0.0f), east, k.length, k.centre, 1.0f), k.hit) << k.centre.x;
}

}  // namespace
