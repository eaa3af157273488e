/*
 * Answers lookups, costs and table exports over six lists of unlock entries. Each list accessor
 * goes through ListData, which builds a named reference on first use and resolves it on every
 * call. The finders scan the resolved list, and the cost getters sit on the finders and supply a
 * fallback when nothing matches. The exports copy entries into rows the caller owns and add the
 * cost as formatted text. A list may resolve to null, and its entries may be null, so the scans
 * allow for both.
 */
#include "options/unlock_lists.h"

#include <algorithm>

#include "engine/core/static_init.h"
#include "engine/data/localised_format.h"
#include "engine/data/record_registry.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "options/parameter_table.h"
#include "options/unlock_state.h"

int32_t PlayerIndexA = 0;
int32_t PlayerIndexB = 1;

namespace {

// Starts at the same value as PlayerIndexB but is not tied to it; a later change to either leaves
// the other alone.
int32_t g_currentPlayerIndex = 1;
// The localised number format the exports write each cost with.
constexpr uint64_t kCostFormatKey = 0xdf10d34a297932cf;

// A list reference, built once under the static-initialisation guard.
struct ListRef {
    uint8_t guard;
    NamedRef ref;
};

// The key counts only on the first call for a given ListRef. Later calls skip the guarded block
// and resolve the stored reference, so each ListRef must always be passed with the same key.
const void* ListData(ListRef* list, uint64_t key) {
    if (StaticInitGuardBegin(&list->guard)) {
        NamedRef::Init(&list->ref, key, kUnlockListGroup);
        StaticInitGuardEnd(&list->guard);
    }
    // Resolved on each call rather than cached, so callers get whatever the reference yields at
    // that moment, null included.
    return NamedRef::Get(&list->ref);
}

ListRef g_options{};
ListRef g_visuals{};
ListRef g_groups{};
ListRef g_presets{};
ListRef g_fixed{};
ListRef g_thresholds{};

// Linear scan that returns the first match in list order, so an earlier entry hides later
// duplicates. Null means either that the list did not resolve or that nothing matched; callers
// cannot tell the two apart.
template <typename Entry, typename Match>
const Entry* FindIn(const UnlockList<Entry>* list, Match match) {
    if (list == nullptr) return nullptr;
    for (uint32_t i = 0; i < list->count; ++i) {
        if (list->entries[i] != nullptr && match(*list->entries[i])) return list->entries[i];
    }
    return nullptr;
}

// Goes from a parameter table's choice to its registry record through the shared key. The cast
// relies on kChoiceRecordType naming records of this type.
const ChoiceRecord* ChoiceRecordOf(const ChoiceDefinition* choice) {
    if (choice == nullptr) return nullptr;
    return static_cast<const ChoiceRecord*>(RecordRegistry::FindById(kChoiceRecordType, choice->key));
}

}  // namespace

int32_t GetCurrentPlayerIndex() {
    return g_currentPlayerIndex;
}

void SetCurrentPlayerIndex(int32_t index) {
    g_currentPlayerIndex = index;
}

const OptionUnlockList* GetOptionUnlockList() {
    return static_cast<const OptionUnlockList*>(ListData(&g_options, kOptionUnlockListKey));
}
const VisualUnlockList* GetVisualUnlockList() {
    return static_cast<const VisualUnlockList*>(ListData(&g_visuals, kVisualUnlockListKey));
}
const GroupUnlockList* GetGroupUnlockList() {
    return static_cast<const GroupUnlockList*>(ListData(&g_groups, kGroupUnlockListKey));
}
const PresetUnlockList* GetPresetUnlockList() {
    return static_cast<const PresetUnlockList*>(ListData(&g_presets, kPresetUnlockListKey));
}
const FixedUnlockList* GetFixedConfigRecord() {
    return static_cast<const FixedUnlockList*>(ListData(&g_fixed, kFixedUnlockListKey));
}
NamedRef* GetThresholdUnlockListRef(NamedRef* out) {
    // Called for its side effect: it makes sure the reference is built before the copy below.
    // Without it, a first caller would receive the zeroed one. The resolved list itself is not
    // needed here.
    ListData(&g_thresholds, kThresholdUnlockListKey);
    *out = g_thresholds.ref;
    return out;
}
const ThresholdUnlockList* GetThresholdUnlockList() {
    return static_cast<const ThresholdUnlockList*>(ListData(&g_thresholds, kThresholdUnlockListKey));
}

