/*
 * Checks two measures of a path against a destination: whether the path ends near it, and how much
 * of the path is left beside the direct distance. The fixture's path runs 6 along z and then 8
 * along x, so the full length is 14 and the straight line is sqrt(36 + 64) = 10.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/navigation/path_object.h"
#include "engine/world/location_ref.h"
#include "knowledge/path_measures.h"

namespace {

// A character at x = 0 whose navigation measures straight lines, beside a path along +x.
class PathMeasures : public ::testing::Test {
protected:
    void SetUp() override {
        character_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        // Only the first count points belong to the path; the tests shorten it by lowering count
        // and leave the points in place.
        path_.count = 3;
        path_.points[0] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        path_.points[1] = Vec4{0.0f, 0.0f, 6.0f, 1.0f};
        path_.points[2] = Vec4{8.0f, 0.0f, 6.0f, 1.0f};
    }

    class StraightCharacter : public Character {
    public:
        // Ignores the path and any obstacles, so the expected direct distance can be worked out by
        // hand.
        float NavigationDistance(const Vec4& point) const override {
            return Distance3(transform.position, point);
        }
    };
    StraightCharacter character_;
    PathObject path_;
};

TEST_F(PathMeasures, APathEndsNearADestinationWithinTheArrivalRadiusOfItsLastPoint) {
    // The path ends at z = 6, so 7 is exactly 1 away and still near, while 7.01 is not. A single
    // point is refused even at distance 0; with two points the end moves to (0, 0, 6).
    const struct {
        const char* what;
        Vec4 destination;
        int32_t count;
        bool near;
    } cases[] = {
        {"at the end", {8.0f, 0.0f, 6.0f, 1.0f}, 3, true},
        {"at the radius", {8.0f, 0.0f, 7.0f, 1.0f}, 3, true},
        {"past the radius", {8.0f, 0.0f, 7.01f, 1.0f}, 3, false},
        {"a single point", {0.0f, 0.0f, 0.0f, 1.0f}, 1, false},
        {"two points", {0.0f, 0.0f, 6.0f, 1.0f}, 2, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        path_.count = k.count;
        EXPECT_EQ(PathEndsNear(&character_, LocationRef::At(k.destination), &path_), k.near);
    }
    EXPECT_FALSE(PathEndsNear(&character_, LocationRef::At(Vec4{}), nullptr));
    EXPECT_FALSE(PathEndsNear(nullptr, LocationRef::At(path_.points[2]), &path_));
}

// The length along the path is what is left of it from the character's place; the direct
// distance is the navigation's.
TEST_F(PathMeasures, ThePathDistanceIsWhatIsLeftAlongThePathBesideTheNavigationsDistance) {
    float along = -1.0f;
    float direct = -1.0f;
    const LocationRef destination = LocationRef::At(path_.points[2]);
    ASSERT_TRUE(ComputePathDistanceTo(&character_, destination, &path_, &along, &direct));
    EXPECT_FLOAT_EQ(along, 14.0f);
    EXPECT_FLOAT_EQ(direct, 10.0f);
    // Two units along the first leg leave 4 of it plus the 8 of the second: 12.
    character_.transform.position = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    ASSERT_TRUE(ComputePathDistanceTo(&character_, destination, &path_, &along, &direct));
    EXPECT_FLOAT_EQ(along, 12.0f);
    character_.transform.position = path_.points[2];
    // Arrival is a success with both distances 0, not a failure.
    ASSERT_TRUE(ComputePathDistanceTo(&character_, destination, &path_, &along, &direct)) << "arrived";
    EXPECT_FLOAT_EQ(along, 0.0f);
    EXPECT_FLOAT_EQ(direct, 0.0f);

    // Negative marks that no distance could produce, so the checks at the end show that none of
    // the three failing calls wrote a result.
    along = direct = -1.0f;
    path_.count = 1;
    EXPECT_FALSE(ComputePathDistanceTo(&character_, destination, &path_, &along, &direct));
    path_.count = 3;
    EXPECT_FALSE(ComputePathDistanceTo(&character_, LocationRef{}, &path_, &along, &direct)) << "unreachable";
    EXPECT_FALSE(ComputePathDistanceTo(nullptr, destination, &path_, &along, &direct));
    EXPECT_EQ(along, -1.0f) << "untouched";
    EXPECT_EQ(direct, -1.0f);
}

}  // namespace
