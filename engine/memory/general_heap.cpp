/*
 * Provides two kinds of general heap on top of the locking and accounting in Heap. GeneralHeap
 * carves a bound range: its free list lives inside the free bytes, DoAlloc splits the first chunk
 * that fits, and DoFree rebuilds the chunk from the header before the block. GeneralHeapC takes
 * memory from posix_memalign and links its live blocks, so that DoForget can free them all. Heap
 * calls DoAlloc and DoFree with its hold taken, so they must not call methods that take it again.
 */
#include "engine/memory/general_heap.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/assert.h"
#include "engine/memory/address_space.h"
#include "engine/memory/free_store_block.h"

namespace {

constexpr uint64_t kGeneralMagic = 0x6c6172656e654748ull;
// Leftovers smaller than this stay attached to the block instead of becoming free chunks, which
// also guarantees room for a FreeChunk in every split-off piece.
constexpr size_t kMinChunk = 64;

// Sits right before every block of a general heap.
struct alignas(16) GeneralHeader {
    // The chunk start is stored because alignment can leave a gap before the header, and that gap
    // has to come back with the block.
    uint64_t magic;
    char* chunk;
    size_t chunkSize;
    size_t requested;
};
static_assert(sizeof(GeneralHeader) == 32);

}  // namespace

void GeneralHeap::Init(void* base, size_t size) {
    Hold hold(*this);
    char* start = AlignUp(static_cast<char*>(base), kMinAlignment);
    // Tests the size against the bytes lost to aligning the start, so the subtraction below cannot
    // wrap. A null or too small range leaves the heap as it was.
    if (!base || size < kMinChunk + static_cast<size_t>(start - static_cast<char*>(base))) return;
    size -= static_cast<size_t>(start - static_cast<char*>(base));
    size &= ~(kMinAlignment - 1);
    BindRange(start, size);
    freeList_ = nullptr;
    InsertFree(start, size);
}

size_t GeneralHeap::FreeChunkCount() const {
    Hold hold(*this);
    size_t count = 0;
    for (FreeChunk* chunk = freeList_; chunk; chunk = chunk->next) ++count;
    return count;
}

// For a 1024-byte chunk starting on a 256-byte boundary, 256 bytes at alignment 256 put the block
// at offset 256 and its header at 224. The first 224 bytes and the last 512 return to the free
// list, and the block is charged 288.
void* GeneralHeap::DoAlloc(size_t size, size_t alignment, std::source_location, size_t* taken) {
    FreeChunk** link = &freeList_;
    for (FreeChunk* chunk = freeList_; chunk; link = &chunk->next, chunk = chunk->next) {
        char* begin = reinterpret_cast<char*>(chunk);
        char* end = begin + chunk->size;
        char* user = AlignUp(begin + sizeof(GeneralHeader), alignment);
        if (user >= end || size > static_cast<size_t>(end - user)) continue;
        char* blockEnd = AlignUp(user + size, kMinAlignment);
        if (blockEnd > end) continue;
        // Read before the splits below, because InsertFree and the header write over the chunk's
        // own fields.
        FreeChunk* next = chunk->next;
        *link = next;
        char* blockStart = begin;
        if (static_cast<size_t>(user - sizeof(GeneralHeader) - begin) >= kMinChunk) {
            blockStart = user - sizeof(GeneralHeader);
            InsertFree(begin, static_cast<size_t>(blockStart - begin));
        }
        if (static_cast<size_t>(end - blockEnd) >= kMinChunk) {
            InsertFree(blockEnd, static_cast<size_t>(end - blockEnd));
        } else {
            // The short tail goes to this block, so chunkSize covers it and DoFree returns it too.
            blockEnd = end;
        }
        auto* header = reinterpret_cast<GeneralHeader*>(user - sizeof(GeneralHeader));
        *header = {kGeneralMagic, blockStart, static_cast<size_t>(blockEnd - blockStart), size};
        *taken = header->chunkSize;
        return user;
    }
    return nullptr;
}

size_t GeneralHeap::DoFree(void* block) {
    char* user = static_cast<char*>(block);
    auto* header = reinterpret_cast<GeneralHeader*>(user - sizeof(GeneralHeader));
    // The lower bound is tested before the magic is read, so a pointer at the very start of the
    // range does not cause a read in front of it.
    const bool valid = user - sizeof(GeneralHeader) >= RangeBase() && header->magic == kGeneralMagic &&
                       header->chunk >= RangeBase() &&
                       header->chunk + header->chunkSize <= RangeBase() + RangeSize();
    if (!::Check(valid, "live general-heap block", "freed block is not live (double free or stray pointer)"))
        return 0;
    // Size and start are copied out first, since InsertFree may write its FreeChunk over this
    // header.
    const size_t size = header->chunkSize;
    char* chunk = header->chunk;
    // Makes a second free of the same pointer fail the check while these bytes stay unused.
    header->magic = 0;
    InsertFree(chunk, size);
    return size;
}

