/*
 * Counts each kind of event separately, while all three share one last pointer: a direct record
 * and then an area record leave direct 1, area 1 and last at the area record. Only the address is
 * kept, never the contents.
 */
#include "engine/players/event_replication.h"

#include <mutex>

namespace {

std::mutex g_lock;
EventReplication::Counts g_counts;

}  // namespace

namespace EventReplication {

void SendDirect(const void* record) {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_counts.direct;
    g_counts.last = record;
}

void SendImpact(const void* record) {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_counts.impact;
    g_counts.last = record;
}

void SendArea(const void* record, const WorldEntity*, int32_t) {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_counts.area;
    g_counts.last = record;
}

Counts Read() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_counts;
}

void Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_counts = Counts{};
}

}  // namespace EventReplication
