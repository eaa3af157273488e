/*
 * A small fixed array of name and table pairs under one mutex, searched linearly. The registry
 * stores bare pointers and frees no table, so a registered table has to outlive its entry.
 */
#include "events/global_facts.h"

#include <mutex>

namespace {

struct Entry {
    uint64_t name;
    LockedKeyVector* table;
};

std::mutex g_lock;
Entry g_entries[GlobalFacts::kCapacity] = {};
int32_t g_count = 0;

}  // namespace

namespace GlobalFacts {

LockedKeyVector* Find(uint64_t name) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i].name == name) return g_entries[i].table;
    return nullptr;
}

bool Register(uint64_t name, LockedKeyVector* table) {
    if (table == nullptr) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_count == kCapacity) return false;
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i].name == name) return false;
    g_entries[g_count++] = Entry{name, table};
    return true;
}

void Unregister(uint64_t name) {
    std::lock_guard<std::mutex> hold(g_lock);
    // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves C, B. The
    // vacated slot is then cleared.
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_entries[i].name != name) continue;
        g_entries[i] = g_entries[--g_count];
        g_entries[g_count] = Entry{};
        return;
    }
}

KeyedStore* WorldFacts() {
    static KeyedStore table;
    return &table;
}

void RegisterWorldFacts() {
    Register(kWorldFactsName, WorldFacts());
}

// The registry lock is released before the world table's own lock is taken, so the two are never
// held together. The world's table is left unregistered afterwards.
void Reset() {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (Entry& entry : g_entries) entry = Entry{};
        g_count = 0;
    }
    KeyedStore* world = WorldFacts();
    RwExclusiveHold hold(&world->lock);
    SortedKeyVector::Free(&world->vector);
}

}  // namespace GlobalFacts
