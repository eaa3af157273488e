/*
 * Answers which definition, detail or kind record a key stands for, and keeps the remembered
 * answers valid while content, scopes or memory change. A lookup runs through the searched scopes
 * to the name registry; a DefinitionRef stores its keys beside its pointers, so Refresh can
 * rebuild the pointers from the keys. The scope list, registered items and indexes live in the
 * block from GetEventServiceShared, which must exist before a call here, while the cycle table and
 * reference list are statics of this file. Functions that take scopeMutex hold it through the
 * change and its refresh; RebuildIndexes, RebuildKindIndex, RefreshDefinitionRefs and PointerSlots
 * take no lock.
 */
#include "events/definition_scopes.h"

#include <cstring>

#include "engine/data/named_table.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/world_groups.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/family_b_performer.h"
#include "events/keyed_registries.h"

namespace {

// The first count entries hold distinct non-zero group keys; RebuildCycleTable and
// ChooseKindRecord rely on that to find a group by a linear scan.
ChoiceCycleTable g_cycle{};
DefinitionRefList g_refList{};

EventServiceShared* Shared() {
    return GetEventServiceShared();
}

// Holds scopeMutex until the end of the enclosing block, so the early returns below release it
// too. Copying is deleted because a copy would unlock a second time.
class ScopeMutexScope {
public:
    ScopeMutexScope() { Shared()->scopeMutex.Lock(); }
    ~ScopeMutexScope() { Shared()->scopeMutex.Unlock(); }
    ScopeMutexScope(const ScopeMutexScope&) = delete;
    ScopeMutexScope& operator=(const ScopeMutexScope&) = delete;
};

// One past the last entry, for a loop that stops on equality; call it only after HasOwnEntries has
// shown that entries is not null.
const DefinitionEntry* EntriesEnd(const ResponseDefinition* definition) {
    return definition->entries + definition->entryCount;
}

bool HasOwnEntries(const ResponseDefinition* definition) {
    return definition->entryCount > 0 && definition->entries != nullptr;
}

// The first detail of the entry whose key is the name key: its index, or -1.
int32_t DetailIndexOf(const DefinitionEntry* entry, uint64_t nameKey) {
    if (entry == nullptr || entry->details == nullptr || entry->detailCount <= 0) return -1;
    for (int32_t i = 0; i < entry->detailCount; ++i)
        if (entry->details[i].key == nameKey) return i;
    return -1;
}

// Needs an index DetailIndexOf returned for this entry, which proves details is not null and the
// index is in range. The entry may come from a registered item's table instead of the definition's
// own array.
void Adopt(DefinitionRef* ref, const ResponseDefinition* definition, const DefinitionEntry* entry,
           int32_t index) {
    ref->definition = definition;
    ref->entry = entry;
    ref->detail = &entry->details[index];
    ref->detailIndex = index;
}

// Moves a pointer only when it lies in the half-open range from begin to end. With begin 0x1000,
// end 0x2000 and delta 0x500, 0x1800 becomes 0x1d00, while 0x2000 and null stay. The pointed-at
// memory is not read.
template <typename T>
void Shift(T*& pointer, intptr_t delta, uintptr_t begin, uintptr_t end) {
    const auto at = reinterpret_cast<uintptr_t>(pointer);
    if (pointer != nullptr && at >= begin && at < end) pointer = reinterpret_cast<T*>(at + delta);
}

// The performer cast is tried first, so an entity that passes it gets RefreshSettings and is not
// asked for its participant.
bool TellParticipant(WorldEntity* entity, void*) {
    if (FamilyBPerformer* performer = FamilyBPerformer::Cast(entity)) {
        performer->RefreshSettings();
    } else if (auto* participant = static_cast<FamilyBEntity*>(entity->GetFamilyBEntity())) {
        participant->OnDefinitionsChanged();
    }
    return true;
}

// Performers live in the service-object group, so that group is told as well as the entities.
void TellParticipants() {
    ForEachInWorldList(nullptr, WorldGroup::Entities, &TellParticipant, nullptr, 0);
    ForEachInWorldList(nullptr, WorldGroup::ServiceObjects, &TellParticipant, nullptr, 0);
}

// The world list takes a plain function pointer, so the inner lambda captures nothing and reaches
// the visitor through the context pointer. That pointer refers to this function's parameter and is
// valid only until it returns.
template <typename Visit>
void ForEachPerformer(Visit visit) {
    ForEachInWorldList(
        nullptr, WorldGroup::ServiceObjects,
        [](WorldEntity* entity, void* context) {
            if (FamilyBPerformer* performer = FamilyBPerformer::Cast(entity))
                (*static_cast<Visit*>(context))(performer);
            return true;
        },
        &visit, 0);
}

// The list's references first, then the one each performer plays by.
void Refresh(uint64_t changedKey) {
    DefinitionRefList::ResolveEntries(&g_refList, changedKey);
    ForEachPerformer([changedKey](FamilyBPerformer* performer) {
        ResolveDefinitionRef(&performer->definitionRef, changedKey);
    });
}

// For a repeated alias key the first usable record in group order wins. A missing or empty group
// leaves the index cleared.
void RebuildAliasIndex() {
    PooledHashMap* aliases = &Shared()->aliasIndex;
    PooledHashMap::Clear(aliases);
    const auto* list = static_cast<const RegistryEntryList*>(
        NameRegistry::GetGroup(ScopeKeys::Current(), kAliasGroupKey, 0));
    if (list == nullptr || list->records == nullptr) return;
    for (int32_t i = 0; i < list->count; ++i) {
        const RegistryEntry& entry = list->records[i];
        const auto* record = RegistryRecord::As<AliasRecord>(entry, kAliasRecordKind);
        if (record == nullptr) continue;
        const PooledHashNode* found = PooledHashMap::Find(aliases, record->key);
        // A node whose value is 0 counts as unfilled and may still be assigned.
        if (found != aliases->sentinel && static_cast<const PooledWordNode*>(found)->value != 0) continue;
        // A full map turns away only new keys; a key that already has a node needs no further
        // room.
        if (found == aliases->sentinel && PooledHashMap::IsFull(aliases)) continue;
        const auto value = reinterpret_cast<uint64_t>(record);
        PooledHashMap::InsertOrAssign(aliases, record->key, &value);
    }
}

// Unlike the alias index, a repeated member key here ends with the last record of the table, since
// each insert assigns over the one before.
void FillKindIndex() {
    PooledHashMap* kinds = &Shared()->kindIndex;
    PooledHashMap::Clear(kinds);
    const KindTableVector table = KindTable::Get();
    for (int32_t i = 0; i < table.count; ++i) {
        const auto value = reinterpret_cast<uint64_t>(&table.records[i]);
        PooledHashMap::InsertOrAssign(kinds, table.records[i].memberKey, &value);
    }
}

ChoiceCycleTable::Entry* FindCycleEntry(uint64_t groupKey) {
    for (uint32_t i = 0; i < g_cycle.count; ++i)
        if (g_cycle.entries[i].groupKey == groupKey) return &g_cycle.entries[i];
    return nullptr;
}

// Starts over from the kind table, so each group's position is forgotten. Groups past the capacity
// get no entry, and ChooseKindRecord then draws at random for them every time.
void RebuildCycleTable() {
    g_cycle = {};
    const KindTableVector table = KindTable::Get();
    for (int32_t i = 0; i < table.count && g_cycle.count < ChoiceCycleTable::kCapacity; ++i) {
        const uint64_t group = table.records[i].groupKey;
        // Group key 0 marks a record without a group.
        if (group == 0 || FindCycleEntry(group) != nullptr) continue;
        g_cycle.entries[g_cycle.count++] = {group, -1};
    }
}

}  // namespace

