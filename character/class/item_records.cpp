/*
 * Reads item definitions, loadouts, item records and cues from property trees and keeps them in
 * one shared set of stores. Each Add function checks its whole input first, then files the record,
 * rebuilds that store's key table and hands the table to the data-record registry, so a refused
 * record changes nothing. Lookups by key go through the same tables. Loadouts and item records
 * hold pointers to definitions, so the definitions they name have to be added before them. An
 * item's action is filed beside its definition, by item id and not by definition key.
 */
#include "character/class/item_records.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "character/core/action_record.h"
#include "character/core/item_data.h"
#include "engine/core/name_hash.h"
#include "engine/data/curve_points.h"
#include "engine/data/data_loader.h"
#include "engine/data/keyed_record_store.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "tasks/data_record_registry.h"

namespace {

// The record's curve pointer leads to `curve`, and that in turn to the numbers in `values`, so all
// three are kept together and live equally long.
struct StoredItemRecord {
    ItemRecord record;
    ItemCurve curve;
    std::vector<float> values;
};

// An action record with the curve set it points at; the curves point into the point lists.
struct StoredAction {
    ActionRecord record;
    ActionCurveEntry curves;
    std::vector<CurvePoint> pointsA;
    std::vector<CurvePoint> pointsB;
    // These two are carried here only until AddDefinitionFromData copies them into the definition;
    // the action record has no part in them.
    float cooldown = 0.0f;
    uint64_t hitDefinition = 0;
};

constexpr double kDefaultUseCooldown = 1.0;
constexpr double kAmountLimit = 10000.0;

// Cue records are also named in the cue group, so named references to them resolve.
struct StoredCue {
    CueRecord record;
};

struct Stores {
    KeyedRecordStore<ItemDefinitionRecord> definitions;
    KeyedRecordStore<LoadoutRecord> loadouts;
    KeyedRecordStore<StoredItemRecord> itemRecords;
    KeyedRecordStore<StoredCue> cues;
    KeyedRecordStore<StoredAction> actions;  // by item id
};

// Built on the first call, so the stores exist whenever they are first asked for.
Stores& TheStores() {
    static Stores stores;
    return stores;
}

// The record the store's table gives for the key: what the registry's readers find too.
template <typename Stored>
const void* FindIn(const KeyedRecordStore<Stored>& store, uint64_t key) {
    // Sees only what the last rebuild put in the table: a record added to the store is not found
    // here until its Rebuild function has run. The pointer is untyped, and callers cast it to the
    // type that the Rebuild function's lambda returns.
    return KeyedRecordTable::Find(store.Table(), key);
}

// Fills `out` as it goes, so after a refusal it may be half written and has to be thrown away.
// Missing fields are not errors: they take the default given at each read.
bool ReadAction(const PropertyTree* data, StoredAction* out, const char** whyRefused) {
    const int64_t value = data->GetInt(HashName64("value"), 0);
    // Checked at 64 bits before the cast, so 2147483648 is refused and does not wrap to a negative
    // value.
    if (value < INT32_MIN || value > INT32_MAX) {
        *whyRefused = "its action's \"value\" is no 32-bit whole number";
        return false;
    }
    out->record.actionValue = static_cast<int32_t>(value);
    const PropertyValue* curveA = data->Find(HashName64("curveA"));
    const PropertyValue* curveB = data->Find(HashName64("curveB"));
    // A curve that is absent is accepted and leaves its point list empty; only one that is present
    // but malformed is refused.
    if ((curveA != nullptr && !ReadCurvePoints(curveA, &out->pointsA)) ||
        (curveB != nullptr && !ReadCurvePoints(curveB, &out->pointsB))) {
        *whyRefused = "its action's curve is not a list of [x, y] points with x ascending";
        return false;
    }
    const double fixedTime = data->GetFloat(HashName64("fixedTime"), 0.0);
    // Written as a negated range so that NaN, which fails every comparison, is refused too. The
    // amount and cooldown checks below are built the same way.
    if (!(fixedTime >= 0.0 && fixedTime <= 3600.0)) {
        *whyRefused = "its action's \"fixedTime\" is not 0 to 3600 seconds";
        return false;
    }
    out->curves.weightFixedTime = static_cast<float>(fixedTime);
    const double amount = data->GetFloat(HashName64("amount"), 0.0);
    const double cooldown = data->GetFloat(HashName64("cooldown"), kDefaultUseCooldown);
    if (!(amount >= 0.0 && amount <= kAmountLimit) || !(cooldown >= 0.0 && cooldown <= 3600.0)) {
        *whyRefused = "its action's \"amount\" (0 to 10000) or \"cooldown\" (0 to 3600 s) is out of range";
        return false;
    }
    out->record.baseAmount = static_cast<float>(amount);
    out->cooldown = static_cast<float>(cooldown);
    out->hitDefinition = WorldBuild::ReadKeyText(data, "source");
    return true;
}

// The curves point into the filed record's own lists, so they are set once it is in place.
void FileAction(Stores* s, uint64_t itemId, StoredAction&& read) {
    // Filed by item id, so two definitions with the same itemId share one action, and the one
    // filed last replaces the other.
    StoredAction& filed = s->actions.FindOrAdd(itemId);
    filed = std::move(read);
    filed.record.itemId = itemId;
    // Moving the action brings the point lists along but not valid pointers into its new place, so
    // the curve views and curveSet are set from `filed`, never from `read`. They hold as long as
    // the filed record keeps its address and its lists are not resized.
    filed.curves.weightCurveA = {filed.pointsA.data(), static_cast<int32_t>(filed.pointsA.size())};
    filed.curves.weightCurveB = {filed.pointsB.data(), static_cast<int32_t>(filed.pointsB.size())};
    filed.record.curveSet = &filed.curves;
    // An item used for an action has data for its type (its type is its id).
    ItemData data{};
    data.typeName = itemId;
    Item::FileData(data);
}

// The table gives out the stored record itself, so its entries match the cast in FindDefinition.
// Call this after each change to the store: both the registry and the lookups here work from the
// table.
void RebuildDefinitions(Stores* s) {
    s->definitions.RebuildTable([](ItemDefinitionRecord& d) -> void* { return &d; });
    GameDataRecords::FileTable(&DataRecordRegistry::itemTable, s->definitions.Table());
}
void RebuildLoadouts(Stores* s) {
    s->loadouts.RebuildTable([](LoadoutRecord& l) -> void* { return &l; });
    GameDataRecords::FileTable(&DataRecordRegistry::secondTable, s->loadouts.Table());
}
void RebuildItemRecords(Stores* s) {
    // The table points at the inner ItemRecord, not at the StoredItemRecord around it, because
    // FindItemRecord and the registry's readers take the entry for an ItemRecord.
    s->itemRecords.RebuildTable([](StoredItemRecord& r) -> void* { return &r.record; });
    GameDataRecords::FileTable(&DataRecordRegistry::itemRecordTable, s->itemRecords.Table());
}
void RebuildCues(Stores* s) {
    s->cues.RebuildTable([](StoredCue& c) -> void* { return &c.record; });
    GameDataRecords::FileTable(&DataRecordRegistry::cueTable, s->cues.Table());
}

// "flags": a list of the bit numbers (0 to 63) set in the definition's flag word.
bool ReadFlagWord(const PropertyTree* data, uint64_t* out, const char** whyRefused) {
    *out = 0;
    const PropertyValue* flags = data->Find(HashName64("flags"));
    if (flags == nullptr) return true;
    // A null `bits` stands for malformed input from here on: a value that is no list starts that
    // way, and a bad element sets it and so ends the loop. The list [0, 3] gives the word 9, and
    // an empty list is accepted and gives 0.
    const PropertyTree* bits = flags->kind == PropertyKind::kList ? flags->tree : nullptr;
    for (size_t i = 0; bits != nullptr && i < bits->Count(); ++i) {
        const PropertyValue* bit = bits->At(i);
        if (bit->kind != PropertyKind::kInt || bit->intValue < 0 || bit->intValue > 63) bits = nullptr;
        // The one is 64 bits wide because bit numbers reach 63; a plain int could not be shifted
        // that far.
        if (bits != nullptr) *out |= uint64_t{1} << bit->intValue;
    }
    if (bits != nullptr) return true;
    *whyRefused = "its \"flags\" is not a list of bit numbers from 0 to 63";
    return false;
}

}  // namespace

