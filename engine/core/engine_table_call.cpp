/*
 * Overwrites one shared record with the latest call's value and table and raises its call count,
 * all under one mutex, so a reader copies three matching fields.
 */
#include "engine/core/engine_table_call.h"

#include <mutex>

namespace {

std::mutex g_mutex;
EngineTableCallRecord g_last;

}  // namespace

void EngineTableCall(uint64_t value, const void* table) {
    const std::lock_guard guard(g_mutex);
    g_last.value = value;
    g_last.table = table;
    ++g_last.calls;
}

EngineTableCallRecord GetLastEngineTableCall() {
    const std::lock_guard guard(g_mutex);
    return g_last;
}

void ResetEngineTableCalls() {
    const std::lock_guard guard(g_mutex);
    g_last = EngineTableCallRecord{};
}