// ---- scopes ----

namespace ScopeKeys {

uint64_t Current() {
    uint64_t key = 0;
    ContentSet::CurrentKey(&key);
    return key;
}

RegistryEntry FindInAddedScopes(uint64_t key) {
    const EventServiceShared* shared = Shared();
    for (int32_t i = 0; i < shared->addedScopeCount; ++i) {
        const RegistryEntry entry = NameRegistry::FindIn(key, shared->addedScopes[i], 0);
        if (entry.record != nullptr) return entry;
    }
    return RegistryEntry{};
}

// The first scope with any record for the key ends the search, whatever that record's kind. An
// empty entry comes back when the fallback scope has none either.
RegistryEntry FindDefinition(uint64_t key) {
    const RegistryEntry current = NameRegistry::FindIn(key, Current(), 0);
    if (current.record != nullptr) return current;
    const RegistryEntry added = FindInAddedScopes(key);
    if (added.record != nullptr) return added;
    return NameRegistry::FindIn(key, Shared()->fallbackScopeKey, 0);
}

// Checks run in order: allowed, not yet listed, room left; failing one leaves the list as it was.
// No event is posted and no reference is re-resolved here, so existing references keep their
// pointers until a refresh.
void AddScope(uint64_t key) {
    ScopeMutexScope hold;
    EventService::LoadAllowedScopeKeys();
    EventServiceShared* shared = Shared();
    bool allowed = false;
    for (int32_t i = 0; i < shared->allowedScopeCount && shared->allowedScopes != nullptr; ++i)
        allowed = allowed || shared->allowedScopes[i] == key;
    if (!allowed) return;
    for (int32_t i = 0; i < shared->addedScopeCount; ++i)
        if (shared->addedScopes[i] == key) return;
    if (shared->addedScopeCount >= EventServiceShared::kAddedScopeCapacity) return;
    shared->addedScopes[shared->addedScopeCount++] = key;
}

void RemoveScope(uint64_t key) {
    ScopeMutexScope hold;
    EventServiceShared* shared = Shared();
    // These two scopes are searched whether or not they are in the added list, so the list is left
    // alone and only the event goes out.
    if (key == Current() || key == shared->fallbackScopeKey) {
        EventQueue::PostNamed(GetGlobalMessageQueue(), kScopesChangedEvent);
        return;
    }
    int32_t at = -1;
    for (int32_t i = 0; i < shared->addedScopeCount && at < 0; ++i)
        if (shared->addedScopes[i] == key) at = i;
    if (at < 0) return;
    // The last key fills the gap, which changes the search order: removing A from A, B, C leaves
    // C, B, so C is now searched before B. When the removed key is the last one, it is copied onto
    // itself and then zeroed.
    shared->addedScopes[at] = shared->addedScopes[--shared->addedScopeCount];
    shared->addedScopes[shared->addedScopeCount] = 0;
    EventQueue::PostNamed(GetGlobalMessageQueue(), kScopesChangedEvent);
    Refresh(kDefinitionRefreshKey);
}

}  // namespace ScopeKeys

