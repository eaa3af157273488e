/*
 * Implements the shared shell of a heap: Allocate and Free check the request, take the lock
 * through Hold, and leave the placing of blocks to the DoAlloc, DoFree and DoOwns overrides.
 * BindRange opens a heap and Unbind closes it; between them the bytes in use and the peak are kept
 * here from what the overrides report. Changes that affect the inline allocation paths pass
 * through MarkNotPlain or NoteHeapChanged.
 */
#include "engine/memory/heap.h"

#include <algorithm>
#include <cstring>

#include "engine/core/assert.h"
#include "engine/core/cpu_pause.h"
#include "engine/core/log.h"
#include "engine/memory/address_space.h"
#include "engine/memory/owned_ranges.h"

namespace {

// A heap holds its lock for a few instructions, so a wait for it is mostly over well before a
// yield of the processor would be: a hold tries again after pauses that double, this many
// times, before it waits as the lock does.
constexpr int32_t kHoldTries = 8;

}  // namespace

Heap::Hold::Hold(const Heap& heap) : heap_(heap) {
    for (int32_t attempt = 0; attempt < kHoldTries; ++attempt) {
        if (SpinLock::TryLock(&heap_.lock_)) return;
        // The pauses run 1, 2, 4 up to 128, so 255 at most before the blocking lock below.
        for (int32_t i = 0; i < 1 << attempt; ++i) CpuPause();
    }
    SpinLock::Lock(&heap_.lock_);
}

Heap::Hold::~Hold() {
    SpinLock::Unlock(&heap_.lock_);
}

Heap::~Heap() {
    // Withdraws the registered ranges so that no entry keeps pointing at a destroyed heap.
    if (listed_) RemoveOwnedRanges(this);
}

namespace {
constexpr std::source_location kSiteOfAlloc = std::source_location::current();
}  // namespace

// constinit forces initialisation at compile time, so allocations made by constructors of other
// globals already find a valid site.
constinit const std::source_location Heap::kAllocSite = kSiteOfAlloc;
constinit const std::source_location block_cache::g_allocSite = kSiteOfAlloc;

void* Heap::Alloc(size_t size, size_t alignment) {
    return Allocate(size, alignment, kAllocSite);
}

// Size 0 is served as 1 byte, and the alignment is raised to the configured minimum. Logging and
// zero filling happen after TakeBlock has dropped the lock, so neither makes other threads wait.
void* Heap::Allocate(size_t size, size_t alignment, std::source_location loc) {
    if (!IsPowerOfTwo(alignment)) return nullptr;
    alignment = std::max(alignment, minimumAlignment_.load(std::memory_order_relaxed));
    size = std::max<size_t>(size, 1);
    void* block = TakeBlock(size, alignment, loc);
    if (!block) {
        if (FlagA())
            LogToChannel(1, "heap %s: no block of %zu bytes (aligned to %zu)", Name(), size, alignment);
        return nullptr;
    }
    if (FlagB()) std::memset(block, 0, size);
    return block;
}

void* Heap::TakeBlock(size_t size, size_t alignment, std::source_location loc) {
    Hold hold(*this);
    const int64_t budget = budget_.load(std::memory_order_relaxed);
    // A negative budget means no limit. With a budget of 1000 and 900 in use, a request for 100
    // passes and one for 101 is refused; a budget of 0 refuses everything, since size is at least
    // 1.
    const bool withinBudget = budget < 0 || UseLocked() + size <= static_cast<size_t>(budget);
    if (!Initialised() || IsShutDown() || !withinBudget) return nullptr;
    size_t taken = 0;
    void* block = DoAlloc(size, alignment, loc, &taken);
    if (!block) return nullptr;
    // Charges what DoAlloc reports as taken, which can exceed the request by headers and padding.
    // A separate load and store suffice because the lock is held.
    inUse_.store(inUse_.load(std::memory_order_relaxed) + taken, std::memory_order_relaxed);
    RaisePeakLocked(UseLocked());
    return block;
}

void Heap::Free(void* block, size_t, size_t) {
    if (!block) return;
    GiveBlock(block);
}

// Both a foreign block and one that DoFree rejects leave the count unchanged, as DoFree then
// returns 0.
void Heap::GiveBlock(void* block) {
    Hold hold(*this);
    // A heap without memory has nothing to take back; its blocks went with its range.
    if (!Initialised()) return;
    if (!::Check(DoOwns(block), "heap owns block", "freed block does not belong to this heap")) return;
    const size_t given = DoFree(block);
    const size_t use = inUse_.load(std::memory_order_relaxed);
    // Clamped so that the count stops at 0: giving back 288 with 100 in use leaves 0, not a
    // wrapped value.
    inUse_.store(use - std::min(use, given), std::memory_order_relaxed);
}

void Heap::RaisePeakLocked(size_t bytes) {
    peak_ = std::max(peak_, bytes);
}

// The inline paths of MemAlloc and MemFree keep whether the current heap hands blocks out
// plainly: a change lets them know.
void Heap::MarkNotPlain(uint32_t reason, bool on) {
    const uint32_t before = on ? notPlain_.fetch_or(reason, std::memory_order_relaxed)
                               : notPlain_.fetch_and(~reason, std::memory_order_relaxed);
    // Notifies only when the bit really flips, so setting the same state again costs no update.
    if (((before & reason) != 0) != on) heap_scope_detail::NoteHeapChanged();
}

const char* Heap::Name() const {
    const char* name = name_.load(std::memory_order_relaxed);
    return name ? name : "unnamed heap";
}

