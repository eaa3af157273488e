#pragma once

// What the program says when memory runs short. A path that cannot go on without its block
// names the heap, the bytes and what could not be built, and fails. Per-frame work that is
// skipped for want of a block is counted and reported in one line, at the first skip, then at
// most once a second, and at the end of the run. Before the heaps reserve their address space,
// the start-up checks that the address-space limit leaves room for it.

#include <cstddef>
#include <cstdint>
#include <source_location>

// A failed check whose message reads "out of memory: heap <name> (<id>) has no block of
// <bytes> bytes for <what>". Returns only where a test hook lets failed checks return.
void FailForWantOfMemory(int32_t heapId, size_t bytes, const char* what,
                         std::source_location loc = std::source_location::current());

// Counts one piece of per-frame work skipped because heap `heapId` had no block of `bytes`.
void CountSkippedForWantOfMemory(int32_t heapId, size_t bytes);
// Writes the line for what was skipped since the last line; false when nothing was.
bool ReportSkippedForWantOfMemory();
// Everything skipped since the start (or the last reset).
uint64_t SkippedForWantOfMemory();
void ResetMemoryShortageForTests();

// Bytes of address space the heaps will reserve: the fixed ranges, the page managers and the
// configured memory regions.
uint64_t PlannedReservationBytes();
// What `planned` more bytes lack under an address-space limit of `limit` bytes (0: none) with
// `used` bytes already mapped; 0 when they fit. Room is kept for the threads and libraries
// that map memory later.
uint64_t AddressSpaceShortfall(uint64_t planned, uint64_t limit, uint64_t used);
// Checks the heaps' reservation against this process's limit (ulimit -v); when it cannot fit,
// writes one line saying how much is needed and how much the limit leaves, and returns false.
bool AddressSpaceAllowsHeaps();
