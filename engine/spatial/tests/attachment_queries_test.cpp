/*
 * Posts more records than the ring keeps and reads them back by age, where 0 is the newest. The
 * ring is shared state, so the test resets it first.
 */
#include "engine/spatial/attachment_queries.h"

#include <gtest/gtest.h>

namespace {

TEST(AttachmentQueries, TheLastPostsAreReadBackNewestFirstAndOlderOnesAreGone) {
    AttachmentQueries::Reset();
    EXPECT_EQ(AttachmentQueries::Last().flags, 0u) << "nothing posted";
    const int32_t posts = AttachmentQueries::kKept + 3;  // the ring wraps
    for (int32_t i = 1; i <= posts; ++i) {
        AttachmentQueryRecord record;
        record.flags = static_cast<uint32_t>(i);
        AttachmentQueries::Post(record);
    }
    // The count takes in the posts the ring has dropped.
    EXPECT_EQ(AttachmentQueries::Count(), posts);
    // With kKept + 3 posts the oldest one kept is number 4, at kKept - 1 back; one step further,
    // or a negative step, reads as an empty record.
    const struct {
        int32_t back;
        uint32_t flags;
    } cases[] = {{0, posts},
                 {1, posts - 1},
                 {AttachmentQueries::kKept - 1, 4},
                 {AttachmentQueries::kKept, 0},
                 {-1, 0}};
    for (const auto& k : cases) EXPECT_EQ(AttachmentQueries::Posted(k.back).flags, k.flags) << k.back;
    EXPECT_EQ(AttachmentQueries::Last().flags, static_cast<uint32_t>(posts));

    AttachmentQueries::Reset();
    EXPECT_EQ(AttachmentQueries::Count(), 0);
    EXPECT_EQ(AttachmentQueries::Posted(0).flags, 0u);
}

}  // namespace