// Keeps the list sorted by address so that both neighbours are found in one walk. Returning bytes
// 64 to 128 between free chunks 0 to 64 and 128 to 192 first absorbs the next chunk, then grows
// the previous one to 192 bytes.
void GeneralHeap::InsertFree(char* start, size_t size) {
    FreeChunk* previous = nullptr;
    FreeChunk* next = freeList_;
    while (next && reinterpret_cast<char*>(next) < start) {
        previous = next;
        next = next->next;
    }
    auto* chunk = reinterpret_cast<FreeChunk*>(start);
    chunk->size = size;
    chunk->next = next;
    if (next && start + size == reinterpret_cast<char*>(next)) {
        chunk->size += next->size;
        chunk->next = next->next;
    }
    if (previous && reinterpret_cast<char*>(previous) + previous->size == start) {
        previous->size += chunk->size;
        previous->next = chunk->next;
        return;
    }
    (previous ? previous->next : freeList_) = chunk;
}

bool GeneralHeap::DoCheck() const {
    const char* last = nullptr;
    for (const FreeChunk* chunk = freeList_; chunk; chunk = chunk->next) {
        const char* begin = reinterpret_cast<const char*>(chunk);
        if (begin < RangeBase() || begin + chunk->size > RangeBase() + RangeSize()) return false;
        if (last && begin < last) return false;  // out of order or overlapping
        last = begin + chunk->size;
    }
    return true;
}

void GeneralHeapA::EndLoading() {
    Hold hold(*this);
    // Uses PeakLocked because PeakBytesInUse would try to take the hold that is already held here.
    loadingPeak_ = PeakLocked();
}

size_t GeneralHeapA::LoadingPeakBytes() const {
    Hold hold(*this);
    return loadingPeak_;
}

// The free-store header ends the node, right before the block.
struct alignas(16) GeneralHeapC::Node {
    Node* previous;
    Node* next;
    size_t size;
    FreeStoreHeader header;
};

GeneralHeapC::GeneralHeapC(const char* name) : Heap(name) {
    // There is no range to bind, but TakeBlock refuses a heap that is not initialised, and this
    // call marks it so.
    BindRange(nullptr, 0);
}

GeneralHeapC::~GeneralHeapC() {
    DoForget();
}

void* GeneralHeapC::DoAlloc(size_t size, size_t alignment, std::source_location, size_t* taken) {
    static_assert(offsetof(Node, header) + kFreeStoreHeaderBytes == sizeof(Node));
    // A power of two no smaller than the alignment keeps the block aligned when raw is aligned to
    // front, and lets the header store it as a shift. With a 48-byte Node, front is 64 for small
    // alignments and 256 for alignment 256.
    const size_t front = std::max(std::bit_ceil(sizeof(Node)), alignment);
    if (size > SIZE_MAX - front) return nullptr;
    void* raw = nullptr;
    if (posix_memalign(&raw, front, front + size) != 0) return nullptr;
    char* user = static_cast<char*>(raw) + front;
    Node* node = reinterpret_cast<Node*>(user) - 1;
    node->previous = nullptr;
    node->next = live_;
    node->size = size;
    WriteFreeStoreHeader(user, this, front);
    if (live_) live_->previous = node;
    live_ = node;
    *taken = size;
    return user;
}

size_t GeneralHeapC::DoFree(void* block) {
    Node* node = static_cast<Node*>(block) - 1;
    // Recovers the raw pointer from the header and invalidates it before the memory goes back to
    // the free store.
    void* raw = ClearFreeStoreHeader(block);
    (node->previous ? node->previous->next : live_) = node->next;
    if (node->next) node->next->previous = node->previous;
    const size_t size = node->size;
    std::free(raw);
    return size;
}

// With no range to compare, ownership rests on the header before the block naming this heap.
bool GeneralHeapC::DoOwns(const void* block) const {
    return FreeStoreOwner(block) == this;
}

void GeneralHeapC::DoForget() {
    while (live_) DoFree(live_ + 1);
}

// The free store is always there: destroying frees every live block and leaves the heap open.
void GeneralHeapC::Destroy() {
    // Heap::Destroy would unbind the heap; binding again instead zeroes the counters and keeps it
    // usable.
    Hold hold(*this);
    DoForget();
    BindRange(nullptr, 0);
}
