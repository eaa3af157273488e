/*
 * Files handlers in a fixed array in registration order, guarded by one lock. Run and RunAll copy
 * what they need under the lock and call handlers after releasing it, so a handler may itself
 * register or run reports.
 */
#include "engine/core/report_list.h"

#include <mutex>

namespace {

struct Entry {
    uint64_t key;
    ReportHandler handler;
};

std::mutex g_lock;
Entry g_entries[ReportList::kCapacity];
int32_t g_count = 0;

ReportHandler Find(uint64_t key) {
    const std::lock_guard hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i].key == key) return g_entries[i].handler;
    return nullptr;
}

}  // namespace

namespace ReportList {

bool Register(uint64_t key, ReportHandler handler) {
    if (handler == nullptr) return false;
    const std::lock_guard hold(g_lock);
    // The first handler filed under a key stays; a second one is refused, not swapped in.
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i].key == key) return false;
    if (g_count == kCapacity) return false;
    g_entries[g_count++] = {key, handler};
    return true;
}

bool Run(uint64_t key, void* context, FixedString* text) {
    const ReportHandler handler = Find(key);
    if (handler == nullptr) return false;
    handler(context, text);
    return true;
}

int32_t RunAll(void* context, FixedString* text) {
    Entry copy[kCapacity];
    int32_t count = 0;
    {
        const std::lock_guard hold(g_lock);
        count = g_count;
        for (int32_t i = 0; i < count; ++i) copy[i] = g_entries[i];
    }
    // Handlers run outside the lock: a report may take the locks of what it reports on.
    for (int32_t i = 0; i < count; ++i) copy[i].handler(context, text);
    // The number copied, so reports filed by a handler during this call neither run nor count
    // until the next one.
    return count;
}

int32_t Count() {
    const std::lock_guard hold(g_lock);
    return g_count;
}

}  // namespace ReportList
