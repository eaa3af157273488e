/*
 * Tracks three values per parameter in each of two tables: the one requested, the effective one
 * derived from it and the one applied to the slot. Init takes one block per table and carves
 * slots, arrays and record lists from it, so they all go together in Release. Setters write the
 * two arrays and raise changed; the slots follow only when ApplyValues copies them over. Record
 * collection reads slots and arrays together and so can serve the old and new choice at once.
 * Preset setters skip the derivation and also write linked parameters in table B.
 */
#include "options/parameter_table.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/log.h"
#include "engine/core/static_init.h"
#include "engine/memory/memory.h"
#include "engine/world/world.h"

ParameterTable ParameterTableA;
ParameterTable ParameterTableB;
// These stay null until Init is called with their address; the table objects exist either way.
ParameterTable* ParameterTableAInstance = nullptr;
ParameterTable* ParameterTableBInstance = nullptr;
uint8_t ParameterRecordsCollected = 0;

namespace {

constexpr int32_t kStorageAlignment = 16;
size_t AlignUp(size_t value, size_t alignment) {
    // Rounds up by masking low bits, so alignment must be a power of two: 20 becomes 32 for 16.
    return (value + alignment - 1) & ~(alignment - 1);
}

template <typename T>
bool Reserve(ParameterTable* table, ParameterArray<T>* array, uint32_t capacity) {
    // On failure count and capacity stay 0, so later appends do nothing instead of writing through
    // null.
    array->count = 0;
    array->capacity = 0;
    array->items = static_cast<T*>(table->Allocate(sizeof(T) * capacity));
    if (array->items == nullptr) return false;
    array->capacity = capacity;
    return true;
}

template <typename T>
void Append(ParameterArray<T>* array, T value) {
    if (array->count < array->capacity) array->items[array->count++] = value;
}

ParameterRecordList* MakeRecordList(ParameterTable* table, const RecordCollector& collector, bool validOnly) {
    auto* list = static_cast<ParameterRecordList*>(table->Allocate(sizeof(ParameterRecordList)));
    if (list == nullptr) return nullptr;
    *list = ParameterRecordList{0, 0, nullptr};
    // No records gives an empty list, not null; null means the list itself could not be allocated.
    if (collector.count == 0) return list;
    list->records = static_cast<ParameterRecord*>(
        table->Allocate(sizeof(ParameterRecord) * static_cast<size_t>(collector.count)));
    if (list->records == nullptr) return list;
    // Capacity covers all collected records, while count grows only for those kept: five collected
    // with two dropped gives capacity 5 and count 3.
    list->capacity = static_cast<uint32_t>(collector.count);
    for (int32_t i = 0; i < collector.count; ++i) {
        ParameterRecord record;
        MakeParameterRecord(&record, 2, RecordCollector::Get(&collector, i));
        if (validOnly && record.words[2] == 0) continue;
        list->records[list->count++] = record;
    }
    return list;
}

// The record group filed for a choice, used only when its type word says it is one.
const DataGroup* FindChoiceGroup(uint64_t choiceKey) {
    const auto* group =
        static_cast<const DataGroup*>(NameRegistry::GetGroup(kChoiceGroupNamespace, choiceKey, 0));
    return group != nullptr && group->typeTag == kChoiceGroupType ? group : nullptr;
}

// Gives the parameter of table B under `key` a value outside the filters.
void SetLinkedValue(uint64_t key, uint64_t value) {
    const int32_t i = ParameterTableB.IndexOf(key);
    if (key == 0 || i < 0) return;
    // The old value is compared before it is overwritten, and changed is only raised here, so an
    // earlier change is not lost.
    ParameterTableB.changed |= ParameterTableB.effective.items[i] != value ? 1 : 0;
    ParameterTableB.effective.items[i] = value;
    ParameterTableB.requested.items[i] = value;
}

}  // namespace

bool ParameterRecordBuffer::Append(ParameterRecordBuffer* buffer, const ParameterRecord& record) {
    if (buffer->count >= kCapacity) return false;
    buffer->records[buffer->count++] = record;
    return true;
}

