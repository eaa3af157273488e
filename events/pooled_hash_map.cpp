/*
 * Keeps key-to-value nodes in hash chains, over a pool and a bucket array that are both sized
 * once. Build sets the ready bit last, and lookups, inserts, clears and walks test it first, so a
 * map whose build failed behaves as empty. Find marks a miss with the sentinel, which
 * InsertOrAssign and Erase compare against. Destroy gives back the buckets and the sentinel and
 * then goes through Abandon, which destroys the pool and zeroes the map. Nothing here locks, so
 * callers must serialise access to a map.
 */
#include "events/pooled_hash_map.h"

#include <cstring>

namespace {

constexpr uint64_t kNodeAlignment = 16;
constexpr uint64_t kNodeHeader = sizeof(PooledHashNode);

void* Take(size_t bytes, const HeapTag* heap, size_t alignment) {
    return heap != nullptr ? MemAllocTaggedAligned(bytes, heap, alignment)
                           : MemAllocAligned(bytes, alignment);
}

void Give(void* block, size_t bytes, const HeapTag* heap, size_t alignment) {
    if (heap != nullptr) {
        MemFreeTagged(block, bytes, heap, alignment);
    } else {
        MemFreeAligned(block, bytes, alignment);
    }
}

void EmptyChains(PooledHashMap* map) {
    for (PooledHashNode** slot = map->bucketBegin; slot != map->bucketEnd; ++slot) *slot = nullptr;
}

}  // namespace

bool PooledHashMap::Build(PooledHashMap* map, uint64_t capacity, uint64_t nodeSize, const HeapTag* heap,
                          std::source_location loc, uint32_t bucketCount) {
    map->flags &= ~kReadyBit;
    const uint64_t buckets = bucketCount != 0 ? bucketCount : capacity;
    const HeapTag poolTag{0, 0};
    SlotPool::Construct(&map->pool);
    if (!SlotPool::Init(&map->pool, capacity, nodeSize, &poolTag, kNodeAlignment, loc)) return false;
    // One slot more than the chains need holds the sentinel: 8 buckets take 9 pointers, and
    // bucketEnd stops short of the ninth so that chain walks never reach it.
    const size_t bucketBytes = (buckets + 1) * sizeof(PooledHashNode*);
    map->buckets = static_cast<PooledHashNode**>(Take(bucketBytes, heap, alignof(PooledHashNode*)));
    if (map->buckets == nullptr) {
        SlotPool::Destroy(&map->pool);
        return false;
    }
    map->nodeSize = nodeSize;
    map->capacity = capacity;
    map->bucketBegin = map->buckets;
    map->bucketEnd = map->buckets + buckets;
    map->count = 0;
    // Ready was cleared on entry, so this leaves flags at 0 and the recorded peak starts again.
    map->flags &= kReadyBit;
    map->sentinel = static_cast<PooledHashNode*>(Take(nodeSize, heap, kNodeAlignment));
    if (map->sentinel == nullptr) {
        SlotPool::Destroy(&map->pool);
        Give(map->buckets, bucketBytes, heap, alignof(PooledHashNode*));
        map->buckets = nullptr;
        return false;
    }
    std::memset(static_cast<void*>(map->sentinel), 0, nodeSize);
    map->sentinel->next = map->sentinel;
    map->sentinel->previous = map->sentinel;
    map->bucketCount = static_cast<uint32_t>(buckets);
    map->buckets[buckets] = map->sentinel;
    EmptyChains(map);
    SlotPool::Reset(&map->pool);
    map->flags |= kReadyBit;
    return true;
}

void PooledHashMap::Destroy(PooledHashMap* map, const HeapTag* heap) {
    if (map->sentinel != nullptr) Give(map->sentinel, map->nodeSize, heap, kNodeAlignment);
    if (map->buckets != nullptr)
        Give(map->buckets, (map->bucketCount + 1) * sizeof(PooledHashNode*), heap, alignof(PooledHashNode*));
    Abandon(map);
}

// Forgets the bucket array and the sentinel without freeing them; Destroy has given them back
// before it calls this.
void PooledHashMap::Abandon(PooledHashMap* map) {
    SlotPool::Destroy(&map->pool);
    *map = PooledHashMap{};
    SlotPool::Construct(&map->pool);
}

uint32_t PooledHashMap::BucketOf(const PooledHashMap* map, uint64_t key) {
    // Only the low 32 bits count: with 4 buckets, keys 5 and 0x100000005 both fall in bucket 1,
    // and Find tells them apart by the full key.
    return static_cast<uint32_t>(key) % map->bucketCount;
}

PooledHashNode* PooledHashMap::Find(const PooledHashMap* map, uint64_t key) {
    // A map built with capacity 0 and no bucket count has no buckets, and BucketOf would divide by
    // zero.
    if (!IsReady(map) || map->bucketCount == 0) return map->sentinel;
    for (PooledHashNode* node = map->bucketBegin[BucketOf(map, key)]; node != nullptr; node = node->next) {
        if (node->key == key) return node;
    }
    return map->sentinel;
}

PooledHashNode* PooledHashMap::InsertOrAssign(PooledHashMap* map, uint64_t key, const void* value) {
    if (!IsReady(map) || map->bucketCount == 0) return nullptr;
    const uint64_t valueBytes = map->nodeSize - kNodeHeader;
    PooledHashNode* node = Find(map, key);
    if (node != map->sentinel) {
        node->key = key;
        std::memcpy(reinterpret_cast<uint8_t*>(node) + kNodeHeader, value, valueBytes);
        return node;
    }
    node = static_cast<PooledHashNode*>(SlotPool::Alloc(&map->pool));
    if (node == nullptr) return nullptr;
    ++map->count;
    // The low 31 bits hold the peak, so a new high is written beside the kept ready bit; erasing
    // never lowers it.
    if (map->count > Peak(map)) map->flags = (map->flags & kReadyBit) | static_cast<uint32_t>(map->count);
    node->key = key;
    std::memcpy(reinterpret_cast<uint8_t*>(node) + kNodeHeader, value, valueBytes);
    PooledHashNode*& head = map->bucketBegin[BucketOf(map, key)];
    // The new node goes in front, with a null previous marking it as the head. Erase keeps this
    // rule by handing a removed head's null on to its successor.
    node->previous = nullptr;
    node->next = head;
    if (head != nullptr) head->previous = node;
    head = node;
    return node;
}

void PooledHashMap::Erase(PooledHashMap* map, PooledHashNode* node) {
    if (node == nullptr || node == map->sentinel) return;
    PooledHashNode*& head = map->bucketBegin[BucketOf(map, node->key)];
    if (node->previous != nullptr) node->previous->next = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
    if (head == node) head = node->next;
    SlotPool::Free(&map->pool, node, 1);
    std::memset(static_cast<void*>(node), 0, map->nodeSize);
    --map->count;
}

void PooledHashMap::Clear(PooledHashMap* map) {
    if (!IsReady(map)) return;
    SlotPool::Reset(&map->pool);
    EmptyChains(map);
    map->count = 0;
}

void PooledHashMap::ForEach(const PooledHashMap* map, void (*visit)(PooledHashNode* node, void* context),
                            void* context) {
    if (!IsReady(map)) return;
    for (PooledHashNode** slot = map->bucketBegin; slot != map->bucketEnd; ++slot) {
        for (PooledHashNode* node = *slot; node != nullptr;) {
            // Erase zeroes a node, so next is read before the visit; the visitor may erase the
            // node it is given, but not the one after it.
            PooledHashNode* next = node->next;
            visit(node, context);
            node = next;
        }
    }
}
