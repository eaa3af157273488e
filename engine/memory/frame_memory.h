#pragma once

// Frame memory: blocks that live until the frame memory is reset, taken by any thread and
// never freed one by one. The world update resets it at its start.

#include <cstddef>
#include <cstdint>

// A block of `size` bytes at `alignment` (a power of two, at most 256), or null when memory ran out.
void* FrameAlloc(size_t size, int32_t tag, size_t alignment);

namespace FrameMemory {
// Every block taken so far is given back; the chunks stay for the next frame.
void Reset();
// Bytes handed out since the last reset.
size_t Used();
// Renewed by every reset: a block taken at one generation lives while it stands.
uint64_t Generation();
// Tests: FrameAlloc refuses once this many bytes were handed out (0: no limit).
void SetLimitForTests(size_t bytes);
}  // namespace FrameMemory