bool ChoiceRecordMap::Insert(ChoiceRecordMap* map, uint64_t key, ParameterRecordList* list) {
    ChoiceRecordEntry* end = map->entries + map->count;
    // Entries stay sorted by key, which the binary search here and in Find needs.
    ChoiceRecordEntry* at =
        std::lower_bound(map->entries, end, key,
                         [](const ChoiceRecordEntry& entry, uint64_t k) { return entry.choiceKey < k; });
    if (at != end && at->choiceKey == key) return false;
    // Space is checked before the shift, because the shift writes one entry past the current end.
    if (map->count >= map->capacity) return false;
    // The ranges overlap, so entries move from the back: adding 20 to 10 and 30 first moves 30 to
    // index 2.
    std::move_backward(at, end, end + 1);
    *at = ChoiceRecordEntry{key, list};
    map->count++;
    return true;
}

const ChoiceRecordEntry* ChoiceRecordMap::Find(const ChoiceRecordMap* map, uint64_t key) {
    const ChoiceRecordEntry* begin = map->entries;
    const ChoiceRecordEntry* end = begin + map->count;
    const ChoiceRecordEntry* at = std::lower_bound(
        begin, end, key, [](const ChoiceRecordEntry& entry, uint64_t k) { return entry.choiceKey < k; });
    return at != end && at->choiceKey == key ? at : nullptr;
}

// ---- slots ----

ParameterSlot* ParameterSlot::Construct(void* block, const ParameterDefinition* definition,
                                        ParameterTable* owner) {
    // The slot lives in the owner's block, so it is not deleted by itself.
    auto* slot = new (block) ParameterSlot{};
    slot->owner = owner;
    slot->definition = definition;
    slot->modeByte = definition != nullptr ? definition->modeByte : 0;
    const ChoiceDefinitionList* choices = definition != nullptr ? definition->choices : nullptr;
    const int32_t count = choices != nullptr ? choices->count : 0;
    if (count <= 0) return slot;
    slot->choiceRecords.entries = static_cast<ChoiceRecordEntry*>(
        owner->Allocate(sizeof(ChoiceRecordEntry) * static_cast<size_t>(count)));
    if (slot->choiceRecords.entries == nullptr) return slot;
    slot->choiceRecords.capacity = static_cast<uint64_t>(count);
    for (int32_t i = 0; i < count; ++i) {
        const ChoiceDefinition* choice = choices->choices[i];
        if (choice == nullptr || choice->key == 0) continue;
        const DataRef ref = DataRef::FromKey(choice->key);
        const uint64_t typeId = DataRef::GetTypeId(&ref);
        // The first choice with a non-zero type sets the slot's data type, and later choices of
        // another type get no records.
        if (slot->dataTypeId == 0) {
            slot->dataTypeId = typeId;
        } else if (typeId != slot->dataTypeId) {
            continue;  // all choices of a parameter serve data of one type
        }
        RecordCollector collector{};
        // The choice's own data and its filed group go into one collector, so they end up in one
        // list.
        DataRef::Gather(&ref, &collector, 0, 0, 1);
        if (const DataGroup* group = FindChoiceGroup(choice->key)) DataGroup::Gather(group, &collector);
        ParameterRecordList* list = MakeRecordList(owner, collector, true);
        if (list != nullptr) ChoiceRecordMap::Insert(&slot->choiceRecords, choice->key, list);
    }
    return slot;
}

bool ParameterSlot::CollectRecords(const ParameterSlot* slot, ParameterRecordBuffer* buffer,
                                   uint64_t choiceKey) {
    const ChoiceRecordEntry* entry = ChoiceRecordMap::Find(&slot->choiceRecords, choiceKey);
    if (entry == nullptr || entry->list == nullptr || entry->list->count == 0) return false;
    for (uint32_t i = 0; i < entry->list->count; ++i) {
        if (!ParameterRecordBuffer::Append(buffer, entry->list->records[i])) break;
    }
    // True says the choice has records, not that they all fitted in the buffer.
    return true;
}

const ChoiceDefinition* ParameterSlot::GetChoiceAt(const ParameterSlot* slot, int32_t index) {
    const ChoiceDefinitionList* choices = slot->definition != nullptr ? slot->definition->choices : nullptr;
    if (choices == nullptr || index < 0 || index >= choices->count) return nullptr;
    return choices->choices[index];
}