namespace ItemRecords {

bool AddDefinitionFromData(uint64_t key, const PropertyTree* data, const char** whyRefused) {
    const uint64_t itemId = WorldBuild::ReadKeyText(data, "itemId");
    if (itemId == 0) {
        *whyRefused = "its \"itemId\" is no key text";
        return false;
    }
    const int64_t setIndex = data->GetInt(HashName64("sequenceSet"), 0);
    if (setIndex < 0 || setIndex > INT32_MAX) {
        *whyRefused = "its \"sequenceSet\" is no set index";
        return false;
    }
    // The casts are needed because braces allow no narrowing from int or double. The values go by
    // position to the first four fields, so reordering those fields in the struct changes what is
    // read here.
    ItemDefinitionRecord definition{
        itemId, static_cast<uint8_t>(data->GetBool(HashName64("extended"), false) ? 1 : 0),
        static_cast<float>(data->GetFloat(HashName64("interval"), 0.0)),
        static_cast<uint8_t>(data->GetBool(HashName64("restricted"), false) ? 1 : 0)};
    definition.sequenceSetIndex = static_cast<int32_t>(setIndex);
    if (!ReadFlagWord(data, &definition.flagWord, whyRefused)) return false;
    const int64_t typeCode = data->GetInt(HashName64("type"), 0);
    if (typeCode < 0 || typeCode > INT32_MAX) {
        *whyRefused = "its \"type\" is no type code";
        return false;
    }
    definition.typeCode = static_cast<int32_t>(typeCode);
    definition.presetKey = WorldBuild::ReadKeyText(data, "preset");
    definition.usesModeKey = data->GetBool(HashName64("modeKey"), false) ? 1 : 0;
    const char* names[2] = {data->GetText(HashName64("name"), ""),
                            data->GetText(HashName64("secondName"), "")};
    for (int32_t i = 0; i < 2; ++i) {
        // A 31-character name and its terminator fill the 32 bytes exactly; this check is what
        // keeps the strcpy below within the array.
        if (std::strlen(names[i]) >= ItemDefinitionRecord::kNameLength) {
            *whyRefused = "its \"name\" or \"secondName\" is longer than 31 characters";
            return false;
        }
        std::strcpy(definition.names[i], names[i]);
    }
    // Without an "action" this stays at its defaults and the definition gets a useCooldown of 0.
    // With an "action" that names no cooldown, ReadAction gives it 1 second.
    StoredAction action{};
    const PropertyValue* actionData = data->Find(HashName64("action"));
    if (actionData != nullptr && (actionData->kind != PropertyKind::kTree || actionData->tree == nullptr)) {
        *whyRefused = "its \"action\" is not an object";
        return false;
    }
    if (actionData != nullptr && !ReadAction(actionData->tree, &action, whyRefused)) return false;
    definition.useCooldown = action.cooldown;
    definition.hitDefinition = action.hitDefinition;
    Stores& s = TheStores();
    // The last check is behind, so nothing is filed for a refused definition. The cooldown and hit
    // definition were taken above, before the action is moved from.
    if (actionData != nullptr) FileAction(&s, itemId, std::move(action));
    s.definitions.FindOrAdd(key) = definition;
    RebuildDefinitions(&s);
    return true;
}

// Walks the whole store, since the table is keyed by definition key and not by item id. If several
// definitions share the id, the first one visited is returned.
const ItemDefinitionRecord* FindDefinitionOfItem(uint64_t itemId) {
    const ItemDefinitionRecord* found = nullptr;
    TheStores().definitions.ForEach([&](uint64_t, const ItemDefinitionRecord& d) {
        if (found == nullptr && d.itemId == itemId) found = &d;
    });
    return found;
}

bool AddLoadoutFromData(uint64_t key, const PropertyTree* data, const char** whyRefused) {
    const PropertyValue* items = data->Find(HashName64("items"));
    // The limit of three matches the size of the loadout's entries array, which the loop below
    // indexes without a further check.
    if (items == nullptr || items->kind != PropertyKind::kList || items->tree == nullptr ||
        items->tree->Count() > 3) {
        *whyRefused = "its \"items\" is not a list of up to three item keys";
        return false;
    }
    // Starts with all entries null, so a list of two items leaves the third null. An element that
    // is not text becomes key 0 and goes through the same lookup as the others.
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
    s.loadouts.FindOrAdd(key) = loadout;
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
        // An empty list is refused here, while leaving "curve" out is allowed and ends as a null
        // curve pointer.
        if (curve->kind != PropertyKind::kList || curve->tree == nullptr || curve->tree->Count() == 0) {
            *whyRefused = "its \"curve\" is not a list of numbers";
            return false;
        }
        for (size_t i = 0; i < curve->tree->Count(); ++i) {
            float value = 0.0f;
            if (!ReadDataNumber(curve->tree->At(i), &value)) {
                *whyRefused = "its \"curve\" is not a list of numbers";
                return false;
            }
            stored.values.push_back(value);
        }
    }
    stored.record.value = static_cast<float>(data->GetFloat(HashName64("value"), 0.0));
    stored.record.count = static_cast<int32_t>(data->GetInt(HashName64("count"), 0));
    Stores& s = TheStores();
    StoredItemRecord& filed = s.itemRecords.FindOrAdd(key);
    filed = std::move(stored);
    // Set after the move, from the filed record's own list; pointers taken from `stored` would
    // lead to a local that is about to end.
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
    StoredCue& filed = s.cues.FindOrAdd(key);
    filed.record.cueId = cueId;
    // The name registry keeps the address of the filed record, which is why Reset has to
    // unregister the key before it clears the cues.
    NameRegistry::Register(key, &filed.record);
    RebuildCues(&s);
    return true;
}

