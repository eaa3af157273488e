/*
 * Runs RunSpatialQuery for a sphere moved through a scene whose frame is offset from the world.
 * The query's start and displacement are local to that frame, while the static level's boxes and
 * the resulting transform are in world space.
 */
#include "engine/spatial/volume_query.h"

#include <gtest/gtest.h>

#include "engine/spatial/static_level.h"

namespace {

class VolumeQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        StaticLevel::Clear();
        SceneVolumeQueries::Reset();
        Transform::InitIdentity(&scene_.frame);
        // The scene's frame sits 10 m along x: the query's points are relative to it.
        scene_.frame.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
        query_.start = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
        query_.displacement = Vec4{0.0f, 0.0f, 6.0f, 0.0f};
        // A quarter turn about y. The frame itself is unrotated, so this rotation should come out
        // unchanged.
        query_.rotation = Quat{0.0f, 0.70710678f, 0.0f, 0.70710678f};
    }
    void TearDown() override { StaticLevel::Clear(); }

    PhysicsScene scene_{};
    SceneVolumeQuery query_;
};

TEST_F(VolumeQueryTest, AnOpenWayReachesItsEndInWorldSpaceWithTheQuerysRotation) {
    Transform out;
    ASSERT_TRUE(RunSpatialQuery(&scene_, &query_, &out));
    EXPECT_FLOAT_EQ(out.position.x, 10.0f);
    EXPECT_FLOAT_EQ(out.position.z, 6.0f);
    EXPECT_FLOAT_EQ(out.rotation.y, query_.rotation.y);
    // SetUp reset the counter, so exactly this one query is counted.
    EXPECT_EQ(SceneVolumeQueries::Count(), 1u);
}

TEST_F(VolumeQueryTest, AWallStopsTheSphereARadiusShortOfIt) {
    // The wall is centred on x = 10, where the frame puts the query's start, and its near face is
    // at z = 4.
    StaticLevel::AddBox({5.0f, 0.0f, 4.0f, 0.0f}, {15.0f, 3.0f, 5.0f, 0.0f}, {~uint64_t{0}, 0, 0, nullptr});
    Transform out;
    ASSERT_TRUE(RunSpatialQuery(&scene_, &query_, &out));
    EXPECT_NEAR(out.position.z, 4.0f - SceneVolumeQuery::kRadius, 1e-4f);
}

TEST_F(VolumeQueryTest, NoPointWhenStoppedAtOnceOrTheSceneIsGone) {
    // The wall's face lies a fraction of a millimetre beyond the sphere's reach at its start.
    const float face = SceneVolumeQuery::kRadius + 3.0e-4f;
    StaticLevel::AddBox({5.0f, 0.0f, face, 0.0f}, {15.0f, 3.0f, 5.0f, 0.0f}, {~uint64_t{0}, 0, 0, nullptr});
    Transform out;
    EXPECT_FALSE(RunSpatialQuery(&scene_, &query_, &out)) << "no room to move";
    // With the wall gone, only the disabled scene can explain the next refusal.
    StaticLevel::Clear();
    scene_.disabled = 1;
    EXPECT_FALSE(RunSpatialQuery(&scene_, &query_, &out));
    EXPECT_FALSE(RunSpatialQuery(nullptr, &query_, &out));
}

}  // namespace
