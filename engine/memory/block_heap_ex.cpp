#include "engine/memory/block_heap_ex.h"

#include <atomic>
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

void BlockHeapEx::OnBlockCarved(char* start, int32_t cls) {
    SiteRecord* record = new (start) SiteRecord;
    record->cls.store(cls, std::memory_order_relaxed);
    record->file.store(nullptr, std::memory_order_relaxed);
    // A block placed right after its record has its header's offset written once, here: the inline
    // take writes only the header's tag, and no block placed elsewhere writes this word.
    const uint64_t offset = block_cache::kSiteRoom + kHeaderBytes;
    std::memcpy(start + block_cache::kSiteRoom + sizeof(uint64_t), &offset, sizeof(offset));
}

void BlockHeapEx::OnBlockTaken(char* user, size_t size, std::source_location loc) {
    block_cache::RecordSite(reinterpret_cast<SiteRecord*>(BlockStart(user)), loc.file_name(), loc.line(),
                            size);
}

void BlockHeapEx::OnBlockGiven(char* user) {
    reinterpret_cast<SiteRecord*>(BlockStart(user))->file.store(nullptr, std::memory_order_relaxed);
}

std::vector<BlockHeapEx::LiveBlock> BlockHeapEx::LiveBlocks() const {
    Hold hold(*this);
    std::vector<LiveBlock> blocks;
    if (!IsInitialised()) return blocks;
    char* const end = RangeBase() + CarvedLocked();
    for (char* start = RangeBase(); start < end;) {
        const SiteRecord* record = reinterpret_cast<const SiteRecord*>(start);
        if (const char* file = record->file.load(std::memory_order_acquire))
            blocks.push_back({file, record->line.load(std::memory_order_relaxed),
                              record->size.load(std::memory_order_relaxed)});
        start += ClassBytes(record->cls.load(std::memory_order_relaxed));
    }
    return blocks;
}