const ChoiceDefinition* ParameterSlot::FindAppliedChoice(const ParameterSlot* slot) {
    const ChoiceDefinitionList* choices = slot->definition != nullptr ? slot->definition->choices : nullptr;
    if (choices == nullptr) return nullptr;
    for (int32_t i = 0; i < choices->count; ++i) {
        // The first match wins; an applied value that is not a listed choice, as a derived one may
        // be, gives null.
        if (choices->choices[i] != nullptr && choices->choices[i]->key == slot->appliedValue)
            return choices->choices[i];
    }
    return nullptr;
}

bool ParameterSlot::SetApplied(ParameterSlot* slot, uint64_t value, uint64_t secondary) {
    // Only the main value is compared, so a new secondary with the same value is not stored.
    if (value == slot->appliedValue) return false;
    slot->appliedValue = value;
    slot->appliedSecondary = secondary;
    return true;
}

bool ParameterSlot::IsInTableB(const ParameterSlot* slot) {
    return slot->owner == &ParameterTableB;
}

// ---- the table ----

void* ParameterTable::Allocate(size_t size) {
    if (storage_ == nullptr) return nullptr;
    // Storage is handed out front to back. With 20 bytes used, a request for 24 starts at 32 and
    // leaves 56 used.
    const size_t at = AlignUp(storageUsed_, kStorageAlignment);
    // A request that does not fit leaves storageUsed_ as it was, so a smaller one may still
    // succeed.
    if (at + size > kStorageBytes) return nullptr;
    storageUsed_ = at + size;
    std::memset(storage_ + at, 0, size);
    return storage_ + at;
}

void ParameterTable::Release(ParameterTable* table) {
    // Everything carved from the block goes with it, so the pointers into it are reset below; a
    // second call finds null and frees nothing.
    if (table->storage_ != nullptr)
        GetDefaultAllocator()->Free(table->storage_, kStorageBytes, kStorageAlignment);
    table->storage_ = nullptr;
    table->storageUsed_ = 0;
    table->definition = NamedRef{};
    table->tableRecords = nullptr;
    table->slots = {};
    table->effective = {};
    table->requested = {};
    table->companionInt1[0] = table->companionInt1[1] = 0;
    table->companionInt2[0] = table->companionInt2[1] = 0;
    table->pendingValue = 0;
    table->pendingIndex = -1;
    table->changed = 0;
    table->notifications = 0;
}

void ParameterTable::Init(ParameterTable* table, uint64_t tableKey, ParameterTable** instance) {
    // Releasing first lets a table be set up again without leaking its old block.
    Release(table);
    if (instance != nullptr) *instance = table;
    NamedRef::Assign(&table->definition, NamedRef::InitFromId(tableKey));
    // One block that lives as long as the table: from the process's own store, not from a
    // heap or zone the game build tears down before the tables go.
    table->storage_ = static_cast<uint8_t*>(GetDefaultAllocator()->Alloc(kStorageBytes, kStorageAlignment));
    const auto* definition = static_cast<const TableDefinition*>(NamedRef::Get(&table->definition));
    if (definition != nullptr && definition->count > 0) {
        const auto n = static_cast<uint32_t>(definition->count);
        // All three arrays get the same capacity before any is filled, so one index serves slots,
        // effective and requested alike.
        if (Reserve(table, &table->slots, n) && Reserve(table, &table->effective, n) &&
            Reserve(table, &table->requested, n)) {
            for (uint32_t i = 0; i < n; ++i) {
                void* block = table->Allocate(sizeof(ParameterSlot));
                ParameterSlot* slot = block != nullptr
                                          ? ParameterSlot::Construct(block, definition->parameters[i], table)
                                          : nullptr;
                // A slot that could not be made is appended as null, which keeps later indices in
                // step with the definition.
                Append(&table->slots, slot);
                Append(&table->effective, uint64_t{0});
                Append(&table->requested, uint64_t{0});
            }
        }
    }
    // The table records come last, so slots and choice lists have first claim on the block.
    table->BuildTableRecords();
}

