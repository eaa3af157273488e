/*
 * Posts more notices than the ring holds, then checks that reading by age gives the newest first,
 * refuses indices outside the kept range, and finds nothing before the first post or after a
 * reset.
 */
#include <gtest/gtest.h>

#include "engine/events/position_notices.h"

namespace {

TEST(PositionNotices, TheMostRecentNoticesAreKeptNewestFirst) {
    PositionNotices::Reset();
    PositionNotice out{};
    EXPECT_FALSE(PositionNotices::Recent(0, &out));
    for (int32_t i = 0; i < PositionNotices::kKept + 2; ++i)
        PositionNotices::Post(Vec4{static_cast<float>(i), 0.0f, 0.0f, 1.0f}, 1.0f, GameTime{i});
    // Count is the total posted, not the number still kept.
    EXPECT_EQ(PositionNotices::Count(), PositionNotices::kKept + 2);
    ASSERT_TRUE(PositionNotices::Recent(0, &out));
    EXPECT_EQ(out.duration, GameTime{PositionNotices::kKept + 1});
    ASSERT_TRUE(PositionNotices::Recent(PositionNotices::kKept - 1, &out));
    // The posts carry x from 0 to kKept + 1, so index kKept - 1 lands on (kKept + 1) - (kKept - 1)
    // = 2.
    EXPECT_EQ(out.position.x, 2.0f) << "the oldest still kept";
    EXPECT_FALSE(PositionNotices::Recent(PositionNotices::kKept, &out)) << "fallen off the ring";
    EXPECT_FALSE(PositionNotices::Recent(-1, &out));
    PositionNotices::Reset();
    EXPECT_FALSE(PositionNotices::Recent(0, &out));
}

}  // namespace
