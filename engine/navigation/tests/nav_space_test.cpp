#include <gtest/gtest.h>

#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_space.h"

namespace {

// On a 10 by 10 floor: the middle is clear, a place by the edge is blocked by how little of
// the radius the surface carries toward the edge; a place off the floor cannot be probed.
TEST(NavSpaceTest, TheClearanceIsTheShortestReachOfTheSurfaceInEightDirections) {
    NavMesh::Reset();
    ASSERT_NE(NavMesh::AddArea(Vec4{0.0f, -1.0f, 0.0f, 0.0f}, Vec4{10.0f, 1.0f, 10.0f, 0.0f}), nullptr);
    const struct Case {
        Vec4 at;
        float clearance;
        bool blocked;
    } cases[] = {
        {Vec4{5.0f, 0.0f, 5.0f, 1.0f}, 1.0f, false},
        {Vec4{5.0f, 0.0f, 9.0f, 1.0f}, 0.5f, false},
        {Vec4{5.0f, 0.0f, 9.6f, 1.0f}, 0.2f, true},
        {Vec4{20.0f, 0.0f, 5.0f, 1.0f}, 1.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.at.z + k.at.x);
        float clearance = -1.0f;
        EXPECT_EQ(NavSpace::Probe(LocationRef::At(k.at), 2.0f, &clearance), k.blocked);
        EXPECT_NEAR(clearance, k.clearance, 0.02f);
    }
    NavMesh::Reset();
}

}  // namespace
