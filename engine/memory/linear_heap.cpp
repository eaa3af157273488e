/*
 * Bumps `used` in the current buffer, while EndFrame counts frames and then turns to the next
 * buffer, rewinding only the one it enters. Blocks in the buffer just left therefore stay intact
 * for another turn; with a single buffer the turn lands on the same one. `newest_` lets DoFree
 * undo the latest allocation alone.
 */
#include "engine/memory/linear_heap.h"

#include <algorithm>

#include "engine/memory/address_space.h"

void LinearHeap::Init(void* base, size_t size) {
    InitSingle(base, size, 0);
}

void LinearHeap::InitUnlisted(void* base, size_t size) {
    Hold hold(*this);
    if (!base || size == 0) return;
    InitFirstBuffer(base, size, 0, false);
}

void LinearHeap::InitSingle(void* base, size_t size, int32_t turnoverFrames) {
    Hold hold(*this);
    if (!base || size == 0) return;
    InitFirstBuffer(base, size, turnoverFrames);
}

void LinearHeap::InitFirstBuffer(void* base, size_t size, int32_t turnoverFrames, bool listed) {
    buffers_[0] = {static_cast<char*>(base), size, 0};
    buffers_[1] = {};
    bufferCount_ = 1;
    current_ = 0;
    turnoverFrames_ = std::max(turnoverFrames, 0);
    framesSinceTurnover_ = 0;
    newest_ = nullptr;
    BindRange(base, size, listed);
}

void LinearHeap::InitDoubleBuffered(void* base0, void* base1, size_t size, int32_t turnoverFrames) {
    Hold hold(*this);
    if (!base0 || !base1 || size == 0) return;
    // Comes first because it clears the second buffer and sets the count to one.
    InitFirstBuffer(base0, size, turnoverFrames);
    buffers_[1] = {static_cast<char*>(base1), size, 0};
    bufferCount_ = 2;
    AddRange(base1, size);
}

void LinearHeap::EndFrame() {
    Hold hold(*this);
    if (!IsInitialised() || turnoverFrames_ == 0) return;
    if (++framesSinceTurnover_ < turnoverFrames_) return;
    framesSinceTurnover_ = 0;
    // With two buffers and a turnover of 3, the third call enters buffer 1 and the sixth rewinds
    // buffer 0, so a block made in the first frame lasts until that sixth call.
    current_ = (current_ + 1) % bufferCount_;
    Rewind(buffers_[current_]);
}

void LinearHeap::Reset() {
    Hold hold(*this);
    for (int32_t i = 0; i < bufferCount_; ++i) Rewind(buffers_[i]);
    current_ = 0;
    framesSinceTurnover_ = 0;
}

int32_t LinearHeap::CurrentBuffer() const {
    Hold hold(*this);
    return current_;
}

void LinearHeap::Rewind(Buffer& buffer) {
    buffer.used = 0;
    // DoFree applies the saved use to the current buffer, so it must not outlive a rewind or a
    // change of buffer.
    newest_ = nullptr;
    SetBytesInUse(UsedBytes());
}

size_t LinearHeap::UsedBytes() const {
    size_t used = 0;
    for (int32_t i = 0; i < bufferCount_; ++i) used += buffers_[i].used;
    return used;
}

void* LinearHeap::DoAlloc(size_t size, size_t alignment, std::source_location, size_t* taken) {
    Buffer& buffer = buffers_[current_];
    char* top = buffer.base + buffer.used;
    char* block = AlignUp(top, alignment);
    const size_t padding = static_cast<size_t>(block - top);
    // Padding is tested first so that the second subtraction cannot wrap.
    if (padding > buffer.size - buffer.used || size > buffer.size - buffer.used - padding) return nullptr;
    newest_ = block;
    usedBeforeNewest_ = buffer.used;
    buffer.used += padding + size;
    *taken = padding + size;
    return block;
}

size_t LinearHeap::DoFree(void* block) {
    // Only one step can be undone: once the newest block is freed, the block before it waits for a
    // rewind.
    if (block != newest_) return 0;
    Buffer& buffer = buffers_[current_];
    // Includes the alignment padding, matching what DoAlloc reported as taken.
    const size_t given = buffer.used - usedBeforeNewest_;
    buffer.used = usedBeforeNewest_;
    newest_ = nullptr;
    return given;
}

bool LinearHeap::DoCheck() const {
    for (int32_t i = 0; i < bufferCount_; ++i) {
        if (buffers_[i].used > buffers_[i].size) return false;
    }
    return true;
}

bool LinearHeap::DoOwns(const void* block) const {
    for (int32_t i = 0; i < bufferCount_; ++i) {
        if (InRange(block, buffers_[i].base, buffers_[i].size)) return true;
    }
    return false;
}

void LinearHeap::DoForget() {
    buffers_[0] = buffers_[1] = {};
    bufferCount_ = 0;
    current_ = 0;
    turnoverFrames_ = 0;
    newest_ = nullptr;
}