size_t Heap::BytesInUse() const {
    Hold hold(*this);
    return UseLocked();
}

size_t Heap::BytesReserved() const {
    Hold hold(*this);
    return size_;
}

size_t Heap::PeakBytesInUse() const {
    Hold hold(*this);
    return PeakLocked();
}

BlockOwnership Heap::Claims(const void* block) const {
    return Initialised() && DoClaims(block) ? BlockOwnership::kMine : BlockOwnership::kNotMine;
}

// The claim is tested without the lock; Free then takes it and checks ownership again before the
// block is given back.
bool Heap::FreeIfMine(void* block, size_t size, size_t alignment) {
    if (!Initialised() || !DoClaims(block)) return false;
    Free(block, size, alignment);
    return true;
}

// DoForget runs before Unbind, while the range and the heap's own lists are still in place.
void Heap::Destroy() {
    Hold hold(*this);
    DoForget();
    Unbind();
}

// A minimum alignment that is not a positive power of two, such as 24, falls back to
// kMinAlignment, and a smaller power is raised to it. Every negative budget is stored as -1.
void Heap::Configure(bool fixedStep, int32_t minimumAlignment, int64_t budget) {
    Hold hold(*this);
    fixedStep_ = fixedStep;
    minimumAlignment_.store(minimumAlignment > 0 && IsPowerOfTwo(static_cast<size_t>(minimumAlignment))
                                ? std::max(kMinAlignment, static_cast<size_t>(minimumAlignment))
                                : kMinAlignment,
                            std::memory_order_relaxed);
    budget_.store(budget < 0 ? -1 : budget, std::memory_order_relaxed);
    MarkNotPlain(kBudget, budget >= 0);
    MarkNotPlain(kRaisedAlignment, minimumAlignment_.load(std::memory_order_relaxed) != kMinAlignment);
}

// The result is reported after the hold ends, so whatever the check handler does runs without this
// heap's lock. An uninitialised heap counts as sound.
bool Heap::Check() {
    bool sound = true;
    {
        Hold hold(*this);
        sound = !Initialised() || DoCheck();
    }
    return ::Check(sound, "heap bookkeeping sound", Name());
}

void* Heap::Query(uintptr_t address) {
    return Owns(reinterpret_cast<const void*>(address)) ? this : nullptr;
}

void Heap::SetName(const char* name) {
    name_.store(name, std::memory_order_relaxed);
}

void Heap::SetFlagA(bool on) {
    flagA_.store(on, std::memory_order_relaxed);
}

void Heap::SetFlagB(bool on) {
    flagB_.store(on, std::memory_order_relaxed);
    MarkNotPlain(kZeroFill, on);
}

// Only new allocations are refused afterwards: GiveBlock does not look at shutDown_, so live
// blocks can still be freed. Mode 0 suppresses the message, and a later BindRange reopens the
// heap.
void Heap::Shutdown(int32_t mode) {
    Hold hold(*this);
    shutDown_.store(true, std::memory_order_relaxed);
    MarkNotPlain(kShutDown, true);
    const size_t live = UseLocked();
    if (mode != 0 && live != 0) LogToChannel(1, "heap %s: %zu bytes live at shutdown", Name(), live);
}

bool Heap::ConfiguredFixedStep() const {
    Hold hold(*this);
    return fixedStep_;
}

bool Heap::Owns(const void* block) const {
    Hold hold(*this);
    return Initialised() && DoOwns(block);
}

// Covers the bound range only. A heap that adds ranges through AddRange needs its own override, or
// GiveBlock would reject blocks from them.
bool Heap::DoOwns(const void* block) const {
    return InRange(block, base_, size_);
}

// Takes no lock itself, because Init and Destroy in the general heaps call it inside their hold.
// Ranges from an earlier binding are withdrawn first, and the counters start again from 0.
void Heap::BindRange(void* base, size_t size, bool listed) {
    if (listed_) RemoveOwnedRanges(this);
    base_ = static_cast<char*>(base);
    size_ = size;
    listed_ = listed;
    if (listed) AddOwnedRange(base, size, this);
    shutDown_.store(false, std::memory_order_relaxed);
    inUse_.store(0, std::memory_order_relaxed);
    peak_ = 0;
    // Stored after the range and counters with release order, so a thread that loads it with
    // acquire sees them filled in.
    initialised_.store(true, std::memory_order_release);
    if (!listed) {
        notPlain_.fetch_and(~uint32_t{kShutDown | kNotBound}, std::memory_order_relaxed);
        return;
    }
    MarkNotPlain(kShutDown, false);
    MarkNotPlain(kNotBound, false);
    // The inline paths keep the range, which changes even where the plain state does not.
    heap_scope_detail::NoteHeapChanged();
}

void Heap::AddRange(void* base, size_t size) {
    // Set here too, so that the next BindRange, Unbind or the destructor withdraws this range
    // along with the others.
    listed_ = true;
    AddOwnedRange(base, size, this);
}

// Closes the heap to new work before its range is forgotten. peak_ is left alone and is zeroed
// only by the next BindRange.
void Heap::Unbind() {
    initialised_.store(false, std::memory_order_release);
    MarkNotPlain(kNotBound, true);
    if (listed_) RemoveOwnedRanges(this);
    listed_ = false;
    base_ = nullptr;
    size_ = 0;
    inUse_.store(0, std::memory_order_relaxed);
}

// Replaces the count outright and does not raise the peak.
void Heap::SetBytesInUse(size_t bytes) {
    inUse_.store(bytes, std::memory_order_relaxed);
}
