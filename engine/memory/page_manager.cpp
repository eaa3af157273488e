/*
 * Hands out runs of 64 KB units from one address range per manager, reserved on the first take
 * rather than at construction. A bitmap says which units are taken and a parallel array of atomics
 * says for whom; both change under the manager's mutex, while the owner lookup reads the atomics
 * without it. Once reserved, the range is entered in the owned ranges, so a lookup there comes
 * back to UnitOwner. A fixed table of accounting records for paged heaps sits beside the managers
 * under its own mutex.
 */
#include "engine/memory/page_manager.h"

#include <sys/mman.h>

#include <algorithm>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/memory/address_space.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/owned_ranges.h"

namespace {
constexpr size_t kMb = size_t{1} << 20;
}  // namespace

// The size is rounded down to whole units: 200 KB (204800 bytes) becomes 3 units, 196608 bytes.
// Only the pointer to the name is kept, so the string must outlive the manager.
PageManager::PageManager(const char* name, size_t reserveBytes, size_t groupUnits)
    : name_(name), reserveBytes_(reserveBytes & ~(kUnitBytes - 1)), groupUnits_(groupUnits) {}

// The range leaves the lookup table before it is unmapped, so that a later search cannot be sent
// to this manager for addresses it no longer holds.
PageManager::~PageManager() {
    if (!base_) return;
    RemovePageRange(this);
    UnregisterReservedRange(base_, reserveBytes_);
    munmap(base_, reserveBytes_);
}

bool PageManager::Reserve() {
    if (base_) return true;
    // Reserve one unit more so the base can sit on a unit boundary.
    if (reserveFailed_) return false;  // said once; the limit does not change while the program runs
    char* raw = static_cast<char*>(ReserveAddressSpaceFor(reserveBytes_ + kUnitBytes, name_));
    if (!raw) {
        reserveFailed_ = true;
        return false;
    }
    char* base = AlignUp(raw, kUnitBytes);
    if (base != raw) munmap(raw, static_cast<size_t>(base - raw));
    // Head and tail together make up the one extra unit. If raw lies 0x3000 past a unit boundary,
    // the head cut is 0xD000 bytes and the tail 0x3000; if raw is already aligned, the tail is the
    // whole unit.
    const size_t tail = static_cast<size_t>(raw + kUnitBytes - base);
    if (tail) munmap(base + reserveBytes_, tail);
    RegisterReservedRange(base, reserveBytes_);
    base_ = base;
    // One bit per unit, rounded up to whole words: 2048 MB is 32768 units, so 512 words.
    used_.assign((reserveBytes_ / kUnitBytes + 63) / 64, 0);
    owners_ = std::make_unique<std::atomic<Allocator*>[]>(reserveBytes_ / kUnitBytes);
    // Entered last: from here a lookup on another thread may call UnitOwner, which reads base_ and
    // owners_ without the mutex.
    AddPageRange(base_, reserveBytes_, this);
    return true;
}

bool PageManager::UnitFree(size_t unit) const {
    return (used_[unit / 64] & (uint64_t{1} << (unit % 64))) == 0;
}

void PageManager::MarkUnits(size_t first, size_t count, bool used) {
    for (size_t unit = first; unit < first + count; ++unit) {
        const uint64_t bit = uint64_t{1} << (unit % 64);
        used ? used_[unit / 64] |= bit : used_[unit / 64] &= ~bit;
    }
}

// First fit from the bottom of the range. Requests for zero units, or for more than the range
// holds, are turned down before anything is reserved.
void* PageManager::TakeUnits(size_t units, size_t alignUnits, Allocator* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t total = reserveBytes_ / kUnitBytes;
    if (units == 0 || units > total || !Reserve()) return nullptr;
    alignUnits = std::max<size_t>(alignUnits, 1);
    // The alignment is of the address, not of the unit index.
    const uintptr_t alignBytes = alignUnits * kUnitBytes;
    const uintptr_t baseAddress = reinterpret_cast<uintptr_t>(base_);
    // With the base at 0x30000 and alignUnits 4, the first aligned address is 0x40000, so the
    // search tries units 1, 5, 9 and so on.
    const size_t start = static_cast<size_t>((AlignUp(baseAddress, alignBytes) - baseAddress) / kUnitBytes);
    for (size_t first = start; first + units <= total; first += alignUnits) {
        size_t run = 0;
        while (run < units && UnitFree(first + run)) ++run;
        if (run == units) {
            MarkUnits(first, units, true);
            for (size_t unit = first; unit < first + units; ++unit)
                owners_[unit].store(owner, std::memory_order_release);
            unitsInUse_ += units;
            peakUnits_ = std::max(peakUnits_, unitsInUse_);
            return base_ + first * kUnitBytes;
        }
    }
    return nullptr;
}

