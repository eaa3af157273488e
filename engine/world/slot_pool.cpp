/*
 * Serves equal-sized records from one aligned block, with a second allocation of 64-bit words
 * holding one occupancy bit per record. Construct comes first, then Init; Alloc and Free keep the
 * bits and inUse in step, and Destroy gives back both blocks and leaves the pool ready for another
 * Init. No lock is taken, so callers sharing a pool between threads must serialise their calls.
 */
#include "engine/world/slot_pool.h"

#include <bit>
#include <cstring>

#include "engine/core/assert.h"

namespace {

uint64_t RoundUp(uint64_t value, uint64_t alignment) {
    // Gives the next multiple of the alignment: 20 at 16 becomes 35 / 16 * 16 = 32, while 32 stays
    // 32.
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

void SlotPool::Construct(SlotPool* pool) {
    *pool = SlotPool{};
    // Init expects a null base, so a pool with unset members has to pass through here first.
    pool->alignment = 16;
}

bool SlotPool::Init(SlotPool* pool, uint64_t capacity, uint64_t recordSize, const HeapTag* tag,
                    uint64_t alignment, std::source_location loc) {
    Check(pool->base == nullptr, "pool->base == nullptr", "pool initialised twice", loc);
    Check(alignment != 0 && std::has_single_bit(alignment), "alignment is a power of two", "", loc);
    const HeapTag heapTag = tag != nullptr ? *tag : HeapTag{0, 0};
    // A record size of 0 counts as 1, which keeps the stride above zero for the divisions in
    // IndexOf and Free.
    const uint64_t stride = RoundUp(recordSize == 0 ? 1 : recordSize, alignment);
    // One word per 64 records, rounded up: 100 records need 163 / 64 = 2 words.
    const uint32_t wordCount = static_cast<uint32_t>((capacity + 63) / 64);
    auto* base = static_cast<uint8_t*>(MemAllocTaggedAligned(stride * capacity, &heapTag, alignment));
    auto* words = static_cast<uint64_t*>(MemAllocTaggedAligned(wordCount * sizeof(uint64_t), &heapTag, 8));
    // A null block is no failure when nothing was asked for. If just one allocation succeeded it
    // is given back, and the pool has not been written yet.
    if ((capacity != 0 && base == nullptr) || (wordCount != 0 && words == nullptr)) {
        if (base != nullptr) MemFreeTagged(base, stride * capacity, &heapTag, alignment);
        if (words != nullptr) MemFreeTagged(words, wordCount * sizeof(uint64_t), &heapTag, 8);
        return false;
    }
    if (words != nullptr) std::memset(words, 0, wordCount * sizeof(uint64_t));
    pool->base = base;
    pool->occupancy = {words, static_cast<uint32_t>(capacity), wordCount};
    pool->capacity = capacity;
    pool->inUse = 0;
    pool->stride = stride;
    pool->tag = heapTag;
    pool->alignment = alignment;
    return true;
}

void* SlotPool::Alloc(SlotPool* pool) {
    if (pool->inUse == pool->capacity) return nullptr;
    for (uint32_t w = 0; w < pool->occupancy.wordCount; ++w) {
        uint64_t free = ~pool->occupancy.words[w];
        // The last word may have bits past the end. With 100 records, 100 % 64 = 36, so the mask
        // keeps its low 36 bits; without it those spare clear bits would look like free records.
        if (w + 1 == pool->occupancy.wordCount && pool->occupancy.bitCount % 64 != 0) {
            free &= (uint64_t{1} << (pool->occupancy.bitCount % 64)) - 1;
        }
        if (free == 0) continue;
        // Takes the lowest clear bit, so the free record with the smallest index goes out first.
        const uint32_t bit = static_cast<uint32_t>(std::countr_zero(free));
        pool->occupancy.words[w] |= uint64_t{1} << bit;
        ++pool->inUse;
        return RecordAt(pool, w * 64 + bit);
    }
    return nullptr;
}

uint32_t SlotPool::IndexOf(const SlotPool* pool, const void* record) {
    const auto offset = static_cast<uint64_t>(static_cast<const uint8_t*>(record) - pool->base);
    return static_cast<uint32_t>(offset / pool->stride);
}

void SlotPool::Free(SlotPool* pool, void* record, int32_t /*one*/) {
    const auto* p = static_cast<const uint8_t*>(record);
    // The pointer must be the exact start of a record; one into the middle fails the remainder
    // test.
    const bool inside = p >= pool->base && p < pool->base + pool->capacity * pool->stride &&
                        static_cast<uint64_t>(p - pool->base) % pool->stride == 0;
    if (!Check(inside, "record inside pool", "SlotPool::Free of a foreign record")) return;
    const uint32_t index = IndexOf(pool, record);
    // Tested before clearing, so inUse drops once per allocated record.
    if (!Check(pool->occupancy.Test(index), "occupancy bit set", "SlotPool::Free of a free record")) return;
    pool->occupancy.words[index / 64] &= ~(uint64_t{1} << (index % 64));
    --pool->inUse;
}

void SlotPool::Reset(SlotPool* pool) {
    if (pool->occupancy.words != nullptr)
        std::memset(pool->occupancy.words, 0, pool->occupancy.wordCount * sizeof(uint64_t));
    pool->inUse = 0;
}

void SlotPool::Destroy(SlotPool* pool) {
    if (pool->base != nullptr)
        MemFreeTagged(pool->base, pool->stride * pool->capacity, &pool->tag, pool->alignment);
    if (pool->occupancy.words != nullptr) {
        MemFreeTagged(pool->occupancy.words, pool->occupancy.wordCount * sizeof(uint64_t), &pool->tag, 8);
    }
    // Comes last, because the frees above still need the stride, capacity, tag and alignment that
    // this wipes.
    Construct(pool);
}
