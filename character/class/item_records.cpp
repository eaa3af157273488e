#include "character/class/item_records.h"

#include <vector>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "tasks/data_record_registry.h"

namespace {

struct StoredItemRecord {
    ItemRecord record;
    ItemCurve curve;
    std::vector<float> values;
};

// Cue records are also named in the cue group, so named references to them resolve.
struct StoredCue {
    CueRecord record;
};

struct Stores {
    FiledRecordTable<ItemDefinitionRecord> definitions;
    FiledRecordTable<LoadoutRecord> loadouts;
    FiledRecordTable<StoredItemRecord> itemRecords;
    FiledRecordTable<StoredCue> cues;
};

Stores& TheStores() {
    static Stores stores;
    return stores;
}

template <typename Stored>
const void* FindIn(const FiledRecordTable<Stored>& table, uint64_t key) {
    const int32_t count = table.table.count;
    int32_t low = 0;
    int32_t high = count - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        if (table.table.keys[middle] < key) {
            low = middle + 1;
        } else if (table.table.keys[middle] > key) {
            high = middle - 1;
        } else {
            return table.table.records[middle];
        }
    }
    return nullptr;
}

bool ReadNumber(const PropertyValue* value, float* out) {
    if (value->kind == PropertyKind::kFloat) {
        *out = static_cast<float>(value->floatValue);
        return true;
    }
    if (value->kind != PropertyKind::kInt) return false;
    *out = static_cast<float>(value->intValue);
    return true;
}

void RebuildDefinitions(Stores* s) {
    s->definitions.Rebuild(&DataRecordRegistry::itemTable,
                           [](ItemDefinitionRecord& d) -> void* { return &d; });
}
void RebuildLoadouts(Stores* s) {
    s->loadouts.Rebuild(&DataRecordRegistry::secondTable, [](LoadoutRecord& l) -> void* { return &l; });
}
void RebuildItemRecords(Stores* s) {
    s->itemRecords.Rebuild(&DataRecordRegistry::itemRecordTable,
                           [](StoredItemRecord& r) -> void* { return &r.record; });
}
void RebuildCues(Stores* s) {
    s->cues.Rebuild(&DataRecordRegistry::cueTable, [](StoredCue& c) -> void* { return &c.record; });
}

}  // namespace

namespace ItemRecords {

bool AddDefinitionFromData(uint64_t key, const PropertyTree* data, const char** whyRefused) {
    const uint64_t itemId = WorldBuild::ReadKeyText(data, "itemId");
    if (itemId == 0) {
        *whyRefused = "its \"itemId\" is no key text";
        return false;
    }
    ItemDefinitionRecord definition{
        itemId, static_cast<uint8_t>(data->GetBool(HashName64("extended"), false) ? 1 : 0),
        static_cast<float>(data->GetFloat(HashName64("interval"), 0.0))};
    Stores& s = TheStores();
    s.definitions.stored[key] = definition;
    RebuildDefinitions(&s);
    return true;
}

bool AddLoadoutFromData(uint64_t key, const PropertyTree* data, const char** whyRefused) {
    const PropertyValue* items = data->Find(HashName64("items"));
    if (items == nullptr || items->kind != PropertyKind::kList || items->tree == nullptr ||
        items->tree->Count() > 3) {
        *whyRefused = "its \"items\" is not a list of up to three item keys";
        return false;
    }
    LoadoutRecord loadout{};
    for (size_t i = 0; i < items->tree->Count(); ++i) {
        const PropertyValue* item = items->tree->At(i);
        const uint64_t itemKey =
            item->kind == PropertyKind::kText ? WorldBuild::ParseKeyText(item->text.c_str()) : 0;
        loadout.entries[i] = FindDefinition(itemKey);
        if (loadout.entries[i] == nullptr) {
            *whyRefused = "its \"items\" names an item that is not among the data's items";
            return false;
        }
    }
    Stores& s = TheStores();
    s.loadouts.stored[key] = loadout;
    RebuildLoadouts(&s);
    return true;
}

bool AddItemRecordFromData(uint64_t key, const PropertyTree* data, const char** whyRefused) {
    StoredItemRecord stored{};
    // A record may name no definition: the spawn then refuses the characters whose type names it.
    if (const uint64_t definitionKey = WorldBuild::ReadKeyText(data, "definition"); definitionKey != 0) {
        stored.record.definition = FindDefinition(definitionKey);
        if (stored.record.definition == nullptr) {
            *whyRefused = "its \"definition\" names an item that is not among the data's items";
            return false;
        }
    }
    if (const PropertyValue* curve = data->Find(HashName64("curve")); curve != nullptr) {
        if (curve->kind != PropertyKind::kList || curve->tree == nullptr || curve->tree->Count() == 0) {
            *whyRefused = "its \"curve\" is not a list of numbers";
            return false;
        }
        for (size_t i = 0; i < curve->tree->Count(); ++i) {
            float value = 0.0f;
            if (!ReadNumber(curve->tree->At(i), &value)) {
                *whyRefused = "its \"curve\" is not a list of numbers";
                return false;
            }
            stored.values.push_back(value);
        }
    }
    stored.record.value = static_cast<float>(data->GetFloat(HashName64("value"), 0.0));
    stored.record.count = static_cast<int32_t>(data->GetInt(HashName64("count"), 0));
    Stores& s = TheStores();
    StoredItemRecord& filed = s.itemRecords.stored[key];
    filed = std::move(stored);
    filed.curve = {static_cast<int32_t>(filed.values.size()), filed.values.data()};
    filed.record.curve = filed.values.empty() ? nullptr : &filed.curve;
    RebuildItemRecords(&s);
    return true;
}

bool AddCueFromData(uint64_t key, const PropertyTree* data, const char** whyRefused) {
    const uint64_t cueId = WorldBuild::ReadKeyText(data, "cueId");
    if (cueId == 0) {
        *whyRefused = "its \"cueId\" is no key text";
        return false;
    }
    Stores& s = TheStores();
    StoredCue& filed = s.cues.stored[key];
    filed.record.cueId = cueId;
    NameRegistry::Register(key, &filed.record);
    RebuildCues(&s);
    return true;
}

const ItemDefinitionRecord* FindDefinition(uint64_t key) {
    return static_cast<const ItemDefinitionRecord*>(FindIn(TheStores().definitions, key));
}

const LoadoutRecord* FindLoadout(uint64_t key) {
    return static_cast<const LoadoutRecord*>(FindIn(TheStores().loadouts, key));
}

const ItemRecord* FindItemRecord(uint64_t key) {
    return static_cast<const ItemRecord*>(FindIn(TheStores().itemRecords, key));
}

const CueRecord* FindCue(uint64_t key) {
    return static_cast<const CueRecord*>(FindIn(TheStores().cues, key));
}

int32_t Count() {
    const Stores& s = TheStores();
    return static_cast<int32_t>(s.definitions.stored.size() + s.loadouts.stored.size() +
                                s.itemRecords.stored.size() + s.cues.stored.size());
}

void Reset() {
    Stores& s = TheStores();
    for (const auto& [key, cue] : s.cues.stored) NameRegistry::Unregister(key);
    s.cues.stored.clear();
    s.itemRecords.stored.clear();
    s.loadouts.stored.clear();
    s.definitions.stored.clear();
    RebuildCues(&s);
    RebuildItemRecords(&s);
    RebuildLoadouts(&s);
    RebuildDefinitions(&s);
}

}  // namespace ItemRecords
