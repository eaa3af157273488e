#pragma once

// A bump arena over one block, cut into chunks.

#include <cstddef>
#include <cstdint>

#include "engine/memory/heap.h"

// A bump arena over one block, cut into chunks: a block that fits in a chunk never crosses
// a chunk edge. Frees wait for Reset, which (with `releaseOnReset`) gives every chunk but
// the first back to the system. Flag bit 0 zero-fills fresh blocks.
class LinearArena : public Heap {
public:
    using Heap::Heap;
    void Init(void* block, size_t size, size_t chunkSize, uint32_t flags, bool releaseOnReset);
    void Reset() override;
    size_t ChunkSize() const;

protected:
    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    void DoForget() override;

private:
    size_t chunkSize_ = 0;
    size_t used_ = 0;
    bool releaseOnReset_ = false;
};