// The tag is checked after the search, so a record of another kind in an earlier scope hides a
// response definition under the same key in a later one.
const ResponseDefinition* FindResponseDefinition(uint64_t key) {
    return RegistryRecord::As<ResponseDefinition>(ScopeKeys::FindDefinition(key), kResponseDefinitionTag);
}

// The outputs are filled together or not at all: a definition that was found but has no wildcard
// entry with exactly one detail is still reported as null. Either output pointer may be null.
uint64_t* FindSingleDetail(uint64_t* out, uint64_t key, const ResponseDefinition** outDefinition,
                           const DefinitionDetail** outDetail) {
    if (outDefinition != nullptr) *outDefinition = nullptr;
    if (outDetail != nullptr) *outDetail = nullptr;
    *out = 0;
    const ResponseDefinition* definition = FindResponseDefinition(key);
    const DefinitionEntry* entry = FindDefinitionEntry(definition, kWildcardKey);
    if (entry == nullptr || entry->details == nullptr || entry->detailCount != 1) return out;
    if (outDefinition != nullptr) *outDefinition = definition;
    if (outDetail != nullptr) *outDetail = &entry->details[0];
    *out = entry->details[0].key;
    return out;
}

// Relates a group to its direct members, in either argument order. With records (m1, G) and (m2,
// G), m1 and G are related, but m1 and m2 are not unless one is itself the other's group.
bool AreKeysRelated(uint64_t a, uint64_t b) {
    if (a == b || a == kWildcardKey || b == kWildcardKey) return true;
    const KindTableVector table = KindTable::Get();
    uint64_t group = 0;
    uint64_t member = 0;
    // The first record whose group is one of the two keys settles which key is the group; the
    // other must then be a member. A zero key cannot settle it, because group stays 0 and the scan
    // goes on.
    for (int32_t i = 0; i < table.count && group == 0; ++i) {
        if (table.records[i].groupKey == b) {
            group = b;
            member = a;
        } else if (table.records[i].groupKey == a) {
            group = a;
            member = b;
        }
    }
    if (group == 0) return false;
    for (int32_t i = 0; i < table.count; ++i)
        if (table.records[i].groupKey == group && table.records[i].memberKey == member) return true;
    return false;
}

