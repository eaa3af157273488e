#include "engine/memory/block_heap_ex.h"

#include <atomic>
#include <cstddef>
#include <new>

#include "engine/memory/address_space.h"

// At the start of every block, after the links a free block keeps there. The class is written
// once, as the block is carved; the rest as it is taken, the file last, so that a walk that
// finds a file finds the block live. Atomics, as a walk may read a record while its block
// changes hands on another thread.
struct BlockHeapEx::Track {
    unsigned char freeLinks[kFreeLinkBytes];
    std::atomic<int32_t> cls;
    std::atomic<uint32_t> line;
    std::atomic<const char*> file;  // null while the block is free
    std::atomic<size_t> size;
};

size_t BlockHeapEx::ExtraHeaderBytes() const {
    static_assert(offsetof(Track, cls) >= kFreeLinkBytes);
    return AlignUp(sizeof(Track), kMinAlignment);
}

void BlockHeapEx::OnBlockCarved(char* start, int32_t cls) {
    Track* track = new (start) Track;
    track->cls.store(cls, std::memory_order_relaxed);
    track->file.store(nullptr, std::memory_order_relaxed);
}

void BlockHeapEx::OnBlockTaken(char* user, size_t size, std::source_location loc) {
    Track* track = reinterpret_cast<Track*>(BlockStart(user));
    track->line.store(loc.line(), std::memory_order_relaxed);
    track->size.store(size, std::memory_order_relaxed);
    track->file.store(loc.file_name(), std::memory_order_release);
}

void BlockHeapEx::OnBlockGiven(char* user) {
    reinterpret_cast<Track*>(BlockStart(user))->file.store(nullptr, std::memory_order_relaxed);
}

std::vector<BlockHeapEx::LiveBlock> BlockHeapEx::LiveBlocks() const {
    Hold hold(*this);
    std::vector<LiveBlock> blocks;
    if (!IsInitialised()) return blocks;
    char* const end = RangeBase() + CarvedLocked();
    for (char* start = RangeBase(); start < end;) {
        const Track* track = reinterpret_cast<const Track*>(start);
        if (const char* file = track->file.load(std::memory_order_acquire))
            blocks.push_back({file, track->line.load(std::memory_order_relaxed),
                              track->size.load(std::memory_order_relaxed)});
        start += ClassBytes(track->cls.load(std::memory_order_relaxed));
    }
    return blocks;
}
