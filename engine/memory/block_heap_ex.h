#pragma once

// A block heap that keeps every live block's call site.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/memory/block_heap.h"

// A block heap that keeps every live block's call site, so leaks can be listed.
class BlockHeapEx : public BlockHeap {
public:
    struct LiveBlock {
        const char* file;
        uint32_t line;
        size_t size;
    };
    using BlockHeap::BlockHeap;
    std::vector<LiveBlock> LiveBlocks() const;

protected:
    // Every block is entered in the live list under the lock, so nothing is cached.
    bool CachesBlocks() const override { return false; }
    size_t ExtraHeaderBytes() const override;
    void OnBlockTaken(char* user, size_t size, std::source_location loc) override;
    void OnBlockGiven(char* user) override;
    void DoForget() override;

private:
    struct Track;
    Track* live_ = nullptr;
};
