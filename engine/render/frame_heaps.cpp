/*
 * Serves frame memory from two ring heaps and small bump heaps to render jobs. In a ring, Alloc
 * moves the head forward through Place, and BeginFrame records where each frame's blocks begin as
 * a span, then lets GiveBackLocked move the tail over the oldest spans that are done. Head, tail,
 * wrap state and spans change together under the heap's lock, so Reserve, Place, UsedLocked and
 * GiveBackLocked expect it to be held already. BeginFrame has to run before a new frame allocates,
 * or its blocks are counted to the frame before.
 */
#include "engine/render/frame_heaps.h"

#include <algorithm>

#include "engine/memory/address_space.h"
#include "engine/memory/linear_heap.h"
#include "engine/memory/owned_ranges.h"
#include "engine/render/frame.h"

namespace {

// The ring goes back to its front as soon as the front is free and the head has passed this
// offset, so the pages a run touches stay near what the frames in flight use.
constexpr size_t kEarlyWrapOffset = size_t{1} << 20;
constexpr size_t kLargestAlignment = 256;

RenderFrameHeap g_snapshotHeap("frame memory 85");
RenderFrameHeap g_settingsHeap("frame memory 86");

LinearHeap g_jobHeaps[kFrameRecordCount][kRenderJobHeapCount];
// The size of one heap's block is a multiple of 256, so the alignment of the whole array carries
// over to the start of each heap's part.
alignas(256) char g_jobHeapMemory[kFrameRecordCount][kRenderJobHeapCount][kRenderJobHeapBytes];

}  // namespace

RenderFrameHeap::~RenderFrameHeap() {
    if (base_ != nullptr) RemoveOwnedRanges(this);
}

// Runs on first use, from Alloc or BeginFrame. A failed reservation leaves base_ null, so the next
// call tries again. The one span it sets up lets later code index spans_[spanCount_ - 1], and
// blocks taken before the first BeginFrame count to frame 0.
bool RenderFrameHeap::Reserve() {
    if (base_ != nullptr) return true;
    base_ = static_cast<char*>(ReserveAddressSpaceFor(kReservedBytes, name_));
    if (base_ == nullptr) return false;
    capacity_ = kReservedBytes;
    AddOwnedRange(base_, capacity_, this);
    spans_[0] = {0, 0};
    spanCount_ = 1;
    return true;
}

// On the first lap the free room is from the head to the end, plus what lies before the tail; once
// wrapped, it is just the gap between head and tail. Example: head at 0x180000, tail at 0x100000,
// size 0x1000. The head is past the early wrap offset and the block fits before the tail, so it
// lands at offset 0, wrapEnd_ becomes 0x180000 and the head 0x1000.
bool RenderFrameHeap::Place(size_t size, size_t alignment, size_t* offset) {
    const size_t end = limit_ != 0 ? std::min(limit_, capacity_) : capacity_;
    const size_t start = AlignUp(head_, alignment);
    if (wrapped_) {
        if (start + size > tail_) return false;
        *offset = start;
        head_ = start + size;
        return true;
    }
    // Strictly less, so the head stays below the tail right after a wrap; with the tail at 0
    // nothing fits at the front.
    const bool fitsAtFront = size < tail_;
    if (start + size <= end && !(head_ >= kEarlyWrapOffset && fitsAtFront)) {
        *offset = start;
        head_ = start + size;
        return true;
    }
    if (!fitsAtFront) return false;
    wrapped_ = true;
    wrapEnd_ = head_;
    *offset = 0;
    head_ = size;
    return true;
}

void* RenderFrameHeap::Alloc(size_t size, size_t alignment) {
    if (!IsPowerOfTwo(alignment) || alignment > kLargestAlignment) return nullptr;
    alignment = std::max(alignment, kMinAlignment);
    // An empty request still takes a byte; otherwise the head would not move and the next block
    // could get the same address.
    if (size == 0) size = 1;
    SpinHold hold(&lock_);
    if (!Reserve()) return nullptr;
    size_t offset = 0;
    if (!Place(size, alignment, &offset)) return nullptr;
    peak_ = std::max(peak_, UsedLocked());
    return base_ + offset;
}

void RenderFrameHeap::Free(void*, size_t, size_t) {}

size_t RenderFrameHeap::UsedLocked() const {
    // When wrapped, the bytes in use are those from the tail to the old head plus those from the
    // front to the new head: 0x180000 - 0x100000 + 0x1000 = 0x81000. Alignment gaps count as used.
    return wrapped_ ? wrapEnd_ - tail_ + head_ : head_ - tail_;
}

size_t RenderFrameHeap::BytesInUse() const {
    SpinHold hold(&lock_);
    return UsedLocked();
}

size_t RenderFrameHeap::BytesReserved() const {
    SpinHold hold(&lock_);
    return capacity_;
}

size_t RenderFrameHeap::PeakBytesInUse() const {
    SpinHold hold(&lock_);
    return peak_;
}

BlockOwnership RenderFrameHeap::Claims(const void* block) const {
    // The range is fixed once reserved, so it is read without the lock.
    return InRange(block, base_, capacity_) ? BlockOwnership::kMine : BlockOwnership::kNotMine;
}

