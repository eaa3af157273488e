#include "engine/memory/owned_ranges.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/page_manager.h"

namespace {

struct OwnedRange {
    uintptr_t begin;
    uintptr_t end;
    Allocator* owner;
    const PageManager* pages;
    uint64_t order;  // later entries win among equal ranges
};

// The ranges flattened into sorted, disjoint segments, each with the owner that wins there.
// Readers copy them under a sequence count instead of a lock: a reader that saw the count
// change while it searched searches again.
struct Segment {
    std::atomic<uintptr_t> begin;
    std::atomic<uintptr_t> end;
    std::atomic<Allocator*> owner;
    std::atomic<const PageManager*> pages;
};

constexpr uint32_t kMaxSegments = 8192;

struct Flat {
    uintptr_t begin, end;
    Allocator* owner;
    const PageManager* pages;
};

struct RangeTable {
    std::mutex writer;
    std::vector<OwnedRange> ranges;
    // The writer's working space, kept so that a publish allocates nothing once warm.
    std::vector<uintptr_t> points;
    std::vector<size_t> byBegin;
    std::vector<size_t> byEnd;
    std::vector<size_t> holding;
    std::vector<Flat> flat;
    uint64_t nextOrder = 0;
    std::atomic<uint64_t> sequence{0};
    std::atomic<uint32_t> segmentCount{0};
    Segment segments[kMaxSegments];
};

// Never destroyed: heaps that are globals leave the table in their own destructors.
RangeTable& Table() {
    static RangeTable* table = new RangeTable;
    return *table;
}

// Called with the writer lock held. Every add and remove publishes, and short-lived heaps
// add and remove often, so the sweep is O(R log R) and reuses its working space.
void Publish(RangeTable& table) {
    const std::vector<OwnedRange>& ranges = table.ranges;
    std::vector<uintptr_t>& points = table.points;
    points.clear();
    for (const OwnedRange& range : ranges) {
        points.push_back(range.begin);
        points.push_back(range.end);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());

    // One sweep over the points, keeping the ranges that hold the segment from a point to
    // the next; ranges nest only a few deep, so the winner is found by looking at each.
    std::vector<size_t>& byBegin = table.byBegin;
    std::vector<size_t>& byEnd = table.byEnd;
    byBegin.resize(ranges.size());
    byEnd.resize(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) byBegin[i] = byEnd[i] = i;
    std::sort(byBegin.begin(), byBegin.end(), [&](size_t a, size_t b) { return ranges[a].begin < ranges[b].begin; });
    std::sort(byEnd.begin(), byEnd.end(), [&](size_t a, size_t b) { return ranges[a].end < ranges[b].end; });
    // The smallest wins, the newest of equal sizes.
    const auto wins = [&](size_t a, size_t b) {
        const uintptr_t sizeA = ranges[a].end - ranges[a].begin;
        const uintptr_t sizeB = ranges[b].end - ranges[b].begin;
        if (sizeA != sizeB) return sizeA < sizeB;
        return ranges[a].order > ranges[b].order;
    };
    std::vector<size_t>& holding = table.holding;
    holding.clear();
    std::vector<Flat>& flat = table.flat;
    flat.clear();
    size_t nextBegin = 0;
    size_t nextEnd = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        for (; nextEnd < byEnd.size() && ranges[byEnd[nextEnd]].end <= points[i]; ++nextEnd) {
            const auto at = std::find(holding.begin(), holding.end(), byEnd[nextEnd]);
            if (at == holding.end()) continue;
            *at = holding.back();
            holding.pop_back();
        }
        for (; nextBegin < byBegin.size() && ranges[byBegin[nextBegin]].begin <= points[i]; ++nextBegin) {
            if (ranges[byBegin[nextBegin]].end > points[i]) holding.push_back(byBegin[nextBegin]);
        }
        if (holding.empty()) continue;
        size_t best = holding[0];
        for (size_t k = 1; k < holding.size(); ++k) {
            if (wins(holding[k], best)) best = holding[k];
        }
        const OwnedRange* winner = &ranges[best];
        if (!flat.empty() && flat.back().end == points[i] && flat.back().owner == winner->owner &&
            flat.back().pages == winner->pages) {
            flat.back().end = points[i + 1];
            continue;
        }
        flat.push_back({points[i], points[i + 1], winner->owner, winner->pages});
    }
    if (!::Check(flat.size() <= kMaxSegments, "owned segments fit", "too many heap ranges to look up")) {
        flat.resize(kMaxSegments);
    }