const OptionUnlockEntry* FindOptionUnlockEntry(uint64_t key) {
    return FindIn(GetOptionUnlockList(), [key](const OptionUnlockEntry& e) { return e.key == key; });
}
const VisualUnlockEntry* FindVisualUnlockEntry(uint64_t key) {
    return FindIn(GetVisualUnlockList(), [key](const VisualUnlockEntry& e) { return e.key == key; });
}
const VisualUnlockEntry* FindVisualUnlockEntryByEffect(uint64_t effect) {
    return FindIn(GetVisualUnlockList(),
                  [effect](const VisualUnlockEntry& e) { return e.effectResource == effect; });
}
// Groups carry their key inside the name member, unlike the other keyed entries.
const GroupUnlockEntry* FindGroupUnlockEntry(uint64_t key) {
    return FindIn(GetGroupUnlockList(), [key](const GroupUnlockEntry& e) { return e.name.key == key; });
}
const PresetUnlockEntry* FindPresetUnlockEntry(uint64_t key) {
    return FindIn(GetPresetUnlockList(), [key](const PresetUnlockEntry& e) { return e.key == key; });
}
const FixedUnlockEntry* FindFixedEntryByKeys(int32_t key1, int32_t key2) {
    return FindIn(GetFixedConfigRecord(),
                  [key1, key2](const FixedUnlockEntry& e) { return e.key1 == key1 && e.key2 == key2; });
}
const FixedUnlockEntry* FindFixedEntryByObject(const void* object) {
    // Without this check a null argument would match the first entry whose own object is null.
    if (object == nullptr) return nullptr;
    return FindIn(GetFixedConfigRecord(), [object](const FixedUnlockEntry& e) { return e.object == object; });
}

int32_t CountFixedEntriesWithKey(int32_t key2) {
    const FixedUnlockList* list = GetFixedConfigRecord();
    int32_t count = 0;
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        if (list->entries[i] != nullptr && list->entries[i]->key2 == key2) ++count;
    }
    return count;
}

// Gives the raw list index, with null entries counted, so it matches the row index
// ExportOptionRows uses. In a list of null, A, B, the position of B is 2.
int32_t FindOptionUnlockPosition(uint64_t key) {
    const OptionUnlockList* list = GetOptionUnlockList();
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        if (list->entries[i] != nullptr && list->entries[i]->key == key) return static_cast<int32_t>(i);
    }
    return -1;
}

// An unlisted option costs 2, while unlisted visuals, groups and presets cost 1.
int32_t GetOptionUnlockCost(uint64_t key) {
    const OptionUnlockEntry* entry = FindOptionUnlockEntry(key);
    return entry != nullptr ? entry->cost : 2;
}
int32_t GetOptionUnlockBit(uint64_t key) {
    const OptionUnlockEntry* entry = FindOptionUnlockEntry(key);
    // Here -1 means no entry, since 0 could be a real bit.
    return entry != nullptr ? entry->bit : -1;
}
int32_t GetVisualUnlockCost(uint64_t key) {
    const VisualUnlockEntry* entry = FindVisualUnlockEntry(key);
    return entry != nullptr ? entry->cost : 1;
}
int32_t GetGroupUnlockCost(uint64_t key) {
    const GroupUnlockEntry* entry = FindGroupUnlockEntry(key);
    return entry != nullptr ? entry->cost : 1;
}
int32_t GetPresetUnlockCost(uint64_t key) {
    const PresetUnlockEntry* entry = FindPresetUnlockEntry(key);
    return entry != nullptr ? entry->cost : 1;
}
uint8_t GetOptionFlagByte(uint64_t key) {
    const OptionUnlockEntry* entry = FindOptionUnlockEntry(key);
    return entry != nullptr ? entry->flagByte : 0;
}

const ChoiceDefinition* FindParameterChoice(uint64_t key, bool tableB) {
    return (tableB ? ParameterTableB : ParameterTableA).FindChoice(key);
}

// The cost is 0 both when the table has no such choice and when the choice has no registry record.
int32_t GetChoiceCost(uint64_t key, bool tableB) {
    const ChoiceRecord* record = ChoiceRecordOf(FindParameterChoice(key, tableB));
    return record != nullptr ? record->cost : 0;
}

// Kinds 0 and 9 both price parameter choices, from table A and table B respectively. A kind not
// listed costs 2, the same as an unlisted option.
int32_t GetUnlockCostByKind(int32_t kind, uint64_t key) {
    switch (kind) {
        case 0:
            return GetChoiceCost(key, false);
        case 9:
            return GetChoiceCost(key, true);
        case 1:
            return GetPresetUnlockCost(key);
        case 2:
            return GetOptionUnlockCost(key);
        case 3:
            return GetVisualUnlockCost(key);
        case 4:
            return GetGroupUnlockCost(key);
        default:
            return 2;
    }
}

// The buffer must hold kCostTextBytes, as that is the size passed to the formatter whatever the
// caller really has.
void FormatCostText(char* out, int32_t cost) {
    LocalisedFormat::FormatInt(out, kCostTextBytes, kCostFormatKey, cost);
}

