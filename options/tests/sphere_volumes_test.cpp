#include "options/sphere_volumes.h"

#include <gtest/gtest.h>

namespace {

SphereVolume Volume(const Vec4& sphere) {
    SphereVolume volume;
    SphereVolume::Init(&volume, sphere, Quat{}, kNeverTime, nullptr, 7);
    return volume;
}

class SphereVolumesTest : public ::testing::Test {
protected:
    void SetUp() override { SphereVolumeSet::Clear(set_); }
    void TearDown() override { SphereVolumeSet::Clear(set_); }
    SphereVolumeSet* set_ = GetSphereVolumeSet();
};

TEST_F(SphereVolumesTest, AFullSetDropsTheNextVolume) {
    for (uint32_t i = 0; i < SphereVolumeSet::kCapacity + 1; ++i)
        SphereVolumeSet::Add(set_, Volume({static_cast<float>(i), 0, 0, 0.25f}), i);
    EXPECT_EQ(set_->count, SphereVolumeSet::kCapacity);
    EXPECT_EQ(set_->volumes[SphereVolumeSet::kCapacity - 1].owner, SphereVolumeSet::kCapacity - 1);
    EXPECT_EQ(set_->volumes[0].record, SphereVolume::kNoRecord);
    EXPECT_EQ(set_->volumes[0].value, 7);
}

TEST_F(SphereVolumesTest, OnlyTheNearestCentreCountsForThePointTest) {
    SphereVolumeSet::Add(set_, Volume({1, 0, 0, 0.5f}), 1);  // nearer, small
    SphereVolumeSet::Add(set_, Volume({3, 0, 0, 10}), 2);    // farther, holds the point
    Vec4 out{};
    EXPECT_FALSE(FindNearestVolume(set_, {0, 0, 0, 0}, nullptr, &out));
    EXPECT_TRUE(FindNearestVolume(set_, {0, 0, 0, 0.5f}, nullptr, &out))
        << "a query sphere reaching the small one";
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.w, 0.5f);
    const uint64_t excluded = 1;
    EXPECT_TRUE(FindNearestVolume(set_, {0, 0, 0, 0}, &excluded, &out))
        << "with the small one's owner left out";
    EXPECT_FLOAT_EQ(out.x, 3.0f);
    EXPECT_EQ(FindNearestVolumeEntry(set_, {2, 0, 0, 0}, nullptr), &set_->volumes[0])
        << "of two as near, the earlier";
    SphereVolumeSet::Clear(set_);
    EXPECT_EQ(FindNearestVolumeEntry(set_, {0, 0, 0, 0}, nullptr), nullptr);
    EXPECT_FALSE(FindNearestVolume(set_, {0, 0, 0, 1}, nullptr, &out)) << "an empty set";
}

TEST_F(SphereVolumesTest, AVolumeKeepsTheEntityItLivesWith) {
    WorldEntity owner;
    SphereVolume volume;
    SphereVolume::Init(&volume, {1, 2, 3, 4}, Quat{}, 99, &owner, 0);
    EXPECT_EQ(volume.entity, owner.GetHandle());
    EXPECT_EQ(volume.expiry, 99);
    Vec4 sphere;
    EXPECT_EQ(*SphereVolume::GetSphere(&volume, &sphere), (Vec4{1, 2, 3, 4}));
    SphereVolume::Init(&volume, {1, 2, 3, 4}, Quat{}, 99, nullptr, 0);
    EXPECT_EQ(volume.entity, EntityHandle{});
}

TEST_F(SphereVolumesTest, OverlapsAreCollectedInOrderUpToTheMaximumAndOwnersRemovedByTheLastVolume) {
    SphereVolumeSet::Add(set_, Volume({0, 0, 0, 1}), 5);
    SphereVolumeSet::Add(set_, Volume({10, 0, 0, 1}), 6);
    SphereVolumeSet::Add(set_, Volume({2.5f, 0, 0, 1}), 5);
    SphereVolumeSet::Add(set_, Volume({3.5f, 0, 0, 1}), 6);
    const SphereVolume* out[4] = {};
    EXPECT_EQ(CollectOverlappingVolumes(set_, {1.5f, 0, 0, 0.5f}, out, 4), 2) << "touching counts";
    EXPECT_EQ(out[0], &set_->volumes[0]);
    EXPECT_EQ(out[1], &set_->volumes[2]);
    EXPECT_EQ(CollectOverlappingVolumes(set_, {1.5f, 0, 0, 0.5f}, out, 1), 1);

    SphereVolumeSet::RemoveByOwner(set_, 5);
    ASSERT_EQ(set_->count, 2u);
    EXPECT_FLOAT_EQ(set_->volumes[0].transform.position.x, 3.5f);
    EXPECT_FLOAT_EQ(set_->volumes[1].transform.position.x, 10.0f);
}

TEST_F(SphereVolumesTest, ASegmentMeetsTheSphereGrownByAPositiveMargin) {
    const SphereVolume volume = Volume({0, 0, 5, 1});
    const struct {
        const char* what;
        Vec4 p, q;
        float margin;
        bool hit;
        float hitZ;
    } cases[] = {
        {"straight through", {0, 0, 0, 1}, {0, 0, 10, 1}, 0.0f, true, 4.0f},
        {"stopping short", {0, 0, 0, 1}, {0, 0, 3.9f, 1}, 0.0f, false, 0},
        {"passing beside", {1.5f, 0, 0, 1}, {1.5f, 0, 10, 1}, 0.0f, false, 0},
        {"beside, within the margin",
         {1.5f, 0, 0, 1},
         {1.5f, 0, 10, 1},
         1.0f,
         true,
         5.0f - std::sqrt(4.0f - 2.25f)},
        {"a negative margin is none", {0, 0, 0, 1}, {0, 0, 10, 1}, -0.5f, true, 4.0f},
        {"starting inside", {0, 0, 5, 1}, {0, 0, 10, 1}, 0.0f, true, 5.0f},
        {"heading away", {0, 0, 7, 1}, {0, 0, 10, 1}, 0.0f, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vec4 hit{};
        Vec4 sphere{};
        EXPECT_EQ(TestSegmentAgainstVolume(&volume, c.p, c.q, c.margin, &hit, &sphere), c.hit);
        if (!c.hit) continue;
        EXPECT_NEAR(hit.z, c.hitZ, 1e-4f);
        EXPECT_FLOAT_EQ(sphere.w, 1.0f) << "the volume's own radius";
    }
}

}  // namespace
