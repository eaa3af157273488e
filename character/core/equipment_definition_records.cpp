/*
 * Turns piece records into a lookup table that others find by name through the registry. A record
 * that passes its checks enters an ordered map, from which the parallel name and definition arrays
 * are rebuilt and the table registered again. One store, shared by all calls, owns the definitions
 * and the table that point into each other.
 */
#include "character/core/equipment_definition_records.h"

#include <cmath>
#include <map>
#include <vector>

#include "character/core/hit_response_set.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"

namespace {

constexpr double kMaxDistanceLimit = 1000.0;

// Map nodes stay in place; the table's arrays are rebuilt from the map after each record, in
// the map's (unsigned) key order, which the lookup's binary search needs.
struct Store {
    std::map<uint64_t, PieceDefinition> definitions;
    std::vector<uint64_t> names;
    std::vector<const PieceDefinition*> records;
    PieceDefinitionTable table{};
};

// Allocated once and never deleted, so the registered table's address stays valid until the
// program ends.
Store& TheStore() {
    static auto* store = new Store;
    return *store;
}

void RebuildTable(Store* store) {
    store->names.clear();
    store->records.clear();
    // Binding by reference matters: the address stored below must be that of the map's node, not
    // of a loop copy.
    for (const auto& [name, definition] : store->definitions) {
        store->names.push_back(name);
        store->records.push_back(&definition);
    }
    // Filled only after both loops' pushes, since a growing vector may move its array.
    store->table = PieceDefinitionTable{static_cast<int32_t>(store->names.size()), store->names.data(),
                                        store->records.data()};
    NameRegistry::Register(kPieceDefinitionTableName, &store->table);
}

// An absent flag succeeds and leaves the caller's default; only a value of another kind fails.
bool ReadFlag(const PropertyTree* record, const char* name, bool* out) {
    const PropertyValue* value = record->Find(HashName64(name));
    if (value == nullptr) return true;
    if (value->kind != PropertyKind::kBool) return false;
    *out = value->boolValue;
    return true;
}

}  // namespace

namespace EquipmentDefinitionRecords {

bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused) {
    PieceDefinition read{};
    read.category = WorldBuild::ReadKeyText(record, "category");
    read.hitEffect = WorldBuild::ReadKeyText(record, "hitEffect");
    read.hitAttachedEffect = WorldBuild::ReadKeyText(record, "hitAttachedEffect");
    read.detachEffect = WorldBuild::ReadKeyText(record, "detachEffect");
    read.detachAttachedEffect = WorldBuild::ReadKeyText(record, "detachAttachedEffect");
    const double distance = record->Find(HashName64("maxDistance")) == nullptr
                                ? -1.0
                                : record->GetFloat(HashName64("maxDistance"), std::nan(""));
    bool notForImpacts = false;
    bool lowLevelOnly = false;
    // The negated comparison also refuses a distance that is not a number, which a plain
    // greater-than test would let through.
    if (read.category == 0 || !(std::fabs(distance) <= kMaxDistanceLimit) ||
        !ReadFlag(record, "notForImpacts", &notForImpacts) ||
        !ReadFlag(record, "lowLevelOnly", &lowLevelOnly)) {
        *whyRefused =
            "it is not a category with a maxDistance within 1000 and true or false notForImpacts and "
            "lowLevelOnly";
        return false;
    }
    read.maxDistance = static_cast<float>(distance);
    read.pieceFlags = static_cast<uint8_t>((notForImpacts ? PieceDefinition::kNotForImpacts : 0) |
                                           (lowLevelOnly ? PieceDefinition::kLowLevelOnly : 0));
    Store& store = TheStore();
    // A key seen before has its definition replaced.
    store.definitions[key] = read;
    RebuildTable(&store);
    return true;
}

void Reset() {
    // The name goes first, so it cannot lead to a table whose arrays are being emptied.
    NameRegistry::Unregister(kPieceDefinitionTableName);
    Store& store = TheStore();
    store.definitions.clear();
    store.names.clear();
    store.records.clear();
    store.table = PieceDefinitionTable{};
}

}  // namespace EquipmentDefinitionRecords
