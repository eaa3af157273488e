/*
 * Exercises the out-of-memory support: the check of planned heap ranges against an address space
 * limit, the fatal path that names heap, size and purpose, and the counter of skipped per-frame
 * work. The fixture puts the clock under manual control and clears the shortage counts around each
 * test, so the expected line counts depend neither on timing nor on which test ran before.
 */
#include "engine/memory/memory_shortage.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/memory.h"

namespace {

constexpr uint64_t kMb = uint64_t{1} << 20;

class MemoryShortageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMemoryShortageForTests();
        // Time stands still from here and moves only through AdvanceManualTicks, which makes the
        // once-a-second limit exact.
        SetManualTicks(true, 1000 * GetTickFrequency());
        SetLogQuiet(true);
    }
    void TearDown() override {
        SetLogQuiet(false);
        SetManualTicks(false);
        HeapRegistry::Reset();
        ResetMemoryShortageForTests();
    }
};

TEST_F(MemoryShortageTest, TheAddressSpaceCheckSaysWhatTheHeapsLack) {
    struct Case {
        const char* name;
        uint64_t planned, limit, used, shortfall;
    };
    const Case cases[] = {
        {"no limit", 5632 * kMb, 0, 100 * kMb, 0},
        {"room to spare", 1024 * kMb, 8192 * kMb, 100 * kMb, 0},
        {"the heaps under a 4 GB limit", 5632 * kMb, 4096 * kMb, 100 * kMb, (5632 + 100 + 1024 - 4096) * kMb},
        {"room for the heaps but not for the threads", 3500 * kMb, 4096 * kMb, 100 * kMb, 528 * kMb},
    };
    // The limit has to hold plan, use and 1024 MB more: 3500 + 100 + 1024 - 4096 leaves 528 MB
    // short, while 1024 + 100 + 1024 fits under 8192 and gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(AddressSpaceShortfall(c.planned, c.limit, c.used), c.shortfall) << c.name;
    }
    EXPECT_GE(PlannedReservationBytes(), uint64_t{5632} * kMb) << "the fixed ranges and both page managers";
}

TEST_F(MemoryShortageTest, APathThatCannotGoOnNamesTheHeapTheBytesAndWhat) {
    ScopedAssertThrow asserts;
    ScopedLogCapture log;
    BlockHeap heap("stage heap");
    const int32_t id = 18;
    HeapRegistry::Register(&id, &heap);
    try {
        // With ScopedAssertThrow alive the failure arrives as an exception; reaching the next line
        // means the call returned.
        FailForWantOfMemory(id, 4096, "the stage table");
        ADD_FAILURE() << "the failure went on";
    } catch (const AssertionFailure& failure) {
        EXPECT_EQ(failure.message,
                  "out of memory: heap stage heap (18) has no block of 4096 bytes for the stage table");
    }
    EXPECT_TRUE(log.Contains("out of memory: heap stage heap (18)"));
}

TEST_F(MemoryShortageTest, SkippedWorkIsSaidAtOnceThenOnceASecondAndAtTheEnd) {
    ScopedLogCapture log;
    auto lines = [&log] {
        int count = 0;
        for (const LogLine& line : log.Lines())
            count += line.text.find("skipped for want of memory") != std::string::npos;
        return count;
    };
    CountSkippedForWantOfMemory(18, 80);
    EXPECT_EQ(lines(), 1) << "the first skip is said at once";
    for (int i = 0; i < 50; ++i) CountSkippedForWantOfMemory(18, 40);
    CountSkippedForWantOfMemory(40, 1000);
    EXPECT_EQ(lines(), 1) << "no more than one line a second";
    AdvanceManualTicks(GetTickFrequency());
    // This skip is part of the report it triggers: 50 + 1 blocks of 40 bytes make 2040, and heap
    // 40 adds one piece for 52. The first skip of 80 bytes was already reported.
    CountSkippedForWantOfMemory(18, 40);
    ASSERT_EQ(lines(), 2);
    EXPECT_TRUE(log.Contains("52 pieces of per-frame work skipped"));
    EXPECT_TRUE(log.Contains(
        "heap 18 (unregistered): 51 blocks, 2040 bytes; heap 40 (unregistered): 1 block, 1000 bytes"));

    CountSkippedForWantOfMemory(18, 16);
    EXPECT_TRUE(ReportSkippedForWantOfMemory()) << "the end of the run says what is left";
    EXPECT_FALSE(ReportSkippedForWantOfMemory()) << "and nothing twice";
    EXPECT_EQ(lines(), 3);
    // Reports do not reset this total: 1 + 50 + 1 + 1 + 1.
    EXPECT_EQ(SkippedForWantOfMemory(), 54u);
}

}  // namespace
