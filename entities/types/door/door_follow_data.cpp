/*
 * Turns the "doorFollow" part of a data tree into state-to-clip tables and binds users to swing
 * doors with them. Apply files the usable tables first, then resolves each binding against the
 * spawned entities and hands the user and a reference to the table to the door. A bad table or
 * binding is logged with its reason and skipped, so the rest still take effect. Filed tables live
 * in one process-wide map, and the name registry is given pointers into them, so they stay until
 * Reset or until a table with the same key replaces them.
 */
#include "entities/types/door/door_follow_data.h"

#include <algorithm>
#include <cinttypes>
#include <map>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/named_ref.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_ticks.h"

namespace {

constexpr int32_t kDataChannel = 1;

// Owns the storage behind one table: entries[i] is the clip for keys[i], and table holds raw
// pointers into both vectors, so neither vector may grow once table is filled.
struct FiledTable {
    std::vector<uint64_t> keys;
    std::vector<DoorFollowEntry> entries;
    DoorFollowTable table{};
};

std::map<uint64_t, std::unique_ptr<FiledTable>>& Filed() {
    static std::map<uint64_t, std::unique_ptr<FiledTable>> tables;
    return tables;
}

// Accepts a null tree, and answers null for a missing member or one of another kind, so callers
// need a single null test.
const PropertyTree* Member(const PropertyTree* tree, const char* name, PropertyKind kind) {
    const PropertyValue* value = tree != nullptr ? tree->Find(HashName64(name)) : nullptr;
    return value != nullptr && value->kind == kind ? value->tree : nullptr;
}

// Gives 0 for an item that is not text; ReadTable takes 0 as an unusable key and refuses the whole
// table.
uint64_t KeyAt(const PropertyTree* list, size_t index) {
    const PropertyValue* value = list->At(index);
    return value->kind == PropertyKind::kText ? WorldBuild::ParseKeyText(value->text.c_str()) : 0;
}

// The table's states sorted, each with its clip; null with the reason when the data is unusable.
std::unique_ptr<FiledTable> ReadTable(const PropertyTree* record, const char** why) {
    const PropertyTree* states = Member(record, "states", PropertyKind::kList);
    const PropertyTree* clips = Member(record, "clips", PropertyKind::kList);
    if (states == nullptr || clips == nullptr || states->Count() != clips->Count() || states->Count() == 0) {
        *why = "it needs as many clips as states, at least one";
        return nullptr;
    }
    std::vector<std::pair<uint64_t, uint64_t>> pairs;
    for (size_t i = 0; i < states->Count(); ++i) {
        pairs.emplace_back(KeyAt(states, i), KeyAt(clips, i));
        if (pairs.back().first == 0 || pairs.back().second == 0) {
            *why = "a state or clip is no key text";
            return nullptr;
        }
    }
    // Sorting puts equal states side by side, which the adjacent search below relies on: states 9,
    // 3, 9 become 3, 9, 9 and the table is refused.
    std::sort(pairs.begin(), pairs.end());
    const auto sameState = [](const auto& a, const auto& b) { return a.first == b.first; };
    if (std::adjacent_find(pairs.begin(), pairs.end(), sameState) != pairs.end()) {
        *why = "a state is listed twice";
        return nullptr;
    }
    auto filed = std::make_unique<FiledTable>();
    for (const auto& [state, clip] : pairs) {
        filed->keys.push_back(state);
        filed->entries.push_back(DoorFollowEntry{clip});
    }
    // Taken only after the last push_back, since a growing vector may move its storage and leave
    // these pointers dangling.
    filed->table = {static_cast<int32_t>(pairs.size()), filed->keys.data(), filed->entries.data()};
    return filed;
}

void FileTables(const PropertyTree* tables) {
    for (size_t i = 0; tables != nullptr && i < tables->Count(); ++i) {
        const PropertyValue* item = tables->At(i);
        const PropertyTree* record = item->kind == PropertyKind::kTree ? item->tree : nullptr;
        const uint64_t key = record != nullptr ? WorldBuild::ReadKeyText(record, "key") : 0;
        const char* why = "it is no object with a key";
        // With key 0 the table is not read and the default reason stands; otherwise ReadTable
        // replaces it on failure.
        std::unique_ptr<FiledTable> filed = key != 0 ? ReadTable(record, &why) : nullptr;
        if (filed == nullptr) {
            LogToChannel(kDataChannel, "door follow data: table %zu not used: %s", i, why);
            continue;
        }
        NameRegistry::Register(key, &filed->table);
        // Moving the unique_ptr hands over ownership without moving the FiledTable itself, so the
        // address just registered stays good.
        Filed()[key] = std::move(filed);
    }
}

// Handles that no longer resolve are skipped and the first match wins. The id is compared
// unsigned, so -1 matches only a script id with all bits set.
WorldEntity* FindSpawned(const std::vector<EntityHandle>& spawned, int64_t id) {
    for (const EntityHandle& handle : spawned) {
        WorldEntity* entity = handle.Resolve();
        if (entity != nullptr && entity->scriptId == static_cast<uint64_t>(id)) return entity;
    }
    return nullptr;
}

bool Bind(const PropertyTree* binding, const std::vector<EntityHandle>& spawned, const char** why) {
    SwingDoorEntity* door =
        binding != nullptr
            ? SwingDoorEntity::Cast(FindSpawned(spawned, binding->GetInt(HashName64("door"), -1)))
            : nullptr;
    WorldEntity* user =
        binding != nullptr ? FindSpawned(spawned, binding->GetInt(HashName64("user"), -1)) : nullptr;
    if (door == nullptr || user == nullptr) {
        *why = "its door or its user is not a spawned door and entity";
        return false;
    }
    const uint64_t table = WorldBuild::ReadKeyText(binding, "table");
    // Only tables filed here count; a name registered elsewhere is refused.
    if (Filed().count(table) == 0) {
        *why = "its table is not filed";
        return false;
    }
    door->BindUser(user, NamedRef::InitFromId(table));
    return true;
}

}  // namespace

namespace DoorFollowData {

// Returns how many bindings took effect, 0 when there is no "doorFollow" object. Tables from
// earlier calls remain usable until Reset.
int32_t Apply(const PropertyTree& root, const std::vector<EntityHandle>& spawned) {
    const PropertyTree* follow = Member(&root, "doorFollow", PropertyKind::kTree);
    if (follow == nullptr) return 0;
    FileTables(Member(follow, "tables", PropertyKind::kList));
    const PropertyTree* bindings = Member(follow, "bindings", PropertyKind::kList);
    int32_t bound = 0;
    for (size_t i = 0; bindings != nullptr && i < bindings->Count(); ++i) {
        const PropertyValue* item = bindings->At(i);
        const char* why = "it is no object";
        if (item->kind == PropertyKind::kTree && Bind(item->tree, spawned, &why)) {
            ++bound;
            continue;
        }
        LogToChannel(kDataChannel, "door follow data: binding %zu not used: %s", i, why);
    }
    return bound;
}

void Reset() {
    // Names are unregistered before the map is cleared, because clearing frees the tables the
    // registry was pointed at.
    for (const auto& [key, table] : Filed()) NameRegistry::Unregister(key);
    Filed().clear();
}

}  // namespace DoorFollowData
