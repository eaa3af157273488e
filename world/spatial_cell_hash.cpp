/*
 * Keeps entity handles in a fixed array of slots under integer cell coordinates, and answers
 * proximity queries by walking the cells of a box. Init must succeed and the cell size be set
 * before positions are turned into coordinates; Insert then fills the slots, and Clear empties
 * them for another round. Insert keeps the residents of a probe run ordered by how far they sit
 * from home, and Find relies on that order to stop early. QueryNear builds a box for GatherNear,
 * which lists the occupied cells, sorts them by distance in whole cells and lets CollectValues
 * copy out their handles through Begin and Next.
 */
#include "world/spatial_cell_hash.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/core/assert.h"
#include "engine/memory/zone_scope.h"
#include "world/tracker/sort.h"

namespace {

constexpr uint32_t kBitsPerWord = 64;

// Floor rather than truncation keeps cells the same width around zero: -0.5 goes to cell -1 and
// 0.5 to cell 0.
int32_t CellCoordinate(float position, float reciprocal) {
    const float c = std::floor(position * reciprocal);
    // Written as a negated range test so that NaN, which fails both comparisons, also ends up
    // here; converting such a value to an integer would be undefined.
    if (!(c >= -2147483648.0f && c < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(c);
}

bool IsEmpty(const SpatialCell& cell) {
    return cell.key == SpatialCell::kEmpty;
}

// Different coordinates can share a key, so the key is only a quick first test and the coordinates
// decide.
bool Holds(const SpatialCell& cell, const CellCoords& coords, int32_t key) {
    return cell.key == key && cell.x == coords.x && cell.y == coords.y && cell.z == coords.z;
}

void SetBit(OccupancyBitset* bits, uint32_t bit) {
    bits->words[bit / kBitsPerWord] |= uint64_t{1} << (bit % 64);
}

CellCursor MakeCursor(const SpatialCellHash* hash, uint32_t cell) {
    CellCursor cursor{};
    cursor.cells = hash->cells;
    cursor.bitset = &hash->occupancy;
    cursor.capacity = hash->capacity;
    cursor.index = static_cast<int32_t>(cell);
    EntityPoolIterator::InitAt(&hash->occupancy, &cursor.position, cell);
    return cursor;
}

// Ties the zone to a C++ scope, so every return path of the holder ends it. Copying is disabled
// because a copy would end the same scope a second time.
struct ZoneHold {
    ZoneScope scope{};
    ZoneHold() {
        static ZoneRecord zone{"spatial hash", 0, 0};
        ZoneScope::Begin(&scope, 0, &zone);
    }
    ~ZoneHold() { ZoneScope::End(&scope); }
    ZoneHold(const ZoneHold&) = delete;
    ZoneHold& operator=(const ZoneHold&) = delete;
};

}  // namespace

// Zeroes the whole hash, cell size included, so the cell size has to be set afterwards.
bool SpatialCellHash::Init(SpatialCellHash* hash, uint32_t capacity, const CellHashAllocSpec* spec) {
    std::memset(hash, 0, sizeof *hash);
    hash->mode = 2;
    hash->allocation = *spec;
    // Rounds up to whole words: a capacity of 100 needs (100 + 63) / 64 = 2 words, giving a
    // rounded bit count of 128.
    const uint32_t words = (capacity + kBitsPerWord - 1) / kBitsPerWord;
    auto* cells =
        static_cast<SpatialCell*>(MemAllocTaggedAligned(sizeof(SpatialCell) * capacity, &spec->tag, 32));
    auto* bits = static_cast<uint64_t*>(MemAllocTaggedAligned(sizeof(uint64_t) * words, &spec->tag, 16));
    // Either allocation may have failed alone, so whichever succeeded is given back. Cells and
    // capacity are still zero here, which makes a later Destroy free nothing.
    if (capacity == 0 || cells == nullptr || bits == nullptr) {
        if (cells != nullptr) MemFreeTagged(cells, sizeof(SpatialCell) * capacity, &spec->tag, 32);
        if (bits != nullptr) MemFreeTagged(bits, sizeof(uint64_t) * words, &spec->tag, 16);
        return false;
    }
    hash->cells = cells;
    hash->occupancy = {bits, capacity, words};
    hash->roundedBitCount = words * kBitsPerWord;
    hash->capacity = capacity;
    for (uint32_t i = 0; i < capacity; ++i) hash->cells[i] = {SpatialCell::kEmpty, 0, 0, 0, {}};
    // The loop above filled only the cells; the bitset words get their zeros here.
    Clear(hash);
    return true;
}

bool SpatialCellHash::InitWithTag(SpatialCellHash* hash, uint32_t capacity, const HeapTag* tag,
                                  uint32_t flags) {
    const CellHashAllocSpec spec{*tag, flags};
    return Init(hash, capacity, &spec);
}

// The sizes, alignments and tag must match those Init allocated with. Init publishes both arrays
// together, so testing the cells covers the bitset too, and a second Destroy frees nothing.
void SpatialCellHash::Destroy(SpatialCellHash* hash) {
    if (hash->cells != nullptr) {
        MemFreeTagged(hash->cells, sizeof(SpatialCell) * hash->capacity, &hash->allocation.tag, 32);
        MemFreeTagged(hash->occupancy.words, sizeof(uint64_t) * hash->occupancy.wordCount,
                      &hash->allocation.tag, 16);
    }
    const float cellSize = hash->cellSize;
    std::memset(hash, 0, sizeof *hash);
    hash->mode = 2;
    hash->cellSize = cellSize;
}

// Only the keys are reset; old coordinates and values stay behind, unread because an empty key
// ends every probe.
void SpatialCellHash::Clear(SpatialCellHash* hash) {
    for (uint32_t i = 0; i < hash->capacity; ++i) hash->cells[i].key = SpatialCell::kEmpty;
    for (uint32_t i = 0; i < hash->occupancy.wordCount; ++i) hash->occupancy.words[i] = 0;
    hash->count = 0;
}

CellCoords SpatialCellHash::CoordsOf(const SpatialCellHash* hash, const Vec4& position) {
    // An exact reciprocal: an approximate one puts points lying exactly on a boundary
    // into the cell below.
    const float reciprocal = 1.0f / hash->cellSize;
    return {CellCoordinate(position.x, reciprocal), CellCoordinate(position.y, reciprocal),
            CellCoordinate(position.z, reciprocal)};
}

int32_t SpatialCellHash::KeyOf(const CellCoords& c) {
    // Unsigned so that the 32-bit wrap-around is defined.
    const uint32_t h = static_cast<uint32_t>(c.x) * 211u + static_cast<uint32_t>(c.y) * 229u +
                       static_cast<uint32_t>(c.z) * 263u;
    // Dropping the top bit keeps keys non-negative, so none can equal kEmpty (-2). Coordinates (1,
    // 2, 3) give 211 + 458 + 789 = 1458.
    return static_cast<int32_t>(h & 0x7fffffffu);
}

// Divides by the capacity, which must not be 0; Begin, Insert and GatherBoxCells each return
// before reaching this for a hash without cells.
uint32_t SpatialCellHash::HomeCell(const SpatialCellHash* hash, int32_t key) {
    return static_cast<uint32_t>(key) % hash->capacity;
}

uint32_t SpatialCellHash::ProbeDistance(const SpatialCellHash* hash, int32_t key, uint32_t cell) {
    // The capacity is added first so the unsigned difference cannot drop below zero: with capacity
    // 100, home 98 and cell 1, the distance is (1 + 100 - 98) % 100 = 3.
    return (cell + hash->capacity - HomeCell(hash, key)) % hash->capacity;
}

// When Next resumes past the home cell, i counts from there and is smaller than the true probe
// distance. The early stop then comes later at worst, and no match is skipped.
uint32_t SpatialCellHash::Find(const SpatialCellHash* hash, const CellCoords& coords, int32_t key,
                               uint32_t start) {
    uint32_t c = start;
    // Bounded by the capacity so that a lookup ends even in a hash without an empty cell.
    for (uint32_t i = 0; i < hash->capacity; ++i) {
        const SpatialCell& cell = hash->cells[c];
        if (IsEmpty(cell)) return hash->capacity;
        if (Holds(cell, coords, key)) return c;
        // A resident closer to its home than we are to ours: the coordinates cannot follow.
        if (ProbeDistance(hash, cell.key, c) < i) return hash->capacity;
        c = c + 1 == hash->capacity ? 0 : c + 1;
    }
    return hash->capacity;
}

// Duplicates are kept: each call takes a new slot, even for equal coordinates and value. Later
// inserts may move residents, so returned positions and cursors hold only until the next Insert.
uint32_t SpatialCellHash::Insert(SpatialCellHash* hash, uint32_t* outPosition, const CellCoords& coords,
                                 const EntityHandle& value) {
    // One cell always stays empty: lookups and value walks end at it.
    if (hash->count + 1 >= hash->capacity) return *outPosition = hash->capacity;
    const int32_t key = KeyOf(coords);
    SpatialCell carried{key, coords.x, coords.y, coords.z, value};
    uint32_t distance = 0;
    uint32_t c = HomeCell(hash, key);
    uint32_t rest = hash->capacity;
    while (!IsEmpty(hash->cells[c])) {
        const uint32_t residentDistance = ProbeDistance(hash, hash->cells[c].key, c);
        // The entry farther from home takes the slot and the resident travels on. Say homes 3 and
        // 4 sit in cells 3 and 4 and another entry with home 3 arrives: it passes cell 3 on a tie,
        // takes cell 4 at distance 1 against 0, and the displaced entry lands in cell 5. The
        // reported position is 4, the first swap, where the new value stayed.
        if (residentDistance < distance) {
            std::swap(carried, hash->cells[c]);
            if (rest == hash->capacity) rest = c;
            distance = residentDistance;
        }
        c = c + 1 == hash->capacity ? 0 : c + 1;
        ++distance;
    }
    hash->cells[c] = carried;
    // Swaps happen only in occupied cells, whose bits are already set, so the final cell is the
    // only one to mark.
    SetBit(&hash->occupancy, c);
    ++hash->count;
    if (rest == hash->capacity) rest = c;
    return *outPosition = rest;
}

CellCursor SpatialCellHash::Begin(const SpatialCellHash* hash, const CellCoords& coords) {
    if (hash->capacity == 0) return End(hash);
    const int32_t key = KeyOf(coords);
    return MakeCursor(hash, Find(hash, coords, key, HomeCell(hash, key)));
}

// The cursor must stand on a found cell, not at the end, because the search resumes in the slot
// after it and wraps to 0 past the last.
CellCursor SpatialCellHash::Next(const SpatialCellHash* hash, const CellCoords& coords,
                                 const CellCursor& cursor) {
    const uint32_t after = static_cast<uint32_t>(cursor.index) + 1;
    return MakeCursor(hash, Find(hash, coords, KeyOf(coords), after == hash->capacity ? 0 : after));
}

CellCursor SpatialCellHash::End(const SpatialCellHash* hash) {
    return MakeCursor(hash, hash->capacity);
}

namespace {

// The body of CellsInBox; `roomMissing` tells a failed temporary allocation apart from a
// box without occupied cells.
uint32_t GatherBoxCells(const SpatialCellHash* hash, const CellBox& box, CellCoords** out, uint32_t maximum,
                        bool* roomMissing) {
    *out = nullptr;
    *roomMissing = false;
    const CellCoords lo = SpatialCellHash::CoordsOf(hash, box.min);
    const CellCoords hi = SpatialCellHash::CoordsOf(hash, box.max);
    const int64_t nx = int64_t{hi.x} - lo.x + 1;
    const int64_t ny = int64_t{hi.y} - lo.y + 1;
    const int64_t nz = int64_t{hi.z} - lo.z + 1;
    // Spans are taken in 64 bits because a full 32-bit range counts 2^32 cells. An inverted box
    // gives a span of zero or less and yields nothing.
    if (hash->count == 0 || maximum == 0 || nx <= 0 || ny <= 0 || nz <= 0) return 0;
    // In floating point: the product of three 32-bit spans does not fit 64 bits.
    const double cellCount = static_cast<double>(nx) * static_cast<double>(ny) * static_cast<double>(nz);
    const uint32_t n = cellCount < maximum ? static_cast<uint32_t>(cellCount) : maximum;
    auto* cells = static_cast<CellCoords*>(TempAlloc(sizeof(CellCoords) * n));
    if (cells == nullptr) {
        *roomMissing = true;
        return 0;
    }
    *out = cells;
    uint32_t appended = 0;
    // The counters are 64-bit so that a box reaching the largest 32-bit coordinate still ends; a
    // 32-bit counter would overflow on its last increment.
    for (int64_t x = lo.x; x <= hi.x; ++x) {
        for (int64_t y = lo.y; y <= hi.y; ++y) {
            for (int64_t z = lo.z; z <= hi.z; ++z) {
                const CellCoords c{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z)};
                const int32_t key = SpatialCellHash::KeyOf(c);
                if (SpatialCellHash::Find(hash, c, key, SpatialCellHash::HomeCell(hash, key)) ==
                    hash->capacity)
                    continue;
                cells[appended++] = c;
                // When the maximum is the smaller bound, the cut falls in scan order, not by
                // distance.
                if (appended == n) return appended;
            }
        }
    }
    return appended;
}

}  // namespace

uint32_t SpatialCellHash::CellsInBox(const SpatialCellHash* hash, const CellBox& box, CellCoords** out,
                                     uint32_t maximum) {
    bool roomMissing = false;
    // The flag is dropped here, so a failed allocation also returns 0, with a null array.
    return GatherBoxCells(hash, box, out, maximum, &roomMissing);
}

uint32_t SpatialCellHash::GatherNear(const SpatialCellHash* hash, const CellBox& box, const Vec4& point,
                                     EntityHandle* out, uint32_t maximum, CellValueFilter filter,
                                     void* context) {
    const ZoneHold zone;
    CellCoords* cells = nullptr;
    bool roomMissing = false;
    const uint32_t cellCount = GatherBoxCells(hash, box, &cells, kMaxGatherCells, &roomMissing);
    // Without room the box was never searched: "nothing near" would be a false answer.
    Check(!roomMissing, "!roomMissing", "no temporary room for the gathered cells");
    if (cellCount == 0) return 0;
    auto* order = static_cast<uint64_t*>(TempAlloc(sizeof(uint64_t) * cellCount));
    Check(order != nullptr, "order != nullptr", "no temporary room for the cell order");
    const CellCoords p = CoordsOf(hash, point);
    for (uint32_t i = 0; i < cellCount; ++i) {
        // Wrapping 32-bit arithmetic: a square is the same whichever way a difference wraps.
        const uint32_t dx = static_cast<uint32_t>(cells[i].x) - static_cast<uint32_t>(p.x);
        const uint32_t dy = static_cast<uint32_t>(cells[i].y) - static_cast<uint32_t>(p.y);
        const uint32_t dz = static_cast<uint32_t>(cells[i].z) - static_cast<uint32_t>(p.z);
        const uint32_t distance = dx * dx + dy * dy + dz * dz;
        // Packs the distance above the index so sorting moves both together: index 5 at distance 2
        // becomes 0x0000000200000005. CompareUnsignedKey reads the second four bytes, the distance
        // on a little-endian machine, so cells at equal distance come in no fixed order.
        order[i] = uint64_t{i} | uint64_t{distance} << 32;
    }
    if (cellCount > 1) SortValues(order, cellCount, CompareUnsignedKey);
    auto* sorted = static_cast<CellCoords*>(TempAlloc(sizeof(CellCoords) * cellCount));
    Check(sorted != nullptr, "sorted != nullptr", "no temporary room for the sorted cells");
    // The low half of each entry leads back to the cell it was made from.
    for (uint32_t i = 0; i < cellCount; ++i) sorted[i] = cells[order[i] & 0xffffffffu];
    return CollectValues(hash, sorted, cellCount, out, maximum, filter, context);
}

uint32_t SpatialCellHash::CollectValues(const SpatialCellHash* hash, const CellCoords* cells,
                                        uint32_t cellCount, EntityHandle* out, uint32_t maximum,
                                        CellValueFilter filter, void* context) {
    uint32_t written = 0;
    for (uint32_t i = 0; i < cellCount; ++i) {
        for (CellCursor c = Begin(hash, cells[i]); c.position.index != hash->capacity;
             c = Next(hash, cells[i], c)) {
            // Tested before the filter, so the filter is not called once the output is full.
            // Rejected values do not count towards the maximum.
            if (written == maximum) return written;
            const EntityHandle* value = &hash->cells[c.index].value;
            if (filter != nullptr && filter(context, value)) continue;
            out[written++] = *value;
        }
    }
    return written;
}

uint32_t SpatialCellHash::QueryNear(const SpatialCellHash* hash, const Vec4& point, EntityHandle* out,
                                    uint32_t maximum) {
    if (hash == nullptr || out == nullptr || maximum == 0) return 0;
    const float s = hash->cellSize;
    // One cell size each way reaches the neighbours on every axis: with size 4 and x = 5, the box
    // runs from 1 to 9 and covers cells 0 to 2 around cell 1. Handles can therefore lie farther
    // away than one cell size, as no exact distance is tested.
    const CellBox box{point - Vec4{s, s, s, 0.0f}, point + Vec4{s, s, s, 0.0f}};
    return GatherNear(hash, box, point, out, maximum, nullptr, nullptr);
}
