/*
 * Builds cue sets, key-text tables and named texts from property trees, or takes ones the caller
 * owns, and makes them reachable through the name registry. One store behind one mutex owns
 * everything built from data. It uses deques because the registry and the records hold raw
 * pointers to their elements, which stay put as more are added. Cue sets are not filed singly:
 * their sorted ids and a matching list of pointers are published together as one record.
 */
#include "engine/data/cue_data.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"

namespace {

// The group named text records are filed in.
constexpr uint64_t kNamedTextGroup = 0x5d3c8f0f4ae7b1a9;

// The table points into the entries vector beside it, so the entries must not change once the
// table is filled in.
struct OwnedKeyTextTable {
    uint64_t name = 0;
    KeyTextTable table{};
    std::vector<KeyTextEntry> entries;
};

struct Store {
    std::mutex lock;
    std::deque<std::string> texts;  // a deque keeps every text where it was made
    std::deque<CueSet> sets;
    std::deque<CueSetPartTexts> partTexts;
    std::deque<CueSetKindTexts> kindTexts;
    std::deque<OwnedKeyTextTable> tables;
    std::deque<NamedTextRecord> namedTexts;
    std::vector<uint64_t> tableNames;     // every table filed, to unfile on Reset
    std::vector<uint64_t> filedTextKeys;  // keys of every named text filed, to unfile on Reset: a
                                          // caller's record may be gone by then
    std::vector<uint64_t> registryIds;
    // Runs parallel to registryIds: the set at an index belongs to the id at that index. The ids
    // ascend without repeats.
    std::vector<CueSet*> registrySets;
    CueSetRegistry registry{};
};

Store& GetStore() {
    static Store store;
    return store;
}

uint64_t Key(const char* name) {
    return HashName64(name);
}

// The copy lets the property tree go after loading, and the pointer holds until Reset. The caller
// must hold the store's lock.
const char* Keep(Store& store, const char* text) {
    return store.texts.emplace_back(text).c_str();
}

// Null stands both for a missing member and for one that is not text.
const char* TextMember(Store& store, const PropertyTree* data, const char* name) {
    const PropertyValue* value = data->Find(Key(name));
    return value != nullptr && value->kind == PropertyKind::kText ? Keep(store, value->text.c_str())
                                                                  : nullptr;
}

// Up to `count` texts of a list member into out; false when the member is there but is not a
// list of at most that many texts.
bool TextList(Store& store, const PropertyTree* data, const char* name, const char** out, size_t count,
              bool* present) {
    const PropertyValue* value = data->Find(Key(name));
    *present = value != nullptr;
    // A missing list is a success that leaves the output as it was, so the caller's null texts
    // remain.
    if (value == nullptr) return true;
    // The size is tested before anything is written, so the output array is never overrun.
    if (value->kind != PropertyKind::kList || value->tree == nullptr || value->tree->Count() > count)
        return false;
    for (size_t i = 0; i < value->tree->Count(); ++i) {
        const PropertyValue* item = value->tree->At(i);
        // Texts before the wrong item are already in the output by now, so on false the caller has
        // to drop the whole output.
        if (item->kind != PropertyKind::kText) return false;
        out[i] = Keep(store, item->text.c_str());
    }
    return true;
}

// An insertion can move the buffers of both vectors, so the raw pointers and the count are taken
// afresh after every change.
void PublishRegistry(Store& store) {
    store.registry.count = static_cast<int32_t>(store.registryIds.size());
    store.registry.ids = store.registryIds.data();
    store.registry.sets = store.registrySets.data();
    NameRegistry::Register(kCueSetRegistryName, &store.registry);
}

void FileSetLocked(Store& store, CueSet* set) {
    const auto at = std::lower_bound(store.registryIds.begin(), store.registryIds.end(), set->id);
    // The position is kept as a number because the insertion below makes the iterator invalid, and
    // the second vector needs the same place. With ids 10, 20 and 40, id 30 goes in at index 2 of
    // both lists, while filing 20 again only replaces the pointer at index 1.
    const auto index = at - store.registryIds.begin();
    if (at != store.registryIds.end() && *at == set->id) {
        store.registrySets[index] = set;
    } else {
        store.registryIds.insert(at, set->id);
        store.registrySets.insert(store.registrySets.begin() + index, set);
    }
    PublishRegistry(store);
}

}  // namespace