void ParameterTable::BuildTableRecords() {
    RecordCollector collector{};
    if (const auto* keys = static_cast<const RegistryKeyList*>(NameRegistry::Get(kTableRecordKeysList))) {
        for (int32_t i = 0; i < keys->count; ++i) {
            const DataRef ref = DataRef::FromKey(keys->keys[i]);
            if (DataRef::Resolve(&ref) == nullptr)
                LogToChannel(2, "missing data 0x%016llx", static_cast<unsigned long long>(keys->keys[i]));
            DataRef::Gather(&ref, &collector, 0, 1, 1);
        }
    }
    if (const auto* entries =
            static_cast<const RegistryRecordList*>(NameRegistry::Get(kTableRecordEntriesList))) {
        for (int32_t i = 0; i < entries->count; ++i) RecordCollector::Add(&collector, entries->entries[i]);
    }
    // Unlike the choices' lists, this one also keeps records whose third word is 0.
    tableRecords = MakeRecordList(this, collector, false);
}

const ParameterDefinition* ParameterTable::DefinitionAt(int32_t index) const {
    const ParameterSlot* slot = SlotAt(index);
    return slot != nullptr ? slot->definition : nullptr;
}

const ParameterSlot* ParameterTable::SlotAt(int32_t index) const {
    // An index of -1 gives null, so callers can pass the result of IndexOf straight in.
    if (index < 0 || static_cast<uint32_t>(index) >= slots.count) return nullptr;
    return slots.items[index];
}