    // The odd count is seen before any segment changes (each store releases what came before
    // it); a reader whose acquiring loads saw a new segment then sees the count moved.
    const uint64_t sequence = table.sequence.load(std::memory_order_relaxed);
    table.sequence.store(sequence + 1, std::memory_order_relaxed);
    for (size_t i = 0; i < flat.size(); ++i) {
        Segment& segment = table.segments[i];
        segment.begin.store(flat[i].begin, std::memory_order_release);
        segment.end.store(flat[i].end, std::memory_order_release);
        segment.owner.store(flat[i].owner, std::memory_order_release);
        segment.pages.store(flat[i].pages, std::memory_order_release);
    }
    table.segmentCount.store(static_cast<uint32_t>(flat.size()), std::memory_order_release);
    table.sequence.store(sequence + 2, std::memory_order_release);
}

void Add(uintptr_t begin, size_t size, Allocator* owner, const PageManager* pages) {
    if (begin == 0 || size == 0) return;
    RangeTable& table = Table();
    std::lock_guard<std::mutex> hold(table.writer);
    table.ranges.push_back({begin, begin + size, owner, pages, table.nextOrder++});
    Publish(table);
}

template <typename Match>
void Remove(Match match) {
    RangeTable& table = Table();
    std::lock_guard<std::mutex> hold(table.writer);
    const auto kept = std::remove_if(table.ranges.begin(), table.ranges.end(), match);
    if (kept == table.ranges.end()) return;
    table.ranges.erase(kept, table.ranges.end());
    Publish(table);
}

}  // namespace

void AddOwnedRange(const void* base, size_t size, Allocator* owner) {
    Add(reinterpret_cast<uintptr_t>(base), size, owner, nullptr);
}

void AddPageRange(const void* base, size_t size, const PageManager* pages) {
    Add(reinterpret_cast<uintptr_t>(base), size, nullptr, pages);
}

void RemoveOwnedRanges(const Allocator* owner) {
    Remove([owner](const OwnedRange& range) { return range.pages == nullptr && range.owner == owner; });
}

void RemovePageRange(const PageManager* pages) {
    Remove([pages](const OwnedRange& range) { return range.pages == pages; });
}

Allocator* FindRangeOwner(const void* block) {
    const auto address = reinterpret_cast<uintptr_t>(block);
    const RangeTable& table = Table();
    for (;;) {
        const uint64_t before = table.sequence.load(std::memory_order_acquire);
        if (before & 1) continue;  // a writer is publishing
        uint32_t low = 0;
        uint32_t high = std::min(table.segmentCount.load(std::memory_order_acquire), kMaxSegments);
        Allocator* owner = nullptr;
        const PageManager* pages = nullptr;
        bool found = false;
        while (low < high) {
            const uint32_t middle = low + (high - low) / 2;
            const Segment& segment = table.segments[middle];
            if (address < segment.begin.load(std::memory_order_acquire)) {
                high = middle;
            } else if (address >= segment.end.load(std::memory_order_acquire)) {
                low = middle + 1;
            } else {
                owner = segment.owner.load(std::memory_order_acquire);
                pages = segment.pages.load(std::memory_order_acquire);
                found = true;
                break;
            }
        }
        if (table.sequence.load(std::memory_order_relaxed) != before) continue;
        if (!found) return nullptr;
        return pages ? pages->UnitOwner(block) : owner;
    }
}
