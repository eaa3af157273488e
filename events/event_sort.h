#pragma once

// The event service's in-place sort: a quicksort that keeps its pending ranges on an explicit
// stack the caller supplies, so it never recurses. Ranges of at most seven entries are
// finished by insertion sort; a larger range is split around the median of its first,
// middle and last entries, the larger part pushed and the smaller one sorted next.

#include <cstdint>
#include <utility>

// A pending range, first and last index inclusive: 8 bytes per stack entry.
struct SortRange {
    int32_t first;
    int32_t last;
};

// Sorts `count` entries so that before(a, b) never holds for a later a and an earlier b.
// The stack has room for `count` ranges; equal entries keep no particular order.
template <typename T, typename Before>
void SortWithStack(T* items, int32_t count, Before before, SortRange* stack) {
    if (count < 2) return;
    int32_t depth = 0;
    int32_t l = 0;
    int32_t ir = count - 1;
    for (;;) {
        if (ir - l <= 6) {
            for (int32_t i = l + 1; i <= ir; ++i) {
                T value = std::move(items[i]);
                int32_t j = i - 1;
                for (; j >= l && before(value, items[j]); --j) items[j + 1] = std::move(items[j]);
                items[j + 1] = std::move(value);
            }
            if (depth == 0) return;
            --depth;
            l = stack[depth].first;
            ir = stack[depth].last;
            continue;
        }
        // Median of three: the middle entry goes to the second place, then first <= second <= last.
        std::swap(items[(l + ir) / 2], items[l + 1]);
        if (before(items[ir], items[l])) std::swap(items[l], items[ir]);
        if (before(items[ir], items[l + 1])) std::swap(items[l + 1], items[ir]);
        if (before(items[l + 1], items[l])) std::swap(items[l], items[l + 1]);
        // The last entry is not before the pivot and the first not after it, so neither
        // cursor leaves the range.
        int32_t i = l + 1;
        int32_t j = ir;
        T pivot = std::move(items[l + 1]);
        for (;;) {
            do ++i;
            while (before(items[i], pivot));
            do --j;
            while (before(pivot, items[j]));
            if (j < i) break;
            std::swap(items[i], items[j]);
        }
        items[l + 1] = std::move(items[j]);
        items[j] = std::move(pivot);
        if (ir - i + 1 >= j - l) {
            stack[depth++] = {i, ir};
            ir = j - 1;
        } else {
            stack[depth++] = {l, j - 1};
            l = i;
        }
    }
}
