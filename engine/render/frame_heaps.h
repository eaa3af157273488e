#pragma once

// Frame memory for the hand-over to the render side (heaps 85 and 86). A block belongs to the
// frame during which it was taken and is never freed by itself: a frame's blocks all come back
// at once, when the render side has finished that frame and the game side has moved two frames
// past it (the next frame's snapshot reads this frame's copies). Blocks are carved from one
// reserved ring, so the memory in use follows the frames in flight and stays bounded.

#include <cstddef>
#include <cstdint>

#include "engine/memory/memory.h"
#include "engine/sync/sync.h"

class RenderFrameHeap final : public Allocator {
public:
    // Bytes of address space each heap reserves; pages are committed as they are touched.
    static constexpr size_t kReservedBytes = size_t{64} << 20;
    // The frames whose blocks a heap tells apart; a frame past these shares the newest one's.
    static constexpr int32_t kFrameCapacity = 16;

    explicit RenderFrameHeap(const char* name) : name_(name) {}
    ~RenderFrameHeap() override;
    RenderFrameHeap(const RenderFrameHeap&) = delete;
    RenderFrameHeap& operator=(const RenderFrameHeap&) = delete;

    // Null when the ring has no room for the block until earlier frames come back.
    void* Alloc(size_t size, size_t alignment) override;
    // Blocks come back with their frame, never one by one.
    void Free(void* block, size_t size, size_t alignment) override;
    const char* Name() const override { return name_; }
    size_t BytesInUse() const override;
    size_t BytesReserved() const override;
    size_t PeakBytesInUse() const override;
    BlockOwnership Claims(const void* block) const override;
    void* Query(uintptr_t address) override;
    // Gives every block back; the reservation stays for a later start.
    void Destroy() override;
    void Reset() override { Destroy(); }

    // Blocks taken from now on belong to `frame`. Frames before it whose render has finished
    // (`renderedFrame` is the last frame the render side finished, -1 for none) and that lie at
    // least two frames back come back now.
    void BeginFrame(int64_t frame, int64_t renderedFrame);
    // How many frames' blocks the heap holds now.
    int32_t FramesHeld() const;

    // Tests: the ring takes at most this many bytes (0: all it reserved).
    void SetCapacityForTests(size_t bytes);

private:
    struct Span {
        int64_t frame;
        size_t begin;  // ring offset of the span's first byte
    };

    bool Reserve();
    // With the lock held: the offset for a block, or false when the ring is full.
    bool Place(size_t size, size_t alignment, size_t* offset);
    void GiveBackLocked(int64_t renderedFrame);
    size_t UsedLocked() const;

    const char* name_;
    mutable SpinLock lock_;
    char* base_ = nullptr;
    size_t capacity_ = 0;
    size_t limit_ = 0;
    size_t head_ = 0;       // the next byte to hand out
    size_t tail_ = 0;       // the first byte still in use
    bool wrapped_ = false;  // the head went back to the front and runs behind the tail
    size_t wrapEnd_ = 0;    // where the head was when it went back
    size_t peak_ = 0;
    Span spans_[kFrameCapacity] = {};
    int32_t spanCount_ = 0;
};

constexpr int32_t kSnapshotHeapId = 85;
constexpr int32_t kSnapshotSettingsHeapId = 86;

// The two frame memory heaps: 85 for most copies, 86 for the settings, view and shape copies.
RenderFrameHeap* GetRenderFrameHeap(int32_t heapId);
// A block of the heap registered under heapId; for 85 and 86 with nothing registered (a test
// that started no heaps), of the frame heap itself, so that no frame block lands on a heap that
// would keep it for ever. Null when the heap has no room.
void* AllocFrameMemory(int32_t heapId, size_t size, size_t alignment);

// Both heaps start the frame; see RenderFrameHeap::BeginFrame.
void BeginRenderFrameMemory(int64_t frame, int64_t renderedFrame);
// The highest bytes both heaps held at once, summed over the two.
size_t RenderFrameMemoryPeak();

// The allocators of a frame record's slot that the frame's render job registers (the first for
// heaps 77 and 80, the second for 78, the third for 82 and 84): each a bump heap over a block of
// its own, emptied when the slot takes a new frame.
constexpr int32_t kRenderJobHeapCount = 3;
constexpr size_t kRenderJobHeapBytes = size_t{64} << 10;
Allocator* GetRenderJobHeap(int32_t slot, int32_t which);
void ResetRenderJobHeaps(int32_t slot);