const NamedTextRecord* NamedTextRecord::Find(uint64_t key) {
    // Key 0 means no text, so the registry is not asked.
    if (key == 0) return nullptr;
    // The cast relies on this group holding nothing but NamedTextRecord pointers.
    return static_cast<const NamedTextRecord*>(NameRegistry::GetGroup(kNamedTextGroup, key, 0));
}

namespace CueData {

bool AddKeyTextTableFromData(uint64_t name, const PropertyTree* data, const char** whyRefused) {
    const PropertyValue* list = data->Find(Key("entries"));
    if (list == nullptr || list->kind != PropertyKind::kList || list->tree == nullptr) {
        *whyRefused = "it has no list of entries";
        return false;
    }
    Store& store = GetStore();
    std::lock_guard<std::mutex> hold(store.lock);
    // Built in place in the store, since the filed table must keep its address. A bad entry takes
    // the whole table out again before it is filed.
    OwnedKeyTextTable& owned = store.tables.emplace_back();
    for (size_t i = 0; i < list->tree->Count(); ++i) {
        const PropertyValue* pair = list->tree->At(i);
        const PropertyTree* items = pair->kind == PropertyKind::kList ? pair->tree : nullptr;
        if (items == nullptr || items->Count() != 2 || items->At(0)->kind != PropertyKind::kText ||
            items->At(1)->kind != PropertyKind::kText) {
            store.tables.pop_back();
            *whyRefused = "an entry is not [key text, text]";
            return false;
        }
        const uint64_t key = WorldBuild::ParseKeyText(items->At(0)->text.c_str());
        owned.entries.push_back({Keep(store, items->At(1)->text.c_str()), key});
    }
    // The order of the data does not matter. Entries with equal keys all stay, in no fixed order
    // among themselves.
    std::sort(owned.entries.begin(), owned.entries.end(),
              [](const KeyTextEntry& a, const KeyTextEntry& b) { return a.key < b.key; });
    // Taken only after the last push_back, which could have moved the entries to another buffer.
    owned.table = {static_cast<uint32_t>(owned.entries.size()), owned.entries.data()};
    owned.name = name;
    NameRegistry::Register(name, &owned.table);
    store.tableNames.push_back(name);
    return true;
}

bool AddCueSetFromData(uint64_t id, const PropertyTree* data, const char** whyRefused) {
    Store& store = GetStore();
    std::lock_guard<std::mutex> hold(store.lock);
    // Assembled on the stack and filed at the very end, so a refusal leaves the published sets
    // unchanged.
    CueSet set{};
    set.id = id;
    // Returns a reference to the slot, so its address can also serve as the start of a run of
    // slots.
    const auto slot = [&set](CueSetSlot s) -> const char*& { return set.texts[static_cast<int32_t>(s)]; };
    slot(CueSetSlot::Prefix) = TextMember(store, data, "prefix");
    slot(CueSetSlot::Suffix) = TextMember(store, data, "suffix");
    slot(CueSetSlot::AlternateSuffix) = TextMember(store, data, "alternateSuffix");
    slot(CueSetSlot::FirstEvent) = TextMember(store, data, "firstEvent");
    slot(CueSetSlot::SecondEvent) = TextMember(store, data, "secondEvent");
    bool present = false;
    // Each list writes up to four slots in a row from the given address, so the slot enumeration
    // has to keep HeldObject0 and State0 each at the head of four neighbouring slots.
    if (!TextList(store, data, "heldObjects", &slot(CueSetSlot::HeldObject0), 4, &present) ||
        !TextList(store, data, "states", &slot(CueSetSlot::State0), 4, &present)) {
        *whyRefused = "its held-object or state texts are not a list of at most four texts";
        return false;
    }
    CueSetPartTexts parts{};
    CueSetKindTexts kinds{};
    bool hasParts = false;
    bool hasKinds = false;
    if (!TextList(store, data, "parts", parts.texts, 6, &hasParts) ||
        !TextList(store, data, "kinds", kinds.texts, 3, &hasKinds)) {
        *whyRefused = "its part or kind texts are not a list of at most six or three texts";
        return false;
    }
    // Both numbers are cut to 16 bits: flags of 65537 would be kept as 1.
    set.flags = static_cast<uint16_t>(data->GetInt(Key("flags"), 0));
    set.priority = static_cast<int16_t>(data->GetInt(Key("priority"), 0));
    // The pointer stays null when the member is missing, while an empty list gives a record whose
    // texts are all null.
    if (hasParts) set.partTexts = &store.partTexts.emplace_back(parts);
    if (hasKinds) set.kindTexts = &store.kindTexts.emplace_back(kinds);
    // The copy in the deque is what gets filed, as the local set ends with this call. Its id
    // replaces an earlier set of the same id.
    FileSetLocked(store, &store.sets.emplace_back(set));
    return true;
}

bool AddNamedTextFromData(uint64_t key, const PropertyTree* data, const char** whyRefused) {
    Store& store = GetStore();
    std::lock_guard<std::mutex> hold(store.lock);
    const char* text = TextMember(store, data, "text");
    // Only this text is required; a missing variantText is kept as null.
    if (text == nullptr) {
        *whyRefused = "it has no text";
        return false;
    }
    NamedTextRecord& record = store.namedTexts.emplace_back();
    record = {
        key, text, TextMember(store, data, "variantText"),
        static_cast<uint8_t>(data->GetBool(Key("layering"), false) ? NamedTextRecord::kLayeringFlag : 0)};
    NameRegistry::RegisterInGroup(kNamedTextGroup, key, &record);
    store.filedTextKeys.push_back(key);
    return true;
}

// The set is not copied, so it must live until it is replaced or Reset runs. Its id is read at
// filing and must not change afterwards, or it would no longer match the sorted list.
void FileCueSet(CueSet* set) {
    Store& store = GetStore();
    std::lock_guard<std::mutex> hold(store.lock);
    FileSetLocked(store, set);
}

void FileKeyTextTable(uint64_t name, const KeyTextTable* table) {
    Store& store = GetStore();
    std::lock_guard<std::mutex> hold(store.lock);
    NameRegistry::Register(name, const_cast<KeyTextTable*>(table));
    // The name is noted for a caller's table too, so Reset withdraws it although the store does
    // not own the table.
    store.tableNames.push_back(name);
}

void FileNamedText(const NamedTextRecord* record) {
    Store& store = GetStore();
    std::lock_guard<std::mutex> hold(store.lock);
    NameRegistry::RegisterInGroup(kNamedTextGroup, record->key, const_cast<NamedTextRecord*>(record));
    store.filedTextKeys.push_back(record->key);
}

// Pointers to texts and records built from data are void after this; records the caller filed are
// only withdrawn, not freed.
void Reset() {
    Store& store = GetStore();
    std::lock_guard<std::mutex> hold(store.lock);
    // Tables and named texts leave the registry before their storage is cleared, so no filed name
    // is left pointing at freed memory.
    for (uint64_t name : store.tableNames) NameRegistry::Unregister(name);
    for (uint64_t key : store.filedTextKeys) NameRegistry::RegisterInGroup(kNamedTextGroup, key, nullptr);
    store.tableNames.clear();
    store.filedTextKeys.clear();
    store.tables.clear();
    // The published record points into the two vectors cleared next, so it has to be withdrawn
    // first.
    NameRegistry::Unregister(kCueSetRegistryName);
    store.registryIds.clear();
    store.registrySets.clear();
    store.registry = {};
    store.sets.clear();
    store.partTexts.clear();
    store.kindTexts.clear();
    store.namedTexts.clear();
    // The texts go last, since the records cleared above point at them.
    store.texts.clear();
}

}  // namespace CueData
