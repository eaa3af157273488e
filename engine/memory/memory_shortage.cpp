/*
 * Handles shortage in three ways: a failed check for a block that must exist, counters for skipped
 * work, and a start-up comparison of the planned address space with the process limit. Counting
 * uses atomics, and the mutex guards only the log line and its timing. Writing the line empties
 * the per-heap counters but not the running total. Region sizes must be set before the start-up
 * check, which adds them up.
 */
#include "engine/memory/memory_shortage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/memory/fixed_range.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/page_manager.h"

namespace {

constexpr double kMb = 1024.0 * 1024.0;
// Room for what maps memory after the heaps: thread and fiber stacks, libraries, and the C
// library's per-thread arenas, which reserve 64 MB each (a run maps some 800 MB beside the heaps).
constexpr uint64_t kRoomForTheRest = uint64_t{1024} << 20;

struct Skipped {
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> bytes{0};
};

struct ShortageState {
    Skipped sinceReport[kHeapIdCount];
    std::atomic<uint64_t> total{0};
    std::mutex reportMutex;
    uint64_t lastReportTicks = 0;
    // Tells "no line yet" apart from a last line at tick 0, so the first skip is reported however
    // early it comes.
    bool reported = false;
};

ShortageState& State() {
    static ShortageState* state = new ShortageState;  // frames may still run while statics go
    return *state;
}

const char* HeapName(int32_t heapId) {
    // Tested before the registry is asked, since an id out of range is a failed check there.
    if (heapId < 0 || heapId >= kHeapIdCount) return "no heap";
    Allocator* heap = HeapRegistry::Get(&heapId);
    return heap != nullptr ? heap->Name() : "unregistered";
}

// Called with the report lock held.
bool WriteSkippedLine(ShortageState& state) {
    std::string heaps;
    uint64_t count = 0;
    for (int32_t id = 0; id < kHeapIdCount; ++id) {
        // Read and zeroed in one step: a skip counted meanwhile by another thread falls into this
        // line or the next, where a load and a separate store could lose it.
        const uint64_t skipped = state.sinceReport[id].count.exchange(0, std::memory_order_relaxed);
        const uint64_t bytes = state.sinceReport[id].bytes.exchange(0, std::memory_order_relaxed);
        if (skipped == 0) continue;
        count += skipped;
        char part[160];
        std::snprintf(part, sizeof(part), "%sheap %d (%s): %" PRIu64 " block%s, %" PRIu64 " bytes",
                      heaps.empty() ? "" : "; ", id, HeapName(id), skipped, skipped == 1 ? "" : "s", bytes);
        heaps += part;
    }
    if (count == 0) return false;
    LogToChannel(1, "memory: %" PRIu64 " pieces of per-frame work skipped for want of memory (%s)", count,
                 heaps.c_str());
    return true;
}

uint64_t MappedBytes() {
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    unsigned long pages = 0;
    const int read = std::fscanf(file, "%lu", &pages);
    std::fclose(file);
    // The first field of statm is the mapped size in pages: 1000 pages of 4096 bytes give 4096000.
    // An unreadable file counts as nothing mapped.
    return read == 1 ? uint64_t{pages} * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

void FailForWantOfMemory(int32_t heapId, size_t bytes, const char* what, std::source_location loc) {
    char message[256];
    std::snprintf(message, sizeof(message), "out of memory: heap %s (%d) has no block of %zu bytes for %s",
                  HeapName(heapId), heapId, bytes, what);
    // Logged first, because the check below may not return.
    LogToChannel(1, "%s", message);
    Check(false, "block != nullptr", message, loc);
}

void CountSkippedForWantOfMemory(int32_t heapId, size_t bytes) {
    ShortageState& state = State();
    // An id outside the table is counted under heap 0, so the skip still shows in the line and the
    // total.
    const int32_t id = heapId >= 0 && heapId < kHeapIdCount ? heapId : 0;
    state.sinceReport[id].count.fetch_add(1, std::memory_order_relaxed);
    state.sinceReport[id].bytes.fetch_add(bytes, std::memory_order_relaxed);
    state.total.fetch_add(1, std::memory_order_relaxed);
    const uint64_t now = GetTicks();
    // Never waits, so a frame is not held up by logging; the skip is already counted at this
    // point.
    std::unique_lock<std::mutex> hold(state.reportMutex, std::try_to_lock);
    if (!hold.owns_lock()) return;  // another thread is writing the line
    // With 1000 ticks a second and a last line at 5000, a skip at 5400 is only counted and one at
    // 6000 writes the line.
    if (state.reported && now - state.lastReportTicks < GetTickFrequency()) return;
    state.reported = true;
    state.lastReportTicks = now;
    WriteSkippedLine(state);
}

// Ignores the one-second spacing and leaves its clock as it is.
bool ReportSkippedForWantOfMemory() {
    ShortageState& state = State();
    std::lock_guard<std::mutex> hold(state.reportMutex);
    return WriteSkippedLine(state);
}

uint64_t SkippedForWantOfMemory() {
    return State().total.load(std::memory_order_relaxed);
}

void ResetMemoryShortageForTests() {
    ShortageState& state = State();
    std::lock_guard<std::mutex> hold(state.reportMutex);
    for (Skipped& skipped : state.sinceReport) {
        skipped.count.store(0, std::memory_order_relaxed);
        skipped.bytes.store(0, std::memory_order_relaxed);
    }
    state.total.store(0, std::memory_order_relaxed);
    state.reported = false;
    state.lastReportTicks = 0;
}

uint64_t PlannedReservationBytes() {
    uint64_t bytes = GetMainPageManager()->ReservedBytes() + GetSecondPageManager()->ReservedBytes();
    // Sizes are widened to 64 bits before the shift: 4096 MB is 4294967296 bytes, one more than 32
    // bits can hold.
    for (int32_t i = 0; i < kFixedRangeCount; ++i)
        bytes += uint64_t{GetFixedRange(static_cast<FixedRangeId>(i))->SizeMb()} << 20;
    for (int32_t region = 0; region < kMemoryRegionCount; ++region) bytes += GetMemoryRegionSize(region);
    return bytes;
}

uint64_t AddressSpaceShortfall(uint64_t planned, uint64_t limit, uint64_t used) {
    if (limit == 0) return 0;
    // In MB, a limit of 8192 with 500 used and 7000 planned needs 500 + 7000 + 1024 = 8524, a
    // shortfall of 332.
    const uint64_t needed = used + planned + kRoomForTheRest;
    return needed > limit ? needed - limit : 0;
}

// Call it before the heaps reserve: afterwards their ranges would count twice, as mapped and as
// planned.
bool AddressSpaceAllowsHeaps() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    const uint64_t planned = PlannedReservationBytes();
    const uint64_t used = MappedBytes();
    const uint64_t shortfall = AddressSpaceShortfall(planned, limit.rlim_cur, used);
    if (shortfall == 0) return true;
    // Compared before subtracting, since the unsigned difference would wrap to a huge value when
    // the limit is already used up.
    const uint64_t left =
        limit.rlim_cur > used + kRoomForTheRest ? limit.rlim_cur - used - kRoomForTheRest : 0;
    LogToChannel(
        1,
        "start-up failed: the heaps need %.0f MB of address space and the limit of %.0f MB (ulimit -v) "
        "leaves them %.0f MB; raise it by at least %.0f MB",
        planned / kMb, limit.rlim_cur / kMb, left / kMb, shortfall / kMb);
    return false;
}