// Takes no limit, so the caller must provide room for every entry in the list. Row i always
// belongs to list entry i: a null entry leaves its row untouched but is still included in the
// returned count.
int32_t ExportOptionRows(OptionRow* out) {
    const OptionUnlockList* list = GetOptionUnlockList();
    if (list == nullptr) return 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        const OptionUnlockEntry* e = list->entries[i];
        if (e == nullptr) continue;
        OptionRow& row = out[i];
        // The closing empty braces clear the cost text, which the next call then fills in.
        row = OptionRow{e->bit, e->key, e->name, e->flagByte, e->cost, e->extra, e->kind, e->flagByte2, {}};
        FormatCostText(row.costText, e->cost);
    }
    return static_cast<int32_t>(list->count);
}

int32_t ExportVisualRows(VisualRow* out, int32_t max) {
    const VisualUnlockList* list = GetVisualUnlockList();
    if (list == nullptr) return 0;
    // The smaller of the two limits wins: with max 10 and 12 entries, rows 0 to 9 are considered
    // and 10 is returned.
    const int32_t n = std::min(max, static_cast<int32_t>(list->count));
    for (int32_t i = 0; i < n; ++i) {
        const VisualUnlockEntry* e = list->entries[i];
        if (e == nullptr) continue;  // counted, its row left as it was
        out[i] = VisualRow{e->bit, e->key, e->name, e->cost, e->extra, {}};
        FormatCostText(out[i].costText, e->cost);
    }
    return n;
}

// The text comes from the name registry, not from the entry. An entry whose key has no registered
// name is passed over like a null one: its row keeps its old contents and is still counted.
int32_t ExportPresetRows(PresetRow* out, int32_t max) {
    const PresetUnlockList* list = GetPresetUnlockList();
    if (list == nullptr) return 0;
    const int32_t n = std::min(max, static_cast<int32_t>(list->count));
    for (int32_t i = 0; i < n; ++i) {
        const PresetUnlockEntry* e = list->entries[i];
        const auto* record =
            e != nullptr ? static_cast<const UnlockName*>(NameRegistry::Get(e->key)) : nullptr;
        if (record == nullptr) continue;
        out[i] = PresetRow{e->bit, record->text, {}, e->cost, record->key, record->key, e->key};
        FormatCostText(out[i].costText, e->cost);
    }
    return n;
}

int32_t ExportChoiceRows(ChoiceRow* out, int32_t max, uint64_t parameterKey) {
    const int32_t n = std::min(max, ParameterTableA.GetChoiceCount(parameterKey));
    int32_t written = 0;
    for (int32_t i = 0; i < n; ++i) {
        const ChoiceDefinition* choice = ParameterTableA.GetChoiceAt(parameterKey, i);
        if (choice == nullptr) continue;
        // A choice without a record is still exported, with bit -1 and cost 0, the same cost
        // GetChoiceCost reports for it.
        const ChoiceRecord* record = ChoiceRecordOf(choice);
        out[i] = ChoiceRow{record != nullptr ? record->bit : -1, choice->key,  0,          {},
                           record != nullptr ? record->cost : 0, parameterKey, choice->key};
        // The interface shows the cost here, as every other export does.
        FormatCostText(out[i].text, out[i].cost);
        ++written;
    }
    return written;
}

// The caller must provide room for SlotCount keys, since no limit is passed.
int32_t ExportParameterTableAKeys(uint64_t* out) {
    const int32_t n = ParameterTableA.SlotCount();
    for (int32_t i = 0; i < n; ++i) ParameterTableA.GetParameterKeyAt(&out[i], i);
    return n;
}

int32_t CountGrantedVisualEntries() {
    const VisualUnlockList* list = GetVisualUnlockList();
    int32_t count = 0;
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        const VisualUnlockEntry* e = list->entries[i];
        // Either grant is enough, and an entry with both set still counts once.
        if (e != nullptr && (e->grantedA != 0 || e->grantedB != 0)) ++count;
    }
    return count;
}

int32_t CountGrantedOptionEntries() {
    const OptionUnlockList* list = GetOptionUnlockList();
    int32_t count = 0;
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        const OptionUnlockEntry* e = list->entries[i];
        if (e != nullptr && (e->grantedA != 0 || e->grantedB != 0)) ++count;
    }
    return count;
}

// Accepts null, so a result of FindOptionUnlockEntry can be passed straight in; an unknown option
// is then simply not listed.
bool IsListedFlagEntry(const OptionUnlockEntry* entry) {
    return entry != nullptr && entry->kind == 1;
}

// Hands back the pointer it was given, so the call can be used directly as an argument; out must
// not be null.
GameTime* GetCurrentTimeStamp(GameTime* out) {
    *out = GetFrameTime();
    return out;
}
