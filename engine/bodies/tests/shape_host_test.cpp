/*
 * Checks one ShapeHost from empty to full: height, lookup by kind, refusal when full, and ends
 * counted on the right part.
 */
#include "engine/bodies/shape_host.h"

#include <gtest/gtest.h>

namespace {

TEST(ShapeHostTest, PartsAreFoundByKindAndTheHostRefusesAFifth) {
    ShapeHost host;
    host.extents[0] = 1.5f;
    host.extents[1] = 2.0f;
    EXPECT_FLOAT_EQ(ShapeHost::Height(&host), 3.5f);
    EXPECT_EQ(ShapeHost::FindPart(&host, 4), nullptr);
    EXPECT_EQ(ShapeHost::FindPart(nullptr, 4), nullptr);
    ASSERT_TRUE(ShapeHost::AddPart(&host, 2));
    EXPECT_EQ(ShapeHost::FindPart(&host, 2), &host.parts[0]);
    // Unused slots have kind 0 by default, so a search running past partCount would wrongly match
    // here.
    EXPECT_EQ(ShapeHost::FindPart(&host, 0), nullptr) << "only the parts added are searched";
    // These three fill slots 1 to 3, with kind 4 twice to test which one is found.
    for (const int32_t kind : {4, 4, 6}) ASSERT_TRUE(ShapeHost::AddPart(&host, kind));
    EXPECT_FALSE(ShapeHost::AddPart(&host, 8));
    EXPECT_EQ(ShapeHost::FindPart(&host, 8), nullptr);
    ShapePart* part = ShapeHost::FindPart(&host, 4);
    ASSERT_EQ(part, &host.parts[1]) << "the first of its kind";
    ShapePart::End(part);
    EXPECT_EQ(host.parts[1].ends, 1u);
    EXPECT_EQ(host.parts[2].ends, 0u);
}

}  // namespace