// ---- references ----

void BindDefinitionRef(DefinitionRef* ref) {
    ref->detail = nullptr;
    ref->entry = nullptr;
    ref->definition = FindResponseDefinition(ref->responseKey);
    if (ref->definition == nullptr) return;
    ref->entry = FindDefinitionEntry(ref->definition, ref->settingsKey);
    if (ref->entry != nullptr && ref->entry->details != nullptr && ref->detailIndex >= 0 &&
        ref->detailIndex < ref->entry->detailCount)
        ref->detail = ref->entry->details + ref->detailIndex;
}

void ResolveDefinitionRef(DefinitionRef* ref, uint64_t changedKey) {
    // A change unrelated to the settings key leaves the reference exactly as it was; key 0 skips
    // this test.
    if (changedKey != 0 && !AreKeysRelated(changedKey, ref->settingsKey)) return;
    // Cleared before the search, so a failed search leaves null pointers and index 0, never
    // pointers from the earlier content. The keys are kept, and a later refresh can succeed.
    ref->definition = nullptr;
    ref->detail = nullptr;
    ref->entry = nullptr;
    ref->detailIndex = 0;
    const ResponseDefinition* definition = FindResponseDefinition(ref->responseKey);
    if (definition == nullptr) return;
    if (HasOwnEntries(definition)) {
        // A related entry lacking the named detail does not end the search. The wildcard key
        // relates to any settings key, so the order of the entries decides which one is adopted.
        for (const DefinitionEntry* entry = definition->entries; entry != EntriesEnd(definition); ++entry) {
            if (!AreKeysRelated(entry->key, ref->settingsKey)) continue;
            const int32_t index = DetailIndexOf(entry, ref->nameKey);
            if (index >= 0) return Adopt(ref, definition, entry, index);
        }
        // A definition with entries of its own does not fall back to the registered items, even
        // when none of them has the detail.
        return;
    }
    // A definition without entries takes them from registered items related to the settings key:
    // each item's first pointer is a table looked up by the definition's identity.
    for (const RegisteredItem* item = RegisteredItems::NextRelated(ref->settingsKey, nullptr);
         item != nullptr; item = RegisteredItems::NextRelated(ref->settingsKey, item)) {
        const auto* table = static_cast<const NamedTable*>(item->first);
        const auto* entry =
            table != nullptr
                ? static_cast<const DefinitionEntry*>(NamedTable::Find(table, definition->identity))
                : nullptr;
        const int32_t index = DetailIndexOf(entry, ref->nameKey);
        if (index >= 0) return Adopt(ref, definition, entry, index);
    }
}

// ---- kinds ----

