#include "engine/memory/owned_ranges.h"

#include <gtest/gtest.h>

namespace {

// Owners are only compared, never called, so any distinct addresses serve.
Allocator* FakeOwner(int index) {
    static char owners[4];
    return reinterpret_cast<Allocator*>(&owners[index]);
}

// Ranges over one arena that no heap holds: nested, overlapping and of equal size. The
// smallest range holding an address owns it, the newest of equal ones; removing a range
// hands its addresses back to what lies beneath.
TEST(OwnedRangesTest, TheSmallestNewestRangeOwnsAndRemovalUncoversWhatLiesBeneath) {
    alignas(64) static char arena[1024];
    char* a = arena;
    AddOwnedRange(a, 1024, FakeOwner(0));             // the whole arena
    AddOwnedRange(a + 100, 200, FakeOwner(1));        // nested
    AddOwnedRange(a + 250, 300, FakeOwner(2));        // overlaps the nested one's end
    AddOwnedRange(a + 100, 200, FakeOwner(3));        // as large as the nested one, newer

    struct Case {
        int offset;
        int owner;
    };
    const Case cases[] = {{0, 0}, {99, 0}, {100, 3}, {249, 3}, {250, 3}, {299, 3}, {300, 2}, {549, 2}, {550, 0},
                          {1023, 0}};
    for (const Case& c : cases) EXPECT_EQ(FindRangeOwner(a + c.offset), FakeOwner(c.owner)) << c.offset;
    EXPECT_EQ(FindRangeOwner(a + 1024), nullptr);

    RemoveOwnedRanges(FakeOwner(3));
    EXPECT_EQ(FindRangeOwner(a + 100), FakeOwner(1));
    EXPECT_EQ(FindRangeOwner(a + 260), FakeOwner(1)) << "the smaller of the two that hold it";
    RemoveOwnedRanges(FakeOwner(1));
    EXPECT_EQ(FindRangeOwner(a + 100), FakeOwner(0));
    EXPECT_EQ(FindRangeOwner(a + 260), FakeOwner(2));
    RemoveOwnedRanges(FakeOwner(0));
    EXPECT_EQ(FindRangeOwner(a + 10), nullptr);
    EXPECT_EQ(FindRangeOwner(a + 400), FakeOwner(2));
    RemoveOwnedRanges(FakeOwner(2));
    EXPECT_EQ(FindRangeOwner(a + 400), nullptr);
}

}  // namespace
