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
    // The segments as last published: every writer leaves it equal to what readers search,
    // so a change can start from it.
    std::vector<Flat> flat;
    uint64_t nextOrder = 0;
    std::atomic<uint64_t> sequence{0};
    std::atomic<uint32_t> segmentCount{0};
    Segment segments[kMaxSegments];
};

// Where ranges overlap, the smallest owns, the newest of equal sizes.
bool Wins(const OwnedRange& a, const OwnedRange& b) {
    const uintptr_t sizeA = a.end - a.begin;
    const uintptr_t sizeB = b.end - b.begin;
    if (sizeA != sizeB) return sizeA < sizeB;
    return a.order > b.order;
}

// Never destroyed: heaps that are globals leave the table in their own destructors.
RangeTable& Table() {
    static RangeTable* table = new RangeTable;
    return *table;
}

bool SameOwner(const Flat& a, const Flat& b) {
    return a.owner == b.owner && a.pages == b.pages;
}

// Publishes `table.flat` as the segments readers search. Called with the writer lock held.
void Store(RangeTable& table) {
    std::vector<Flat>& flat = table.flat;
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

// Works the segments out again from every range. Called with the writer lock held; the
// sweep is O(R log R) and reuses its working space.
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
    std::sort(byBegin.begin(), byBegin.end(),
              [&](size_t a, size_t b) { return ranges[a].begin < ranges[b].begin; });
    std::sort(byEnd.begin(), byEnd.end(), [&](size_t a, size_t b) { return ranges[a].end < ranges[b].end; });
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
            if (Wins(ranges[holding[k]], ranges[best])) best = holding[k];
        }
        const Flat segment{points[i], points[i + 1], ranges[best].owner, ranges[best].pages};
        if (!flat.empty() && flat.back().end == segment.begin && SameOwner(flat.back(), segment)) {
            flat.back().end = segment.end;
            continue;
        }
        flat.push_back(segment);
    }
    Store(table);
}

// Joins segment i with its neighbours where they touch it and have its owner, as a full
// publish would have made them.
void MergeAround(std::vector<Flat>* flat, size_t i) {
    if (i + 1 < flat->size() && (*flat)[i].end == (*flat)[i + 1].begin &&
        SameOwner((*flat)[i], (*flat)[i + 1])) {
        (*flat)[i].end = (*flat)[i + 1].end;
        flat->erase(flat->begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    if (i > 0 && (*flat)[i - 1].end == (*flat)[i].begin && SameOwner((*flat)[i - 1], (*flat)[i])) {
        (*flat)[i - 1].end = (*flat)[i].end;
        flat->erase(flat->begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Heaps come and go most often over a block of another heap, or over memory no range holds.
// A new range that no range it overlaps is smaller than wins everywhere it reaches, so it is
// written over the segments there and nothing is worked out again. False otherwise.
bool AddWithin(RangeTable& table, const OwnedRange& range) {
    for (size_t i = 0; i + 1 < table.ranges.size(); ++i) {
        const OwnedRange& other = table.ranges[i];
        if (other.end <= range.begin || other.begin >= range.end) continue;
        if (other.end - other.begin < range.end - range.begin) return false;
    }
    std::vector<Flat>& flat = table.flat;
    const size_t count = flat.size();
    // Segments before the range, what sticks out of it on the left, the range, what sticks
    // out on the right, the segments after.
    size_t first = 0;
    while (first < count && flat[first].end <= range.begin) ++first;
    size_t last = first;
    while (last < count && flat[last].begin < range.end) ++last;
    Flat pieces[3];
    size_t made = 0;
    size_t at = first;
    if (first < last && flat[first].begin < range.begin) {
        pieces[made++] = {flat[first].begin, range.begin, flat[first].owner, flat[first].pages};
        ++at;
    }
    pieces[made++] = {range.begin, range.end, range.owner, range.pages};
    if (first < last && flat[last - 1].end > range.end)
        pieces[made++] = {range.end, flat[last - 1].end, flat[last - 1].owner, flat[last - 1].pages};
    flat.erase(flat.begin() + static_cast<std::ptrdiff_t>(first),
               flat.begin() + static_cast<std::ptrdiff_t>(last));
    flat.insert(flat.begin() + static_cast<std::ptrdiff_t>(first), pieces, pieces + made);
    MergeAround(&flat, at);
    if (flat.size() > kMaxSegments) return false;
    Store(table);
    return true;
}

// The other side of AddWithin: a removed range that every remaining range overlapping it
// holds whole, and that still owns its whole extent as one segment, hands that segment to
// the winner of those ranges (or to nobody). False when the table must be worked out again.
bool RemoveWithin(RangeTable& table, const OwnedRange& removed) {
    const OwnedRange* beneath = nullptr;
    for (const OwnedRange& range : table.ranges) {
        if (range.end <= removed.begin || range.begin >= removed.end) continue;
        if (range.begin > removed.begin || range.end < removed.end) return false;
        if (beneath == nullptr || Wins(range, *beneath)) beneath = &range;
    }
    std::vector<Flat>& flat = table.flat;
    const auto at =
        std::lower_bound(flat.begin(), flat.end(), removed.begin,
                         [](const Flat& segment, uintptr_t point) { return segment.begin < point; });
    if (at == flat.end() || at->begin != removed.begin || at->end != removed.end ||
        at->owner != removed.owner || at->pages != removed.pages) {
        return false;
    }
    const size_t i = static_cast<size_t>(at - flat.begin());
    if (beneath == nullptr) {
        flat.erase(at);
    } else {
        flat[i].owner = beneath->owner;
        flat[i].pages = beneath->pages;
        MergeAround(&flat, i);
    }
    Store(table);
    return true;
}

void Add(uintptr_t begin, size_t size, Allocator* owner, const PageManager* pages) {
    if (begin == 0 || size == 0) return;
    RangeTable& table = Table();
    std::lock_guard<std::mutex> hold(table.writer);
    table.ranges.push_back({begin, begin + size, owner, pages, table.nextOrder++});
    if (!AddWithin(table, table.ranges.back())) Publish(table);
}

template <typename Match>
void Remove(Match match) {
    RangeTable& table = Table();
    std::lock_guard<std::mutex> hold(table.writer);
    const auto first = std::find_if(table.ranges.begin(), table.ranges.end(), match);
    if (first == table.ranges.end()) return;
    const OwnedRange removed = *first;
    const bool single = std::find_if(first + 1, table.ranges.end(), match) == table.ranges.end();
    table.ranges.erase(std::remove_if(first, table.ranges.end(), match), table.ranges.end());
    if (!single || !RemoveWithin(table, removed)) Publish(table);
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