const FamilyB::KindRecord* ChooseKindRecord(uint64_t key) {
    const KindTableVector table = KindTable::Get();
    int32_t matches = 0;
    // Excluding group 0 keeps a key of 0 from matching every record without a group.
    for (int32_t i = 0; i < table.count; ++i)
        matches += table.records[i].groupKey != 0 && table.records[i].groupKey == key;
    if (matches == 0) return Shared()->setUp != 0 ? KindIndex::Find(key) : nullptr;
    ZoneRecord zone{"ChooseKindRecord", 0, 0};
    ZoneScope scope = {};
    ZoneScope::Begin(&scope, 0, &zone);
    // Scratch memory for the matches, in table order. The pointers in it refer to the kind table,
    // so the chosen record outlives the zone.
    auto* found =
        static_cast<const FamilyB::KindRecord**>(TempAlloc(sizeof(const FamilyB::KindRecord*) * matches));
    const FamilyB::KindRecord* chosen = nullptr;
    if (found != nullptr) {
        int32_t n = 0;
        for (int32_t i = 0; i < table.count; ++i)
            if (table.records[i].groupKey != 0 && table.records[i].groupKey == key)
                found[n++] = &table.records[i];
        ChoiceCycleTable::Entry* entry = FindCycleEntry(key);
        int32_t index = 0;
        if (entry != nullptr && entry->lastIndex >= 0) {
            // With three members and lastIndex 1 the next index is 2; after that 3 < 3 fails and
            // the index wraps to 0. A lastIndex of -1 takes the random branch, which lands in 0 to
            // matches - 1.
            index = entry->lastIndex + 1 < matches ? entry->lastIndex + 1 : 0;
        } else {
            index =
                static_cast<int32_t>(Random::Next(&Shared()->choiceRandom) % static_cast<uint32_t>(matches));
        }
        if (entry != nullptr) entry->lastIndex = index;
        chosen = found[index];
    }
    ZoneScope::End(&scope);
    return chosen;
}

const FamilyB::KindRecord* AdvanceChoice(uint64_t key, uint64_t, uint64_t) {
    if (Shared()->setUp == 0) return nullptr;
    // The value is dropped, but the generator still moves on, so a later random choice depends on
    // how many calls came before.
    Random::Next(&Shared()->choiceRandom);
    return ChooseKindRecord(key);
}

namespace KindIndex {

int32_t Classify(uint64_t key) {
    if (Shared()->setUp == 0) return 0;
    const FamilyB::KindRecord* record = Find(key);
    if (record == nullptr) return 0;
    return record->classFlag != 0 ? 2 : 1;
}

}  // namespace KindIndex

// The alias and kind indexes are filled before the participants are told, so a lookup made while
// they react meets the new records. The references are resolved last. The caller holds scopeMutex
// if it needs the lock; RebuildIndexesLocked does that.
void RebuildIndexes() {
    RebuildAliasIndex();
    FillKindIndex();
    TellParticipants();
    RebuildCycleTable();
    Refresh(kDefinitionRefreshKey);
}

void RebuildIndexesLocked(int32_t) {
    ScopeMutexScope hold;
    RebuildIndexes();
}

// Leaves the alias index, the cycle positions and the definition references as they are.
void RebuildKindIndex() {
    FillKindIndex();
    TellParticipants();
}

// ---- registered items ----

namespace RegisteredItems {

// With no array or a full one the item is dropped and nothing is refreshed. Otherwise only
// references whose settings key is related to the item's key are resolved again.
void Add(const RegisteredItem& item) {
    ScopeMutexScope hold;
    EventServiceShared* shared = Shared();
    if (shared->registeredItems == nullptr ||
        shared->registeredItemCount >= EventServiceShared::kRegisteredItemCapacity)
        return;
    shared->registeredItems[shared->registeredItemCount++] = item;
    Refresh(item.key);
}

// The item is recognised by its first pointer alone, and the last item takes its place. The
// refresh runs even without a match, so that references into the item's table are searched for
// anew.
void Remove(const RegisteredItem& item) {
    ScopeMutexScope hold;
    EventServiceShared* shared = Shared();
    for (int32_t i = 0; shared->registeredItems != nullptr && i < shared->registeredItemCount; ++i) {
        if (shared->registeredItems[i].first != item.first) continue;
        shared->registeredItems[i] = shared->registeredItems[--shared->registeredItemCount];
        shared->registeredItems[shared->registeredItemCount] = RegisteredItem{};
        break;
    }
    Refresh(item.key);
}

}  // namespace RegisteredItems