void PageManager::GiveUnits(void* base, size_t units) {
    std::lock_guard<std::mutex> lock(mutex_);
    char* at = static_cast<char*>(base);
    const bool inside = base_ && at >= base_ && (at - base_) % kUnitBytes == 0 &&
                        static_cast<size_t>(at - base_) + units * kUnitBytes <= reserveBytes_;
    if (!::Check(inside, "units inside page manager", "pages given back to the wrong page manager")) return;
    const size_t first = static_cast<size_t>(at - base_) / kUnitBytes;
    // Every unit is tested before one is marked, so a refused call changes nothing.
    for (size_t unit = first; unit < first + units; ++unit) {
        if (!::Check(!UnitFree(unit), "unit in use", "page given back twice")) return;
    }
    MarkUnits(first, units, false);
    for (size_t unit = first; unit < first + units; ++unit)
        owners_[unit].store(nullptr, std::memory_order_release);
    unitsInUse_ -= units;
    // Done while the mutex is still held: after it, another thread could take these units and have
    // its fresh data discarded.
    madvise(at, units * kUnitBytes, MADV_DONTNEED);
}

Allocator* PageManager::UnitOwner(const void* address) const {
    const char* at = static_cast<const char*>(address);
    if (!base_ || at < base_ || at >= base_ + reserveBytes_) return nullptr;
    return owners_[static_cast<size_t>(at - base_) / kUnitBytes].load(std::memory_order_acquire);
}

size_t PageManager::UnitsInUse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unitsInUse_;
}

// With 10 units in use and groups of 4, two whole groups count: 8 x 65536 = 524288 bytes.
uint64_t GroupedBytes(const PageManagerCounters& counters) {
    if (counters.groupUnits == 0) return 0;
    const uint64_t units = counters.unitsInUse;
    return (units - units % counters.groupUnits) * counters.unitBytes;
}

PageManagerCounters PageManager::Counters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {unitsInUse_, groupUnits_, kUnitBytes, peakUnits_, reserveBytes_};
}

void PageManager::RunAction() {
    // Counters takes and releases the mutex itself; the mutex is not recursive, so it may be
    // locked here only afterwards.
    const PageManagerCounters counters = Counters();
    LogToChannel(1, "%s: %llu units in use, peak %llu, %llu bytes reserved", name_,
                 static_cast<unsigned long long>(counters.unitsInUse),
                 static_cast<unsigned long long>(counters.peakUnits),
                 static_cast<unsigned long long>(counters.reservedBytes));
    std::lock_guard<std::mutex> lock(mutex_);
    ++actionsRun_;
}

int32_t PageManager::ActionsRun() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return actionsRun_;
}

// The reservation and its entry in the owned ranges stay. Blocks taken earlier must not be given
// back afterwards, since their units now read as free.
void PageManager::ResetForTests() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (base_) madvise(base_, reserveBytes_, MADV_DONTNEED);
    std::fill(used_.begin(), used_.end(), 0);
    for (size_t unit = 0; base_ && unit < reserveBytes_ / kUnitBytes; ++unit)
        owners_[unit].store(nullptr, std::memory_order_relaxed);
    unitsInUse_ = 0;
    peakUnits_ = 0;
    actionsRun_ = 0;
}

// Never destroyed: heaps that are globals give their pages back in their own destructors.
PageManager* GetMainPageManager() {
    static PageManager* manager = new PageManager("main pages", size_t{2048} * kMb);
    return manager;
}

PageManager* GetSecondPageManager() {
    static PageManager* manager = new PageManager("second pages", size_t{256} * kMb);
    return manager;
}

namespace {
PageSource g_pageSources[kPageSourceCount];
std::mutex g_pageSourceMutex;
}  // namespace

PageSource* CreatePageSource(int32_t id, int32_t kind, int32_t diagnostics) {
    if (id < 0 || id >= kPageSourceCount) return nullptr;
    std::lock_guard<std::mutex> lock(g_pageSourceMutex);
    // Creating an id again clears the record in place, so whoever holds the earlier pointer sees
    // the new values and zeroed counts.
    g_pageSources[id] = {id, kind, diagnostics, 0, 0};
    return &g_pageSources[id];
}

void ResetPageSources() {
    std::lock_guard<std::mutex> lock(g_pageSourceMutex);
    for (PageSource& source : g_pageSources) source = {};
}
