/*
 * Holds locators, definition entries and noted class keys in three fixed arrays guarded by g_lock.
 * Each array fills from the front and is searched in order up to its count. Slots are not moved or
 * removed singly, so a returned pointer keeps its place until Reset lets the slots be used again.
 */
#include "engine/data/definition_store.h"

#include <mutex>

#include "engine/world/world.h"

namespace {

std::mutex g_lock;
DefinitionLocator g_locators[DefinitionStore::kLocatorCapacity];
int32_t g_count = 0;
DefinitionStore::Entry g_entries[DefinitionStore::kEntryCapacity];
int32_t g_entryCount = 0;
constexpr int32_t kClassCapacity = 64;
uint64_t g_classes[kClassCapacity];
int32_t g_classCount = 0;

// The helpers ending in Locked expect the caller to hold g_lock; it is not recursive, so they must
// not take it themselves.
DefinitionStore::Entry* FindEntryLocked(uint64_t id) {
    for (int32_t i = 0; i < g_entryCount; ++i)
        if (g_entries[i].id == id) return &g_entries[i];
    return nullptr;
}

DefinitionStore::Entry* AddEntryLocked(uint64_t id, bool available, int32_t status) {
    if (g_entryCount >= DefinitionStore::kEntryCapacity) return nullptr;
    g_entries[g_entryCount] = DefinitionStore::Entry{id, status, static_cast<uint8_t>(available ? 1 : 0)};
    return &g_entries[g_entryCount++];
}

DefinitionLocator* FindLocked(uint64_t name) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_locators[i].name == name) return &g_locators[i];
    return nullptr;
}

}  // namespace

const DefinitionLocator* DefinitionStore::Find(uint64_t name) {
    std::lock_guard<std::mutex> hold(g_lock);
    return FindLocked(name);
}

bool DefinitionStore::AddLocator(uint64_t name, const Transform& transform) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Looked up before the capacity check, so a known name can still be changed when the array is
    // full. The change is made in place and shows through pointers Find gave out earlier.
    if (DefinitionLocator* existing = FindLocked(name)) {
        existing->transform = transform;
        return true;
    }
    if (g_count >= kLocatorCapacity) return false;
    g_locators[g_count++] = DefinitionLocator{name, transform};
    return true;
}

const DefinitionStore::Entry* DefinitionStore::FindEntry(uint64_t id) {
    if (id == 0) return nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    // An entry already present wins over the name registry, so one set as unavailable is returned
    // as such and not remade as usable.
    if (const Entry* entry = FindEntryLocked(id)) return entry;
    if (NameRegistry::Get(id) == nullptr) return nullptr;
    // g_lock is held from the search to here, so two first looks at one id cannot add it twice. A
    // full array gives null.
    return AddEntryLocked(id, true, kUsableStatus);
}

bool DefinitionStore::IsAvailable(const Entry* entry) {
    return entry != nullptr && entry->available != 0;
}

bool DefinitionStore::SetEntry(uint64_t id, bool available, int32_t status) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (Entry* entry = FindEntryLocked(id)) {
        entry->available = available ? 1 : 0;
        entry->status = status;
        return true;
    }
    return AddEntryLocked(id, available, status) != nullptr;
}

Mutex* DefinitionStore::GetMutex() {
    // Separate from g_lock, which the store's own functions use.
    static Mutex mutex;
    return &mutex;
}

void DefinitionStore::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
    g_entryCount = 0;
    g_classCount = 0;
}

void DefinitionStore::NoteClass(uint64_t classKey) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_classCount; ++i)
        if (g_classes[i] == classKey) return;
    // Once 64 different keys are held, a further one is not kept and IsClassNoted answers false
    // for it.
    if (g_classCount < kClassCapacity) g_classes[g_classCount++] = classKey;
}

bool DefinitionStore::IsClassNoted(uint64_t classKey) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int32_t i = 0; i < g_classCount; ++i)
        if (g_classes[i] == classKey) return true;
    return false;
}