// Adjusts stored addresses without searching again, so indexes and keys stay as they are. Each
// pointer is tested by itself, as a reference may have its definition inside the moved block and
// its entry outside it.
void RelocateDefinitionPointers(intptr_t delta, const void* begin, const void* end) {
    ScopeMutexScope hold;
    const auto from = reinterpret_cast<uintptr_t>(begin);
    const auto to = reinterpret_cast<uintptr_t>(end);
    EventServiceShared* shared = Shared();
    for (int32_t i = 0; shared->registeredItems != nullptr && i < shared->registeredItemCount; ++i) {
        RegisteredItem& item = shared->registeredItems[i];
        Shift(item.first, delta, from, to);
        Shift(item.second, delta, from, to);
        Shift(item.third, delta, from, to);
    }
    DefinitionRefList::RelocateEntries(&g_refList, delta, begin, end);
    ForEachPerformer([delta, from, to](FamilyBPerformer* performer) {
        DefinitionRef& ref = performer->definitionRef;
        Shift(ref.definition, delta, from, to);
        Shift(ref.detail, delta, from, to);
        Shift(ref.entry, delta, from, to);
        Shift(performer->settings, delta, from, to);
    });
}

void RefreshDefinitionRefs() {
    Refresh(kDefinitionRefreshKey);
}

void RefreshDefinitionRefsLocked() {
    ScopeMutexScope hold;
    Refresh(kDefinitionRefreshKey);
}

// ---- small map operations ----

namespace PointerSlots {

// Null stands both for a key never set and for one set to null. The result is also written to out,
// which must not be null.
void* Get(void** out, uint64_t key) {
    const PooledHashMap* map = &Shared()->pointerSlots;
    const PooledHashNode* node = PooledHashMap::Find(map, key);
    *out = node != nullptr && node != map->sentinel
               ? reinterpret_cast<void*>(static_cast<const PooledWordNode*>(node)->value)
               : nullptr;
    return *out;
}

void Set(uint64_t key, void* pointer) {
    const auto value = reinterpret_cast<uint64_t>(pointer);
    PooledHashMap::InsertOrAssign(&Shared()->pointerSlots, key, &value);
}

void Clear() {
    PooledHashMap::Clear(&Shared()->pointerSlots);
}

}  // namespace PointerSlots

namespace StampIndex {

void Clear() {
    ScopeMutexScope hold;
    PooledHashMap::Clear(&Shared()->stampIndex);
}

}  // namespace StampIndex

void ShiftReferenceStamps(const int64_t* delta) {
    ScopeMutexScope hold;
    DefinitionRefList::ShiftStamps(&g_refList, delta);
}

// Restarts the generator that both ChooseKindRecord and AdvanceChoice draw from.
void ReseedChoiceGenerator() {
    Random::Seed(&Shared()->choiceRandom, 0);
}

ChoiceCycleTable* GetChoiceCycleTable() {
    return &g_cycle;
}

// Keeps the group keys, so the table need not be rebuilt from the kind table.
void ResetChoiceCycle() {
    for (uint32_t i = 0; i < g_cycle.count; ++i) g_cycle.entries[i].lastIndex = -1;
}

// ---- the definition-reference list ----

void DefinitionRefList::ShiftStamps(DefinitionRefList* list, const int64_t* delta) {
    // kNeverTime is a marker and not a time; shifting it would turn it into an ordinary stamp.
    for (int32_t i = 0; i < list->count; ++i)
        if (list->entries[i].stamp != kNeverTime) list->entries[i].stamp += *delta;
}

void DefinitionRefList::RelocateEntries(DefinitionRefList* list, intptr_t delta, const void* begin,
                                        const void* end) {
    const auto from = reinterpret_cast<uintptr_t>(begin);
    const auto to = reinterpret_cast<uintptr_t>(end);
    for (int32_t i = 0; i < list->count; ++i) {
        DefinitionRef& ref = list->entries[i].ref;
        Shift(ref.entry, delta, from, to);
        Shift(ref.definition, delta, from, to);
        Shift(ref.detail, delta, from, to);
    }
}

void DefinitionRefList::ResolveEntries(DefinitionRefList* list, uint64_t changedKey) {
    for (int32_t i = 0; i < list->count; ++i) ResolveDefinitionRef(&list->entries[i].ref, changedKey);
}

DefinitionRefList* GetDefinitionRefList() {
    return &g_refList;
}

// Clears only this file's statics; the scopes, items and indexes in the shared block are left
// untouched.
void ResetDefinitionScopesForTests() {
    g_cycle = {};
    g_refList = {};
}
