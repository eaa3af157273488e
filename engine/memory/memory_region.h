#pragma once

// Memory regions: reserved address ranges by region id, with their kind, information value
// and the blocks accounted to them.

#include <cstddef>
#include <cstdint>
#include <source_location>

// Reserved address ranges by region id, configured before use. Reservation does not
// commit memory: pages are committed as they are touched.
constexpr int32_t kMemoryRegionCount = 256;
void SetMemoryRegionSize(int32_t region, size_t size);
size_t GetMemoryRegionSize(int32_t region);  // 0: not configured
void* AllocateMemoryRegion(int32_t region, std::source_location loc = std::source_location::current());
void ReleaseMemoryRegions();

// Reserved ranges are mapped outside the C++ free store, so the leak checker of sanitizer
// builds does not look inside them: each reserved range is registered as a place to look for
// pointers while it stays reserved. Outside sanitizer builds both calls do nothing. A range
// is unregistered with exactly the base and size it was registered with.
void RegisterReservedRange(void* base, size_t size);
void UnregisterReservedRange(void* base, size_t size);

// Memory-region facts beside the size: kind and information value, and
// blocks accounted to a region. Each getter writes *out and returns out.
uint32_t* GetMemoryRegionKind(uint32_t* out, int32_t region);
uint64_t* GetMemoryRegionInfo(uint64_t* out, int32_t region);
void SetMemoryRegionKind(int32_t region, uint32_t kind);
void SetMemoryRegionInfo(int32_t region, uint64_t info);
// A reserved block of `size` bytes accounted to `region`; null on failure.
void* AllocateRegionBlock(size_t size, int32_t region);
size_t GetRegionBlockBytes(int32_t region);
void ReleaseRegionBlocks();
// The bytes of every region block together.
size_t GetAllRegionBlockBytes();
// Releases the region blocks and forgets every kind and information value.
void ResetMemoryRegionFacts();