void* RenderFrameHeap::Query(uintptr_t address) {
    return Claims(reinterpret_cast<const void*>(address)) == BlockOwnership::kMine ? this : nullptr;
}

// Pointers handed out before are dead after this, while base_, capacity_ and a test limit stay as
// they were.
void RenderFrameHeap::Destroy() {
    SpinHold hold(&lock_);
    head_ = tail_ = wrapEnd_ = 0;
    wrapped_ = false;
    peak_ = 0;
    spans_[0] = {0, 0};
    spanCount_ = 1;
}

void RenderFrameHeap::GiveBackLocked(int64_t renderedFrame) {
    const int64_t current = spans_[spanCount_ - 1].frame;
    int32_t kept = 0;
    // The newest span is never given back. At frame 10 with frame 9 rendered, spans up to frame 8
    // go; with just frame 7 rendered, spans up to 7 go.
    while (kept < spanCount_ - 1 && spans_[kept].frame <= current - 2 && spans_[kept].frame <= renderedFrame)
        ++kept;
    if (kept == 0) return;
    const size_t newTail = spans_[kept].begin;
    // A tail that moves to a lower offset has itself passed the wrap, so head and tail are on the
    // same lap again.
    if (wrapped_ && newTail < tail_) wrapped_ = false;
    tail_ = newTail;
    std::copy(spans_ + kept, spans_ + spanCount_, spans_);
    spanCount_ -= kept;
    if (!wrapped_ && head_ == tail_) {
        // Nothing is held: the ring starts again at its front.
        head_ = tail_ = 0;
        spans_[0].begin = 0;
    }
}

// Example: frame 0 took 4096 bytes, so frame 1 opens a span at 4096. When frame 2 begins with
// frame 0 rendered, the tail moves to 4096.
void RenderFrameHeap::BeginFrame(int64_t frame, int64_t renderedFrame) {
    SpinHold hold(&lock_);
    if (!Reserve()) return;
    Span& last = spans_[spanCount_ - 1];
    if (frame != last.frame) {
        if (last.begin == head_) {
            last.frame = frame;  // the last frame took nothing: its span is this frame's
        } else if (spanCount_ == kFrameCapacity) {
            last.frame = frame;  // its blocks now live as long as this frame's
        } else {
            spans_[spanCount_++] = {frame, head_};
        }
    }
    GiveBackLocked(renderedFrame);
}

int32_t RenderFrameHeap::FramesHeld() const {
    SpinHold hold(&lock_);
    int32_t held = 0;
    for (int32_t i = 0; i < spanCount_; ++i) {
        // A span ends where the next one begins, the newest at the head. The test is for a
        // difference, not for a larger offset, because after a wrap the end can lie below the
        // beginning.
        const size_t end = i + 1 < spanCount_ ? spans_[i + 1].begin : head_;
        held += end != spans_[i].begin ? 1 : 0;
    }
    return held;
}

void RenderFrameHeap::SetCapacityForTests(size_t bytes) {
    SpinHold hold(&lock_);
    // Blocks already placed stay put; the limit is looked at when the next block is placed on the
    // first lap.
    limit_ = bytes;
}

RenderFrameHeap* GetRenderFrameHeap(int32_t heapId) {
    if (heapId == kSnapshotHeapId) return &g_snapshotHeap;
    if (heapId == kSnapshotSettingsHeapId) return &g_settingsHeap;
    return nullptr;
}

void* AllocFrameMemory(int32_t heapId, size_t size, size_t alignment) {
    Allocator* heap = HeapRegistry::Get(&heapId);
    if (heap == nullptr) heap = GetRenderFrameHeap(heapId);
    // A null from a full heap goes straight to the caller; it does not fall through to the tagged
    // allocation below.
    if (heap != nullptr) return heap->Alloc(size, alignment);
    const HeapTag tag = {heapId, 0};
    return MemAllocTaggedAligned(size, &tag, alignment);
}

void BeginRenderFrameMemory(int64_t frame, int64_t renderedFrame) {
    g_snapshotHeap.BeginFrame(frame, renderedFrame);
    g_settingsHeap.BeginFrame(frame, renderedFrame);
}

size_t RenderFrameMemoryPeak() {
    // The two peaks may come from different moments, so the sum can be higher than what both heaps
    // held at any one time.
    return g_snapshotHeap.PeakBytesInUse() + g_settingsHeap.PeakBytesInUse();
}

Allocator* GetRenderJobHeap(int32_t slot, int32_t which) {
    if (slot < 0 || slot >= kFrameRecordCount || which < 0 || which >= kRenderJobHeapCount) return nullptr;
    LinearHeap& heap = g_jobHeaps[slot][which];
    // The heap is set up on first use; later calls return it with its blocks intact until
    // ResetRenderJobHeaps empties it.
    if (!heap.IsInitialised()) heap.Init(g_jobHeapMemory[slot][which], kRenderJobHeapBytes);
    return &heap;
}

void ResetRenderJobHeaps(int32_t slot) {
    for (int32_t which = 0; which < kRenderJobHeapCount; ++which) {
        if (Allocator* heap = GetRenderJobHeap(slot, which)) heap->Reset();
    }
}
