/*
 * Keeps a stack of temporary scopes per job, or per thread outside jobs, linked through each
 * scope's outer pointer. Begin pushes a scope, TempAlloc puts header-prefixed blocks on the
 * innermost scope's list, and End frees that list and pops the scope. Byte counts go to the
 * scope's optional zone record, atomically, so that several threads can share one record.
 */
#include "engine/memory/zone_scope.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "engine/core/assert.h"
#include "engine/jobs/job_local.h"

namespace {

// Each temporary block carries a header linking it into its scope; 16 bytes keep the
// payload 16-byte aligned.
struct alignas(16) TempBlock {
    TempBlock* next;
    size_t size;
};

// The innermost zone scope of the running job (or of this thread outside jobs).
ZoneScope*& InnerZone() {
    static const JobLocalSlot slot = RegisterJobLocal(sizeof(ZoneScope*));
    return *static_cast<ZoneScope**>(GetJobLocal(slot));
}

void AddZoneBytes(ZoneRecord* zone, size_t size) {
    if (!zone) return;
    std::atomic_ref<size_t> used(zone->bytesUsed);
    std::atomic_ref<size_t> peak(zone->peakBytes);
    size_t now = used.fetch_add(size, std::memory_order_relaxed) + size;
    // When the exchange fails, seen is reloaded, so the loop stops as soon as another thread has
    // raised the peak to now or higher.
    size_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

}  // namespace

void ZoneScope::Begin(ZoneScope* scope, uint32_t flags, ZoneRecord* zone, std::source_location loc) {
    if (!Check(scope != nullptr, "scope != nullptr", "zone scope missing", loc)) return;
    ZoneScope*& inner = InnerZone();
    scope->outer = inner;
    scope->zone = zone;
    scope->blocks = nullptr;
    scope->flags = flags;
    inner = scope;
}

void ZoneScope::End(ZoneScope* scope) {
    ZoneScope*& inner = InnerZone();
    // A refused End frees nothing and leaves the stack as it was.
    if (!Check(scope != nullptr && scope == inner, "scope == innermost",
               "zone scope ended out of order or on another thread")) {
        return;
    }
    size_t freed = 0;
    for (TempBlock* block = static_cast<TempBlock*>(scope->blocks); block;) {
        // Read before the free, after which the header is gone.
        TempBlock* next = block->next;
        freed += block->size;
        std::free(block);
        block = next;
    }
    scope->blocks = nullptr;
    if (scope->zone)
        std::atomic_ref<size_t>(scope->zone->bytesUsed).fetch_sub(freed, std::memory_order_relaxed);
    inner = scope->outer;
}

namespace {
std::atomic<size_t> g_tempAllocLimit{0};
}  // namespace

void SetTempAllocLimitForTests(size_t bytes) {
    g_tempAllocLimit.store(bytes, std::memory_order_relaxed);
}

void* TempAlloc(size_t size) {
    ZoneScope* scope = InnerZone();
    if (!scope) return nullptr;
    const size_t limit = g_tempAllocLimit.load(std::memory_order_relaxed);
    if (limit != 0 && size > limit) return nullptr;
    // Without this, adding the header could wrap to a tiny request.
    if (size > SIZE_MAX - sizeof(TempBlock)) return nullptr;
    void* raw = nullptr;
    if (posix_memalign(&raw, alignof(TempBlock), sizeof(TempBlock) + size) != 0) return nullptr;
    TempBlock* block = static_cast<TempBlock*>(raw);
    block->next = static_cast<TempBlock*>(scope->blocks);
    block->size = size;
    scope->blocks = block;
    AddZoneBytes(scope->zone, size);
    // Steps over the header to the payload; End reaches the header through the list, not through
    // this pointer.
    return block + 1;
}
