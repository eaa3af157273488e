/*
 * Moves a cursor over a slot pool by its occupancy bits and builds the matching end cursor. A
 * start helper seeks the first set bit; NextSetBit then consumes a private copy of one 64-bit word
 * at a time, so a bit set later in that word goes unseen. Filtered walks use Init and Advance,
 * which both let SkipFiltered pass over rejected records, while unfiltered ones pair
 * InitUnfiltered with NextSetBit. The walk is over when index equals endIndex.
 */
#include "world/entity_pool.h"

#include <bit>

#include "engine/core/assert.h"

namespace {

// The word must not be zero: countr_zero would give 64, the first index of the next word. Word 2
// with lowest set bit 5 gives 133.
uint32_t LowestIndex(uint32_t wordIndex, uint64_t word) {
    return wordIndex * 64 + static_cast<uint32_t>(std::countr_zero(word));
}

// Places the cursor on the first set bit at or after word `from` (whose bits are `word`).
void SeekFrom(EntityPoolIterator* it, uint32_t from, uint64_t word) {
    for (uint32_t w = from; w < it->wordCount; ++w) {
        const uint64_t bits = w == from ? word : it->bitset->words[w];
        if (bits != 0) {
            it->wordIndex = w;
            it->word = bits;
            it->index = LowestIndex(w, bits);
            return;
        }
    }
    it->wordIndex = it->wordCount;
    it->word = 0;
    it->index = it->endIndex;
}

void Position(EntityPoolIterator* it, const OccupancyBitset* bitset, const SlotPool* pool) {
    it->bitset = bitset;
    it->wordCount = bitset->wordCount;
    it->endIndex = bitset->bitCount;
    it->pool = pool;
    it->lock = nullptr;
    it->filter = 0;
    // SeekFrom reads the fields set above, so it comes last; a bitset without words must not have
    // words[0] read.
    SeekFrom(it, 0, it->wordCount != 0 ? bitset->words[0] : 0);
}

EntityPoolRecord* RecordAtIndex(const EntityPoolIterator* it) {
    return static_cast<EntityPoolRecord*>(SlotPool::RecordAt(it->pool, it->index));
}

}  // namespace

EntityPoolIterator* EntityPoolIterator::Init(EntityPoolIterator* iterator, const SlotPool* pool,
                                             SharedMutex* lock, uint32_t filter, std::source_location loc) {
    InitUnfiltered(iterator, pool);
    // Positioning resets lock and filter, so they are stored after it, and before the skip, which
    // reads the filter.
    iterator->lock = lock;
    iterator->filter = filter;
    SkipFiltered(iterator, loc);
    return iterator;
}

EntityPoolIterator* EntityPoolIterator::InitUnfiltered(EntityPoolIterator* iterator, const SlotPool* pool) {
    Position(iterator, &pool->occupancy, pool);
    return iterator;
}

EntityPoolIterator* EntityPoolIterator::InitAt(const OccupancyBitset* bitset, EntityPoolIterator* out,
                                               uint32_t bit) {
    Position(out, bitset, nullptr);
    if (bit == 0) return out;
    if (bit >= bitset->bitCount) {
        out->wordIndex = out->wordCount;
        out->word = 0;
        out->index = out->endIndex;
        return out;
    }
    const uint32_t w = bit / 64;
    // Clears the bits below the requested one: for bit 70, word 1 loses its low 6 bits and the
    // search starts at 70.
    const uint64_t word = bitset->words[w] & (~uint64_t{0} << (bit % 64));
    SeekFrom(out, w, word);
    return out;
}

uint32_t EntityPoolIterator::NextSetBit(EntityPoolIterator* it) {
    // Drops the lowest set bit, the current one. At the end word is 0, so another call lands on
    // the end again.
    uint64_t w = it->word & (it->word - 1);
    while (w == 0) {
        ++it->wordIndex;
        if (it->wordIndex >= it->wordCount) {
            it->word = 0;
            it->index = it->endIndex;
            return it->index;
        }
        // For the last word the mask below keeps endIndex modulo 64 bits: 70 gives a shift of 58
        // and 6 bits, 128 a shift of 0 and the whole word.
        w = it->bitset->words[it->wordIndex];
        // Bits at or past the bit count of the last word are not records.
        if (it->wordIndex + 1 == it->wordCount) w &= ~uint64_t{0} >> ((0u - it->endIndex) & 63);
    }
    it->word = w;
    it->index = LowestIndex(it->wordIndex, w);
    return it->index;
}

// Filter 0 rejects every record, so Advance on an unfiltered cursor would run straight to the end.
bool EntityPoolIterator::Passes(const EntityPoolRecord* record, uint32_t filter) {
    if (record->pending != 0 && (filter & EntityFilter::IncludePending) == 0) return false;
    const WorldEntity* entity = record->handle.Resolve();
    if (entity == nullptr) return false;
    if (!entity->IsDistanceManaged()) return (filter & EntityFilter::Unmanaged) != 0;
    if (!entity->IsDormant()) return (filter & EntityFilter::Awake) != 0;
    return (filter & EntityFilter::DormantOnly) != 0;
}

void EntityPoolIterator::SkipFiltered(EntityPoolIterator* it, std::source_location loc) {
    while (it->index != it->endIndex) {
        // The bitset is read afresh here, unlike the cached word, so a slot freed during the walk
        // fails this check before its record is read.
        Check(it->bitset->Test(it->index), "occupancy bit of the current record",
              "walk reached a free record", loc);
        if (Passes(RecordAtIndex(it), it->filter)) return;
        NextSetBit(it);
    }
}

EntityPoolRecord* EntityPoolIterator::Record(const EntityPoolIterator* it, std::source_location loc) {
    Check(it->index != it->endIndex && it->bitset->Test(it->index), "occupancy bit of the current record",
          "dereference of a free record or the end", loc);
    return RecordAtIndex(it);
}

EntityHandle* EntityPoolIterator::Deref(const EntityPoolIterator* it, std::source_location loc) {
    return &Record(it, loc)->handle;
}

void EntityPoolIterator::Advance(EntityPoolIterator* it, std::source_location loc) {
    NextSetBit(it);
    SkipFiltered(it, loc);
}

EntityPoolIterator EntityPool::End(const SlotPool* pool, SharedMutex* lock, uint32_t filter) {
    EntityPoolIterator end;
    EndUnfiltered(pool, &end);
    end.lock = lock;
    end.filter = filter;
    return end;
}

EntityPoolIterator* EntityPool::EndUnfiltered(const SlotPool* pool, EntityPoolIterator* out) {
    out->bitset = &pool->occupancy;
    out->word = 0;
    out->wordCount = pool->occupancy.wordCount;
    out->wordIndex = pool->occupancy.wordCount;
    out->endIndex = pool->occupancy.bitCount;
    out->index = pool->occupancy.bitCount;
    out->pool = pool;
    out->lock = nullptr;
    out->filter = 0;
    return out;
}
