#include "engine/memory/owned_ranges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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
    AddOwnedRange(a, 1024, FakeOwner(0));       // the whole arena
    AddOwnedRange(a + 100, 200, FakeOwner(1));  // nested
    AddOwnedRange(a + 250, 300, FakeOwner(2));  // overlaps the nested one's end
    AddOwnedRange(a + 100, 200, FakeOwner(3));  // as large as the nested one, newer

    struct Case {
        int offset;
        int owner;
    };
    const Case cases[] = {{0, 0},   {99, 0},  {100, 3}, {249, 3}, {250, 3},
                          {299, 3}, {300, 2}, {549, 2}, {550, 0}, {1023, 0}};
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

namespace {

// Random adds and removals over an arena, most of them nested as heaps over blocks of
// other heaps are, checked address by address against the plain rule: the smallest range
// holding an address owns it, the newest of equal ones.
TEST(OwnedRangesTest, RandomAddsAndRemovalsKeepTheOwnerOfEveryAddress) {
    constexpr int kUnits = 96;
    constexpr int kUnit = 16;
    constexpr int kOwners = 4;
    alignas(64) static char arena[kUnits * kUnit];
    struct Model {
        int begin, end, owner;
        uint64_t order;
    };
    std::vector<Model> model;
    uint64_t order = 0;
    uint64_t seed = 0x2545f4914f6cdd1d;
    const auto next = [&seed](int bound) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return static_cast<int>(seed % static_cast<uint64_t>(bound));
    };
    const auto expected = [&model](int unit) -> int {
        const Model* best = nullptr;
        for (const Model& m : model) {
            if (unit < m.begin || unit >= m.end) continue;
            const int size = m.end - m.begin;
            if (best == nullptr || size < best->end - best->begin ||
                (size == best->end - best->begin && m.order > best->order))
                best = &m;
        }
        return best != nullptr ? best->owner : -1;
    };
    for (int step = 0; step < 1500; ++step) {
        if (next(3) == 0 && !model.empty()) {
            const int owner = next(kOwners);
            RemoveOwnedRanges(FakeOwner(owner));
            std::erase_if(model, [owner](const Model& m) { return m.owner == owner; });
        } else {
            int begin = next(kUnits - 1);
            int end = begin + 1 + next(kUnits - begin);
            if (!model.empty() && next(2) == 0) {  // inside a range already there
                const Model& outer = model[static_cast<size_t>(next(static_cast<int>(model.size())))];
                begin = outer.begin + next(outer.end - outer.begin);
                end = begin + 1 + next(outer.end - begin);
            }
            const int owner = next(kOwners);
            AddOwnedRange(arena + begin * kUnit, static_cast<size_t>((end - begin) * kUnit),
                          FakeOwner(owner));
            model.push_back({begin, end, owner, order++});
        }
        for (int unit = 0; unit < kUnits; ++unit) {
            const int want = expected(unit);
            ASSERT_EQ(FindRangeOwner(arena + unit * kUnit + next(kUnit)),
                      want < 0 ? nullptr : FakeOwner(want))
                << "step " << step << " unit " << unit;
        }
    }
    for (int owner = 0; owner < kOwners; ++owner) RemoveOwnedRanges(FakeOwner(owner));
    EXPECT_EQ(FindRangeOwner(arena), nullptr);
}

}  // namespace
