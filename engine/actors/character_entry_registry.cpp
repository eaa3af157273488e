/*
 * Hands out ids for entries in a fixed global table, with one mutex guarding both the table and
 * the id counter. Each public call takes the lock once and the helpers rely on it being held,
 * since std::mutex cannot be locked again by the same thread.
 */
#include "engine/actors/character_entry_registry.h"

#include <limits>
#include <mutex>

namespace {

struct Entry {
    // An id of kNoEntry marks a free slot, so assigning a default Entry frees it.
    int32_t id = CharacterEntryRegistry::kNoEntry;
    uint64_t key = 0;
    EntityHandle character;
};

std::mutex g_lock;
Entry g_entries[CharacterEntryRegistry::kCapacity];
int32_t g_nextId = 0;

// Under the lock.
Entry* EntryOf(int32_t id) {
    // Without this test kNoEntry would match the first free slot and pass for a filed entry.
    if (id == CharacterEntryRegistry::kNoEntry) return nullptr;
    for (Entry& entry : g_entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

// Under the lock. Ids count up and start again at 0 past the largest; one still filed is
// skipped, so two entries never share an id.
int32_t TakeId() {
    for (;;) {
        const int32_t id = g_nextId;
        // After id 2147483647 the next is 0, which avoids signed overflow and keeps ids clear of
        // kNoEntry.
        g_nextId = id == std::numeric_limits<int32_t>::max() ? 0 : id + 1;
        // The loop ends because the table holds far fewer entries than there are ids.
        if (EntryOf(id) == nullptr) return id;
    }
}

}  // namespace

namespace CharacterEntryRegistry {

int32_t File(const WorldEntity* character, uint64_t key) {
    if (character == nullptr) return kNoEntry;
    const std::lock_guard<std::mutex> hold(g_lock);
    Entry* free = nullptr;
    for (Entry& entry : g_entries) {
        if (entry.id != kNoEntry) continue;
        free = &entry;
        break;
    }
    if (free == nullptr) return kNoEntry;
    free->id = TakeId();
    free->key = key;
    free->character = character->GetHandle();
    return free->id;
}

bool Release(int32_t id) {
    const std::lock_guard<std::mutex> hold(g_lock);
    Entry* entry = EntryOf(id);
    if (entry == nullptr) return false;
    *entry = Entry{};
    return true;
}

bool Find(int32_t id, uint64_t* key, EntityHandle* character) {
    const std::lock_guard<std::mutex> hold(g_lock);
    const Entry* entry = EntryOf(id);
    if (entry == nullptr) return false;
    *key = entry->key;
    *character = entry->character;
    return true;
}

int32_t Count() {
    const std::lock_guard<std::mutex> hold(g_lock);
    int32_t count = 0;
    for (const Entry& entry : g_entries)
        if (entry.id != kNoEntry) ++count;
    return count;
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (Entry& entry : g_entries) entry = Entry{};
    // Ids repeat from here on, so one kept from before the reset can match a newer entry.
    g_nextId = 0;
}

}  // namespace CharacterEntryRegistry
