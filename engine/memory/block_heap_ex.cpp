#include "engine/memory/block_heap_ex.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/memory/address_space.h"

size_t BlockHeapEx::ExtraHeaderBytes() const {
    static_assert(offsetof(SiteRecord, cls) >= kFreeLinkBytes);
    static_assert(block_cache::kSiteRoom >= sizeof(SiteRecord) &&
                  block_cache::kSiteRoom % kMinAlignment == 0);
    return block_cache::kSiteRoom;
}

namespace {

// The word a record keeps for a call site whose own word is 0 (a location made with no site),
// which would read as a free block: the address of this, which no location's word is.
char g_siteWithNoWord;

uintptr_t RecordedWord(std::source_location loc) {
    const uintptr_t word = block_cache::SiteWord(loc);
    return word != 0 ? word : reinterpret_cast<uintptr_t>(&g_siteWithNoWord);
}

std::source_location RecordedSite(uintptr_t word) {
    if (word == reinterpret_cast<uintptr_t>(&g_siteWithNoWord)) return std::source_location();
    return std::bit_cast<std::source_location>(word);
}

// A free block keeps the tag of a block placed right after its record, so that the inline take
// writes only the record: it is written as the block is carved and as it is given back, and
// cleared while a block placed further on is out, so that nothing in front of that block reads
// as a block of its own.
void WriteSiteTag(char* start, int32_t cls) {
    const uint64_t tag = block_cache::LiveTag(cls, block_cache::kSiteMagic);
    std::memcpy(start + block_cache::kSiteRoom, &tag, sizeof(tag));
}

}  // namespace

void BlockHeapEx::OnBlockCarved(char* start, int32_t cls) {
    SiteRecord* record = new (start) SiteRecord;
    record->cls.store(cls, std::memory_order_relaxed);
    record->site.store(0, std::memory_order_relaxed);
    record->size.store(0, std::memory_order_relaxed);
    WriteSiteTag(start, cls);
}

// A rest the carving left unused reads as a free record whose class is its length, negated.
void BlockHeapEx::OnRestLeft(char* start, size_t bytes) {
    SiteRecord* record = new (start) SiteRecord;
    record->cls.store(-static_cast<int32_t>(bytes), std::memory_order_relaxed);
    record->site.store(0, std::memory_order_relaxed);
}

void BlockHeapEx::OnBlockTaken(char* user, size_t size, std::source_location loc) {
    char* start = BlockStart(user);
    if (user != start + block_cache::kSiteRoom + kHeaderBytes)
        std::memset(start + block_cache::kSiteRoom, 0, sizeof(uint64_t));
    block_cache::RecordSite(reinterpret_cast<SiteRecord*>(start), RecordedWord(loc), size);
}

void BlockHeapEx::OnBlockGiven(char* user) {
    char* start = BlockStart(user);
    auto* record = reinterpret_cast<SiteRecord*>(start);
    record->site.store(0, std::memory_order_relaxed);
    WriteSiteTag(start, record->cls.load(std::memory_order_relaxed));
}

std::vector<BlockHeapEx::LiveBlock> BlockHeapEx::LiveBlocks() const {
    Hold hold(*this);
    std::vector<LiveBlock> blocks;
    if (!IsInitialised()) return blocks;
    char* const end = RangeBase() + CarvedLocked();
    for (char* start = RangeBase(); start < end;) {
        const SiteRecord* record = reinterpret_cast<const SiteRecord*>(start);
        if (const uintptr_t word = record->site.load(std::memory_order_acquire)) {
            const std::source_location site = RecordedSite(word);
            // The inline take records a request of 0 bytes as it came; the block holds a byte.
            const size_t size = std::max<size_t>(record->size.load(std::memory_order_relaxed), 1);
            blocks.push_back({site.file_name(), site.line(), size});
        }
        const int32_t cls = record->cls.load(std::memory_order_relaxed);
        start += cls < 0 ? static_cast<size_t>(-cls) : ClassBytes(cls);
    }
    return blocks;
}
