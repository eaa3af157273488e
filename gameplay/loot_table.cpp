/*
 * Keeps two process-wide registries, loot definitions by id and loot tables by id and count,
 * behind one mutex. Registration stores the caller's pointer, and lookups hand that same pointer
 * back after the lock is released, so the mutex protects the maps but not the records. Choosing a
 * team row or a table entry reads only the record passed in and takes no lock.
 */
#include "gameplay/loot_table.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "engine/data/record_registry.h"

namespace {

struct LootStore {
    std::mutex mutex;
    std::unordered_map<uint64_t, const LootDefinition*> definitions;
    std::map<std::pair<uint64_t, int32_t>, const LootTable*> tables;
};

LootStore& Store() {
    static LootStore store;
    return store;
}

// The range test comes first because shifting a 32-bit mask by 32 or more is undefined. Mask 0b100
// shifted right by team 2 leaves 1, so team 2 matches.
bool HasTeam(uint32_t mask, uint8_t team) {
    return team < 32 && (mask >> team & 1u) != 0;
}

}  // namespace

void LootDefinition::Register(const LootDefinition* definition) {
    if (definition == nullptr) return;
    LootStore& store = Store();
    const std::lock_guard guard(store.mutex);
    store.definitions[definition->id] = definition;
}

const LootDefinition* LootDefinition::Find(uint64_t id) {
    LootStore& store = Store();
    const std::lock_guard guard(store.mutex);
    const auto found = store.definitions.find(id);
    return found != store.definitions.end() ? found->second : nullptr;
}

uint64_t LootDefinition::FirstIdForTeam(const LootDefinition* definition, uint8_t team) {
    // The clamp keeps a count above kTeamRows from reading past the array; a zero or negative
    // count skips the loop and gives 0.
    const int32_t rows = definition->teamRowCount < kTeamRows ? definition->teamRowCount : kTeamRows;
    for (int32_t i = 0; i < rows; ++i)
        if (HasTeam(definition->teamRows[i].teamMask, team)) return definition->teamRows[i].id;
    return 0;
}

void LootDefinition::Reset() {
    LootStore& store = Store();
    const std::lock_guard guard(store.mutex);
    store.definitions.clear();
    store.tables.clear();
}

void LootTable::Register(const LootTable* table) {
    if (table == nullptr) return;
    LootStore& store = Store();
    const std::lock_guard guard(store.mutex);
    // Tables with the same id but different counts coexist; registering the same pair again
    // replaces the earlier pointer.
    store.tables[{table->id, table->count}] = table;
}

const LootTable* LootTable::Get(uint64_t id, int32_t count) {
    LootStore& store = Store();
    const std::lock_guard guard(store.mutex);
    const auto found = store.tables.find({id, count});
    return found != store.tables.end() ? found->second : nullptr;
}

const LootTableEntry* LootTable::GetEntry(const LootTable* table, float fraction, uint8_t team) {
    const int32_t entries = table->entryCount < kEntries ? table->entryCount : kEntries;
    for (int32_t i = 0; i < entries; ++i) {
        const LootTableEntry& entry = table->entries[i];
        // Order matters, as the first match wins: with upTo 0.5 then 1.0 and both masks matching,
        // 0.7 passes over the first entry and takes the second.
        if (fraction <= entry.upTo && HasTeam(entry.teamMask, team)) return &entry;
    }
    return nullptr;
}

void LootTable::Reset() {
    // Clears the definitions too, since both registries are emptied together.
    LootDefinition::Reset();
}

uint64_t* GetDefaultLootTableId(uint64_t* out) {
    *out = 0;
    for (int32_t i = 0; i < RecordRegistry::Count(kLootDataRecordType); ++i) {
        const auto* record =
            static_cast<const LootDataRecord*>(RecordRegistry::GetAt(kLootDataRecordType, i));
        if (record != nullptr && record->tableId != 0) {
            *out = record->tableId;
            break;
        }
    }
    return out;
}
