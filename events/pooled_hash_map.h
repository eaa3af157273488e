#pragma once

// The event service's chained hash map: a fixed number of buckets and a pool of equal nodes,
// built once at set-up, so that inserting and erasing never allocate or rehash. A key's
// bucket is its low 32 bits modulo the bucket count; a failed find gives the sentinel.

#include <cstdint>
#include <source_location>

#include "engine/memory/memory.h"
#include "engine/world/slot_pool.h"

struct PooledHashNode {
    PooledHashNode* next;
    PooledHashNode* previous;
    uint64_t key;
};

// A 32-byte node: one 64-bit value word.
struct PooledWordNode : PooledHashNode {
    uint64_t value;
};
static_assert(sizeof(PooledWordNode) == 32);

// A 48-byte node of the name-reference table.
struct NameReferenceNode : PooledHashNode {
    uint64_t variantA;
    uint64_t variantB;
    int32_t modeId;
    int32_t referenceCount;
};
static_assert(sizeof(NameReferenceNode) == 48);

struct PooledHashMap {
    static constexpr uint32_t kReadyBit = 0x80000000u;

    PooledHashNode** buckets;  // bucketCount + 1 slots: the chain heads, then the sentinel
    SlotPool pool;
    PooledHashNode* sentinel;
    uint64_t nodeSize;
    uint64_t capacity;
    PooledHashNode** bucketBegin;
    PooledHashNode** bucketEnd;
    uint64_t count;
    uint32_t bucketCount;
    uint32_t flags;  // bit 31 ready; bits 0..30 the highest count reached

    // Builds the map with `capacity` nodes and as many buckets (or `bucketCount` when it is not
    // 0), the buckets and the sentinel from `heap` (the current heap for null). False (the map
    // not ready) when memory ran out.
    static bool Build(PooledHashMap* map, uint64_t capacity, uint64_t nodeSize, const HeapTag* heap,
                      std::source_location loc = std::source_location::current(), uint32_t bucketCount = 0);
    // Gives the map's memory back; the map is then not ready.
    static void Destroy(PooledHashMap* map, const HeapTag* heap);
    // For a map built in a block that goes back whole: gives back the node pool only.
    static void Abandon(PooledHashMap* map);
    static bool IsFull(const PooledHashMap* map) { return map->pool.IsFull(); }
    static bool IsReady(const PooledHashMap* map) { return (map->flags & kReadyBit) != 0; }
    static uint32_t Peak(const PooledHashMap* map) { return map->flags & ~kReadyBit; }
    static uint32_t BucketOf(const PooledHashMap* map, uint64_t key);
    // The node of the key, or the sentinel.
    static PooledHashNode* Find(const PooledHashMap* map, uint64_t key);
    // Writes the key and the value (nodeSize - 24 bytes) into the key's node, taking a new
    // node from the pool when the key is absent; null when the pool has no free node.
    static PooledHashNode* InsertOrAssign(PooledHashMap* map, uint64_t key, const void* value);
    static void Erase(PooledHashMap* map, PooledHashNode* node);
    // Every node back to the pool, every chain empty.
    static void Clear(PooledHashMap* map);
    // Visits every node, bucket by bucket, each chain from its head.
    static void ForEach(const PooledHashMap* map, void (*visit)(PooledHashNode* node, void* context),
                        void* context);
};
