#pragma once

// A block heap that keeps every live block's call site.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/memory/block_heap.h"

// A block heap that keeps every live block's call site, so leaks can be listed. Each block
// carries its own record at its start, written by whichever thread takes or gives it back, so
// keeping the records takes no lock and the blocks go through the thread caches and the inline
// paths like any block heap's; the list is read by walking the carved blocks.
class BlockHeapEx : public BlockHeap {
public:
    struct LiveBlock {
        const char* file;
        uint32_t line;
        size_t size;
    };
    using BlockHeap::BlockHeap;
    // The live blocks, in the order they lie in the heap. Blocks taken or given back while it
    // runs may or may not be listed.
    std::vector<LiveBlock> LiveBlocks() const;

protected:
    size_t ExtraHeaderBytes() const override;
    bool KeepsSites() const override { return true; }
    void OnBlockCarved(char* start, int32_t cls) override;
    void OnRestLeft(char* start, size_t bytes) override;
    void OnBlockTaken(char* user, size_t size, std::source_location loc) override;
    void OnBlockGiven(char* user) override;
};
