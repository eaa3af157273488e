#include "engine/memory/free_store_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <bit>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GAME_ASAN 1
#endif
#if defined(GAME_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr uint64_t kFreeStoreMagic = 0x9e3779b97f4a7c15ull;
constexpr int kShiftBits = 56;

uint64_t CheckValue(const void* block, uint64_t word) {
    return kFreeStoreMagic ^ reinterpret_cast<uintptr_t>(block) ^ (word * 0xff51afd7ed558ccdull);
}

FreeStoreHeader* HeaderOf(const void* block) {
    return reinterpret_cast<FreeStoreHeader*>(reinterpret_cast<uintptr_t>(block) - sizeof(FreeStoreHeader));
}

bool HeaderReadable(const void* block) {
    const auto address = reinterpret_cast<uintptr_t>(block);
    // A power of two: the tests below are masks, not divisions, as every free makes them.
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    if ((address & (alignof(FreeStoreHeader) - 1)) != 0 || address < page) return false;
#if defined(GAME_ASAN)
    if (__asan_region_is_poisoned(HeaderOf(block), sizeof(FreeStoreHeader)) != nullptr) return false;
#endif
    if ((address & (page - 1)) >= sizeof(FreeStoreHeader)) return true;  // in the block's own page
    // A block at the start of a page: the header would be in the page before, which may not exist.
    return msync(reinterpret_cast<void*>(address - page), page, MS_ASYNC) == 0;
}

// The header is read before it is known to be one: for a block of another kind these are
// someone else's bytes, which another thread may be writing. The check value decides, so
// the race detector is told not to watch this one read.
__attribute__((no_sanitize("thread"))) FreeStoreHeader ReadHeader(const void* block) {
    const FreeStoreHeader* header = HeaderOf(block);
    return {header->check, header->word};
}

}  // namespace

void WriteFreeStoreHeader(void* block, const Allocator* owner, size_t front) {
    const uint64_t shift = static_cast<uint64_t>(std::countr_zero(front));
    const uint64_t word = reinterpret_cast<uintptr_t>(owner) | (shift << kShiftBits);
    *HeaderOf(block) = {CheckValue(block, word), word};
}

Allocator* FreeStoreOwner(const void* block) {
    if (!HeaderReadable(block)) return nullptr;
    const FreeStoreHeader header = ReadHeader(block);
    if (header.check != CheckValue(block, header.word)) return nullptr;
    return reinterpret_cast<Allocator*>(header.word & ((uint64_t{1} << kShiftBits) - 1));
}

void* ClearFreeStoreHeader(void* block) {
    FreeStoreHeader* header = HeaderOf(block);
    const size_t front = size_t{1} << (header->word >> kShiftBits);
    header->check = 0;
    return static_cast<char*>(block) - front;
}