int32_t ParameterTable::IndexOf(uint64_t key) const {
    for (uint32_t i = 0; i < slots.count; ++i) {
        const ParameterDefinition* definition = DefinitionAt(static_cast<int32_t>(i));
        // A slot without a definition compares as the empty key.
        if ((definition != nullptr ? definition->key : kEmptyKey) == key) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t ParameterTable::CompanionIndex(uint64_t key) const {
    const int32_t i = IndexOf(key);
    // Companion numbers exist for the first two slots only; a key found at index 2 or later is
    // answered like an unknown one.
    return i == 0 || i == 1 ? i : -1;
}

bool ParameterTable::DeriveVariantA(uint64_t key, uint64_t* value, int32_t forcedIndex,
                                    uint64_t fallback) const {
    const uint64_t passed = *value;
    uint64_t v = passed;
    // A zero value is filled from table A's requested value, even when this is table B, and then
    // from the fallback.
    if (v == 0) v = ParameterTableA.GetRequestedValue(key);
    if (v == 0) {
        if (fallback == 0) return false;
        v = fallback;
    }
    // A forced index other than -1 replaces the stored companion number. Numbers other than 1 and
    // 2 leave v without a variant.
    const int32_t n = forcedIndex != -1 ? forcedIndex : GetCompanionInt1(key);
    if (n == 1) v = ResolveTypedKey(v, kVariantDescriptor1);
    if (n == 2) v = ResolveTypedKey(v, kVariantDescriptor2);
    *value = v;
    // The test is against the value passed in, so filling a zero counts as a change too.
    return v != passed;
}

bool ParameterTable::DeriveVariantB(uint64_t key, uint64_t* value, int32_t forcedIndex) const {
    const uint64_t passed = *value;
    uint64_t v = passed;
    if (v == 0) v = ParameterTableA.GetRequestedValue(key);
    if (v == 0) return false;
    // Variant B reads the second companion number and knows one variant, for number 1.
    const int32_t n = forcedIndex != -1 ? forcedIndex : GetCompanionInt2(key);
    if (n == 1) v = ResolveTypedKey(v, kVariantDescriptor3);
    *value = v;
    return v != passed;
}

void ParameterTable::Derive(uint64_t key, uint64_t* value) const {
    // Order matters: B maps what A produced. With both numbers at 1, the first descriptor is
    // applied and then the third.
    DeriveVariantA(key, value, -1, kEmptyKey);
    DeriveVariantB(key, value, -1);
}

void ParameterTable::SetValue(uint64_t key, uint64_t value, bool raw) {
    const int32_t i = IndexOf(key);
    if (i < 0) return;
    uint64_t v = value;
    // Passing 0 with raw false need not clear: derivation then falls back on the value table A had
    // requested before. ClearValue is the call that writes 0.
    if (!raw) Derive(key, &v);
    // Only the effective value counts as a change; a new request that derives to the same value
    // leaves changed alone.
    changed |= v != effective.items[i] ? 1 : 0;
    effective.items[i] = v;
    // The underived value is kept so that a later companion change can derive from it again.
    requested.items[i] = value;
}

void ParameterTable::SetRequestedValue(uint64_t key, uint64_t value) {
    // SetValue keeps the unfiltered value as the requested one.
    SetValue(key, value, false);
}

void ParameterTable::ClearValue(uint64_t key) {
    const int32_t i = IndexOf(key);
    if (i < 0) return;
    changed |= effective.items[i] != 0 ? 1 : 0;
    effective.items[i] = 0;
    requested.items[i] = 0;
}

void ParameterTable::ClearAllValues() {
    for (uint32_t i = 0; i < effective.count; ++i) {
        changed |= effective.items[i] != 0 ? 1 : 0;
        effective.items[i] = 0;
        requested.items[i] = 0;
    }
}

void ParameterTable::SetPresetValue(uint64_t key, uint64_t value) {
    // Clearing first resets the first two links of the preset being replaced, which would
    // otherwise remain where the new one has none.
    ClearPresetValue(key);
    // Raw: the preset's value is stored as given, with no companion variants.
    SetValue(key, value, true);
    const PresetRecord* preset = FindParameterPreset(value);
    if (preset == nullptr) return;
    if (preset->linkedValue1 != 0)
        SetLinkedValue(ResolveTypedKey(key, kLinkDescriptor1), preset->linkedValue1);
    if (preset->linkedValue2 == 0) return;
    SetLinkedValue(ResolveTypedKey(key, kLinkDescriptor2), preset->linkedValue2);
    // The second link also feeds a third parameter, whose value is derived from the linked one.
    SetLinkedValue(ResolveTypedKey(key, kLinkDescriptor4),
                   ResolveTypedKey(preset->linkedValue2, kLinkDescriptor3));
}

void ParameterTable::ClearPresetValue(uint64_t key) {
    const int32_t i = IndexOf(key);
    uint64_t old = 0;
    if (i >= 0) {
        // The old value is read before it is zeroed, since it is needed below to tell whether it
        // was a preset with links.
        old = requested.items[i];
        effective.items[i] = 0;
        requested.items[i] = 0;
        changed |= old != 0 ? 1 : 0;
    }
    if (FindParameterPreset(old) == nullptr) return;
    SetLinkedValue(ResolveTypedKey(key, kLinkDescriptor1), 0);
    SetLinkedValue(ResolveTypedKey(key, kLinkDescriptor2), 0);
}

void ParameterTable::SetCompanionInt1(uint64_t key, int32_t value) {
    const int32_t i = CompanionIndex(key);
    if (i < 0) return;
    // The number is stored first because SetValue reads it back while deriving. Starting from the
    // requested value keeps variants from piling up: going from 1 to 2 maps the request anew, not
    // the variant for 1.
    companionInt1[i] = value;
    SetValue(key, KeyOf(key), false);
}

void ParameterTable::SetCompanionInt2(uint64_t key, int32_t value) {
    const int32_t i = CompanionIndex(key);
    if (i < 0) return;
    companionInt2[i] = value;
    SetValue(key, KeyOf(key), false);
}

int32_t ParameterTable::GetCompanionInt1(uint64_t key) const {
    const int32_t i = CompanionIndex(key);
    return i < 0 ? 0 : companionInt1[i];
}

int32_t ParameterTable::GetCompanionInt2(uint64_t key) const {
    const int32_t i = CompanionIndex(key);
    return i < 0 ? 0 : companionInt2[i];
}

uint64_t* ParameterTable::GetValue(uint64_t* out, uint64_t key) const {
    *out = GetValue(key);
    return out;
}

uint64_t* ParameterTable::GetRequestedValue(uint64_t* out, uint64_t key) const {
    *out = GetRequestedValue(key);
    return out;
}

uint64_t ParameterTable::GetValue(uint64_t key) const {
    const int32_t i = IndexOf(key);
    return i < 0 ? kEmptyKey : effective.items[i];
}

uint64_t ParameterTable::GetRequestedValue(uint64_t key) const {
    const int32_t i = IndexOf(key);
    return i < 0 ? kEmptyKey : requested.items[i];
}

uint64_t ParameterTable::GetAppliedValue(uint64_t key) const {
    const ParameterSlot* slot = SlotAt(IndexOf(key));
    return slot != nullptr ? slot->appliedValue : 0;
}

uint64_t* ParameterTable::GetAppliedSecondary(uint64_t* out, uint64_t key) const {
    const ParameterSlot* slot = SlotAt(IndexOf(key));
    *out = slot != nullptr ? slot->appliedSecondary : 0;
    return out;
}

// Gives the requested value held under the key, not the parameter's own key.
uint64_t* ParameterTable::GetKey(uint64_t* out, uint64_t key) const {
    *out = GetRequestedValue(key);
    return out;
}

uint64_t ParameterTable::GetSideValue(uint64_t key) const {
    // The effective value is used, so a derived variant is what comes back.
    return GetValue(key);
}

uint64_t ParameterTable::KeyOf(uint64_t key) const {
    uint64_t out = 0;
    GetKey(&out, key);
    return out;
}

uint64_t* ParameterTable::GetParameterKeyAt(uint64_t* out, int32_t index) const {
    const ParameterDefinition* definition = DefinitionAt(index);
    *out = definition != nullptr ? definition->key : 0;
    return out;
}

int32_t ParameterTable::GetChoiceCount(uint64_t key) const {
    const ParameterDefinition* definition = DefinitionAt(IndexOf(key));
    return definition != nullptr && definition->choices != nullptr ? definition->choices->count : 0;
}

const ChoiceDefinition* ParameterTable::GetChoiceAt(uint64_t key, int32_t index) const {
    const ParameterSlot* slot = SlotAt(IndexOf(key));
    return slot != nullptr ? ParameterSlot::GetChoiceAt(slot, index) : nullptr;
}

const ChoiceDefinition* ParameterTable::FindChoice(uint64_t choiceKey) const {
    for (uint32_t i = 0; i < slots.count; ++i) {
        const ParameterSlot* slot = slots.items[i];
        const ChoiceDefinitionList* choices =
            slot != nullptr && slot->definition != nullptr ? slot->definition->choices : nullptr;
        if (choices == nullptr) continue;
        for (int32_t c = 0; c < choices->count; ++c) {
            if (choices->choices[c] != nullptr && choices->choices[c]->key == choiceKey)
                return choices->choices[c];
        }
    }
    return nullptr;
}

uint64_t* ParameterTable::GetAppliedChoiceKey(uint64_t* out, uint64_t key) const {
    const ParameterSlot* slot = SlotAt(IndexOf(key));
    // The result can be 0 while a value is applied, when that value is not a listed choice.
    const ChoiceDefinition* choice = slot != nullptr ? ParameterSlot::FindAppliedChoice(slot) : nullptr;
    *out = choice != nullptr ? choice->key : 0;
    return out;
}

bool ParameterTable::IsParameterApplied(uint64_t key, bool ignoreCompanions) const {
    const int32_t i = CompanionIndex(key);
    if (i < 0) return false;
    if (slots.items[i] != nullptr && slots.items[i]->appliedValue != 0) return true;
    return !ignoreCompanions && (companionInt1[i] != 0 || companionInt2[i] != 0);
}

bool ParameterTable::IsParameterSet(uint64_t key, bool ignoreCompanions) const {
    const int32_t i = CompanionIndex(key);
    if (i < 0) return false;
    // Reads the effective value, so it can say yes before ApplyValues has reached the slot.
    if (effective.items[i] != 0) return true;
    return !ignoreCompanions && (companionInt1[i] != 0 || companionInt2[i] != 0);
}

void ParameterTable::SetPendingValue(uint64_t key, uint64_t value) {
    // An unknown key stores -1, and collection then finds no pending slot.
    pendingIndex = IndexOf(key);
    pendingValue = value;
}

bool ParameterTable::AnyCompanionSet() const {
    return companionInt1[0] != 0 || companionInt1[1] != 0 || companionInt2[1] != 0;
}

bool ParameterTable::CollectRecordsFor(ParameterRecordBuffer* buffer, uint64_t key,
                                       uint64_t choiceKey) const {
    if (IsParameterChangeBlocked()) return false;
    const ParameterSlot* slot = SlotAt(IndexOf(key));
    return slot != nullptr && ParameterSlot::CollectRecords(slot, buffer, choiceKey);
}

void ParameterTable::CollectActiveRecords(ParameterRecordBuffer* buffer) const {
    // ParameterRecordsCollected keeps its earlier value when the call is blocked.
    if (IsParameterChangeBlocked()) return;
    bool appended = false;
    for (uint32_t i = 0; i < slots.count; ++i) {
        const ParameterSlot* slot = slots.items[i];
        if (slot == nullptr) continue;
        // The outgoing choice and the incoming one both, while a change is under way.
        if (ParameterSlot::FindAppliedChoice(slot) != nullptr)
            appended |= ParameterSlot::CollectRecords(slot, buffer, slot->appliedValue);
        if (effective.items[i] != 0)
            appended |= ParameterSlot::CollectRecords(slot, buffer, effective.items[i]);
    }
    // The table-wide records are added once if either side parameter has a value or a companion
    // number.
    if ((IsParameterSet(kSideParameter1, false) || IsParameterSet(kSideParameter0, false)) &&
        tableRecords != nullptr) {
        for (uint32_t i = 0; i < tableRecords->count; ++i) {
            if (!ParameterRecordBuffer::Append(buffer, tableRecords->records[i])) break;
        }
        appended = true;
    }
    const ParameterSlot* pending = SlotAt(pendingIndex);
    if (pendingValue != 0 && pending != nullptr)
        appended |= ParameterSlot::CollectRecords(pending, buffer, pendingValue);
    ParameterRecordsCollected = appended ? 1 : 0;
}

void ParameterTable::ApplyValues(bool notify) {
    if (IsParameterChangeBlocked()) return;
    for (uint32_t i = 0; i < slots.count; ++i) {
        ParameterSlot* slot = slots.items[i];
        // Slots whose main value already matches are skipped, so their secondary keeps the older
        // request.
        if (slot == nullptr || slot->appliedValue == effective.items[i]) continue;
        slot->appliedValue = effective.items[i];
        slot->appliedSecondary = requested.items[i];
    }
    // Notification does not depend on any slot having changed, and this method leaves changed for
    // ResetChanged to lower.
    if (notify) Notify();
}

bool ParameterTable::HasChanged() const {
    // A block hides the change without dropping it, so it shows again afterwards.
    return !IsParameterChangeBlocked() && changed != 0;
}

bool ParameterTable::ResetChanged() {
    const bool blocked = IsParameterChangeBlocked();
    if (!blocked) changed = 0;
    // True means blocked, so the flag was not reset.
    return blocked;
}

bool ParameterTable::IsChangeBlocked() const {
    return IsParameterChangeBlocked();
}

// ---- presets ----

namespace {

uint8_t g_presetGuard = 0;
NamedRef g_presetList = {};

const NamedRef& PresetListRef() {
    // The guard lets one call fill the list reference; later calls go straight to the return.
    if (StaticInitGuardBegin(&g_presetGuard)) {
        NamedRef::Init(&g_presetList, kPresetListName, kDefinitionGroup);
        StaticInitGuardEnd(&g_presetGuard);
    }
    return g_presetList;
}

}  // namespace

const PresetRecord* FindParameterPreset(uint64_t value) {
    const NamedRef& ref = PresetListRef();
    if (!NamedRef::IsSet(&ref)) return nullptr;
    const auto* list = static_cast<const PresetList*>(NamedRef::Get(&ref));
    for (int32_t i = 0; i < list->count; ++i) {
        // Empty entries are skipped, and the first preset with the key wins.
        if (list->presets[i] != nullptr && list->presets[i]->key == value) return list->presets[i];
    }
    return nullptr;
}

NamedRef* GetParameterPresetListRef(NamedRef* out) {
    *out = PresetListRef();
    return out;
}
