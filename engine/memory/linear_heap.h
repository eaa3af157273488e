#pragma once

// A bump heap over one buffer or two that take turns.

#include <cstddef>
#include <cstdint>

#include "engine/memory/heap.h"

// A bump heap. Single: one buffer rewound every `turnoverFrames` frames. Double-buffered:
// two buffers that swap every `turnoverFrames` frames, so a block lives at least that many
// frames (the render side lags the game side by up to 3). Freeing the newest block rewinds
// to it; other frees wait for the turnover.
class LinearHeap : public Heap {
public:
    using Heap::Heap;
    void Init(void* base, size_t size);
    // Init over a block of another heap, for a heap that only one scope of one thread or job ever
    // makes current (HeapScope::PushUnlisted): opening it takes no lock and no process-wide table.
    void InitUnlisted(void* base, size_t size);
    void InitDoubleBuffered(void* base0, void* base1, size_t size, int32_t turnoverFrames);
    void InitSingle(void* base, size_t size, int32_t turnoverFrames);
    void EndFrame() override;
    void Reset() override;
    int32_t CurrentBuffer() const;

protected:
    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    bool DoCheck() const override;
    bool DoOwns(const void* block) const override;
    bool DoClaims(const void* block) const override { return DoOwns(block); }
    void DoForget() override;

private:
    struct Buffer {
        char* base = nullptr;
        size_t size = 0;
        size_t used = 0;
    };
    // With the lock held.
    void InitFirstBuffer(void* base, size_t size, int32_t turnoverFrames, bool listed = true);
    void Rewind(Buffer& buffer);
    size_t UsedBytes() const;

    Buffer buffers_[2];
    int32_t bufferCount_ = 0;
    int32_t current_ = 0;
    int32_t turnoverFrames_ = 0;  // 0: no turnover at frame end
    int32_t framesSinceTurnover_ = 0;
    char* newest_ = nullptr;  // the newest block and the buffer's use before it
    size_t usedBeforeNewest_ = 0;
};
