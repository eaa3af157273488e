/*
 * Keeps named entries in one vector, where SetEntryId ties a name to an id and the setters then
 * find the entry by that id. The id must therefore be given before a value is set.
 */
#include "engine/data/engine_bus.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
std::vector<EngineBusEntry> g_busEntries;

// The first entry added wins when two names share an id.
EngineBusEntry* BusEntryById(int32_t id) {
    for (EngineBusEntry& entry : g_busEntries) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}
}  // namespace

namespace EngineBus {

void SetEntryId(const char* name, int32_t id) {
    for (EngineBusEntry& entry : g_busEntries) {
        if (std::strncmp(entry.name, name, sizeof(entry.name)) == 0) {
            // Only the id changes; values set earlier stay with the entry.
            entry.id = id;
            return;
        }
    }
    EngineBusEntry entry = {};
    std::snprintf(entry.name, sizeof(entry.name), "%s", name);
    entry.id = id;
    // Growing the vector may move its entries, so pointers from FindById and FindByName hold only
    // until a new name is added.
    g_busEntries.push_back(entry);
}

void SetFloat(int32_t id, float value) {
    if (EngineBusEntry* entry = BusEntryById(id)) {
        entry->value = value;
        entry->hasValue = true;
    }
}

void SetPair(int32_t id, float first, float second) {
    if (EngineBusEntry* entry = BusEntryById(id)) {
        entry->pair[0] = first;
        entry->pair[1] = second;
        entry->hasPair = true;
    }
}

const EngineBusEntry* FindById(int32_t id) {
    return BusEntryById(id);
}

const EngineBusEntry* FindByName(const char* name) {
    for (const EngineBusEntry& entry : g_busEntries) {
        if (std::strncmp(entry.name, name, sizeof(entry.name)) == 0) return &entry;
    }
    return nullptr;
}

void ResetForTests() {
    g_busEntries.clear();
}

}  // namespace EngineBus
