/*
 * Runs an AllocatorTracker over a fake allocator whose use is a plain field, checking the
 * baseline, the logged difference and the action counts.
 */
#include "engine/memory/allocator_tracker.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/memory/memory.h"

namespace {

// An allocator whose use the test sets.
class CountedUse : public Allocator {
public:
    void* Alloc(size_t, size_t) override { return nullptr; }
    void Free(void*, size_t, size_t) override {}
    const char* Name() const override { return "counted"; }
    size_t BytesInUse() const override { return inUse; }
    size_t inUse = 0;
};

TEST(AllocatorTracker, ActionATellsTheUseAgainstTheBaselineActionBTook) {
    CountedUse heap;
    AllocatorTracker tracker(&heap);
    EXPECT_STREQ(tracker.Name(), "counted");
    heap.inUse = 1000;
    tracker.ActionB();
    EXPECT_EQ(tracker.Baseline(), 1000u);
    heap.inUse = 1500;
    ScopedLogCapture capture;
    tracker.ActionA();
    EXPECT_TRUE(capture.Contains("tracker counted: 1500 bytes in use, +500 since the baseline"));
    // Use now falls below the baseline, which ActionA left at 1000: 200 - 1000 must log as -800,
    // where an unsigned size_t difference would wrap to a huge number.
    heap.inUse = 200;
    tracker.ActionA();
    EXPECT_TRUE(capture.Contains("tracker counted: 200 bytes in use, -800 since the baseline"));
    EXPECT_EQ(tracker.ActionsA(), 2);
    EXPECT_EQ(tracker.ActionsB(), 1);
}

}  // namespace