const ItemDefinitionRecord* FindDefinition(uint64_t key) {
    return static_cast<const ItemDefinitionRecord*>(FindIn(TheStores().definitions, key));
}

const ActionRecord* FindActionOfItem(uint64_t itemId) {
    const StoredAction* found = TheStores().actions.Find(itemId);
    return found != nullptr ? &found->record : nullptr;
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
    // Actions are left out of the sum, as they are filed along with a definition and not as
    // records of their own.
    return s.definitions.Count() + s.loadouts.Count() + s.itemRecords.Count() + s.cues.Count();
}

void Reset() {
    Stores& s = TheStores();
    // The keys to unregister come from the store itself, so this has to run before the clear. The
    // same holds for the item data filed with the actions.
    s.cues.ForEach([](uint64_t key, const StoredCue&) { NameRegistry::Unregister(key); });
    s.cues.Clear();
    s.actions.ForEach([](uint64_t itemId, const StoredAction&) { Item::UnfileData(itemId); });
    s.actions.Clear();
    // Item records and loadouts go before the definitions that they point at.
    s.itemRecords.Clear();
    s.loadouts.Clear();
    s.definitions.Clear();
    // Clearing the stores does not touch the tables, so each is rebuilt and filed again to let the
    // registry see them empty.
    RebuildCues(&s);
    RebuildItemRecords(&s);
    RebuildLoadouts(&s);
    RebuildDefinitions(&s);
}

}  // namespace ItemRecords
