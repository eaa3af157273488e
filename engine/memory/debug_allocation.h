#pragma once

// Debug allocations: buffers the engine hands out only while a run asks for debug output,
// each with an allocation tag that names what it holds. Off unless switched on.

#include <cstddef>
#include <cstdint>

// Whether debug allocations of the kind `argument` are made now.
bool DebugAllocationEnabled(int32_t argument);
void SetDebugAllocationEnabled(bool on);
// A zero-filled block of `size` bytes from the current heap, or null; freed with DebugFree.
void* DebugAllocate(size_t size, int32_t tag);
void DebugFree(void* block, size_t size);
// Debug blocks handed out and not yet freed.
int32_t DebugAllocationCount();
