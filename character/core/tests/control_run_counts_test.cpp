#include "character/core/control_run_counts.h"

#include <gtest/gtest.h>

namespace {

// Each request counts once in all and once under its kind; a kind past the counted ones
// counts in all only.
TEST(ControlRunCounts, RequestsCountUnderTheirKind) {
    ControlRunCounts::Reset();
    for (int32_t kind : {2, 14, 14, ControlRunCounts::Counts::kKinds, -1})
        ControlRunCounts::NoteRequest(kind);
    const ControlRunCounts::Counts counts = ControlRunCounts::Read();
    EXPECT_EQ(counts.requests, 5u);
    EXPECT_EQ(counts.requestsOfKind[2], 1u);
    EXPECT_EQ(counts.requestsOfKind[14], 2u);
    uint64_t counted = 0;
    for (uint64_t n : counts.requestsOfKind) counted += n;
    EXPECT_EQ(counted, 3u);
    ControlRunCounts::Reset();
    EXPECT_EQ(ControlRunCounts::Read().requestsOfKind[14], 0u);
}

}  // namespace
