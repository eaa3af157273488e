/*
 * Answers key lookups for the event system from several stores: two pooled maps that the engine
 * feeds through callbacks, the stamp and kind maps and lists of the event service's shared state,
 * and a kind table found through a cached reference. Feed calls arrive at IndexFeed::Run, which
 * takes the registries mutex and hands them to the add, remove or relocate handler of their index.
 * Plain lookups mostly take no lock, while the variants named Locked hold that mutex around the
 * same work. Init has to build an index before adds are kept, and ReleaseFedIndexes returns both
 * to their empty state.
 */
#include "events/keyed_registries.h"

#include <bit>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/core/name_hash.h"
#include "engine/data/named_ref.h"
#include "engine/data/named_table.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/profile_scope.h"
#include "engine/world/world.h"
#include "events/definition_scopes.h"
#include "events/event_service.h"
#include "events/response_rules.h"

namespace {

constexpr int32_t kStorageRegion = 65;
constexpr uint64_t kIndexNodeSize = 32;
constexpr int32_t kLevelEndKind = 5;

// Multiples of 16 stay as they are: 16 gives 16, while 17 gives 32.
uint64_t RoundUp16(uint64_t n) {
    return (n + 15) / 16 * 16;
}

// One callback-fed index: its map, its statistics and the record the engine calls it through.
struct FedIndex {
    // The map's values are object addresses stored as 64-bit words; the index does not own the
    // objects. While ready is 0, lookups give null and adds and removals do nothing.
    PooledHashMap map;
    IndexStatistics statistics;
    NamedCallback* callback;
    uint8_t ready;
};

FedIndex g_objects{};
FedIndex g_tables{};

// This is the event service's scope mutex, not one private to the indexes, so holding it also
// keeps out whatever else locks that mutex.
Mutex* RegistriesMutex() {
    return &GetEventServiceShared()->scopeMutex;
}

class RegistryMutexScope {
public:
    RegistryMutexScope() { RegistriesMutex()->Lock(); }
    ~RegistryMutexScope() { RegistriesMutex()->Unlock(); }
    RegistryMutexScope(const RegistryMutexScope&) = delete;
    RegistryMutexScope& operator=(const RegistryMutexScope&) = delete;
};

// The record the engine raises for an index; each call runs under the registries mutex.
class IndexFeed final : public NamedCallback {
public:
    using Add = void (*)(void*);
    using Remove = void (*)(const uint64_t*);
    using Relocate = void (*)(const void*, const void*, const void*);

    IndexFeed(uint64_t key, Add add, Remove remove, Relocate relocate)
        : NamedCallback(key), add_(add), remove_(remove), relocate_(relocate) {}

    // Returns 0 only when there is no call record; a call of a kind not listed still returns 1 and
    // changes nothing. The mutex is taken here because the handlers do not lock for themselves.
    int32_t Run(void* argument) override {
        const auto* call = static_cast<const RegistryFeedCall*>(argument);
        if (call == nullptr) return 0;
        RegistryMutexScope hold;
        switch (call->kind) {
            case RegistryFeedCall::kAdd:
                add_(call->object);
                break;
            case RegistryFeedCall::kRemove:
                remove_(call->key);
                break;
            case RegistryFeedCall::kRelocate:
                relocate_(call->newBase, call->oldBegin, call->oldEnd);
                break;
        }
        return 1;
    }

private:
    Add add_;
    Remove remove_;
    Relocate relocate_;
};

void InitIndex(FedIndex* index, uint64_t capacity, uint64_t key, IndexFeed::Add add, IndexFeed::Remove remove,
               IndexFeed::Relocate relocate) {
    // Without the storage region, or when the map cannot be built, the index stays not ready and
    // no callback is registered.
    if (GetMemoryRegionSize(kStorageRegion) == 0) return;
    // A capacity of 0 still gets one node. The last argument of Build is the node count rounded
    // up, so 100 nodes pass 112.
    const uint64_t nodes = capacity == 0 ? 1 : capacity;
    if (!PooledHashMap::Build(&index->map, nodes, kIndexNodeSize, nullptr, std::source_location::current(),
                              static_cast<uint32_t>(RoundUp16(nodes))))
        return;
    // Set before the callback is registered, so that an add raised by the engine from then on
    // finds a usable map and is not dropped.
    index->ready = 1;
    void* memory = MemAlloc(sizeof(IndexFeed));
    index->callback = memory != nullptr ? new (memory) IndexFeed(key, add, remove, relocate) : nullptr;
    NamedCallback::Register(index->callback);
}

// Unregistering comes before the destructor, so the engine never holds a destroyed record. The
// null callback makes a second call harmless. The map and the ready byte are left alone, so
// lookups go on answering until ReleaseFedIndexes.
void ShutdownIndex(FedIndex* index) {
    if (index->callback == nullptr) return;
    NamedCallback::Unregister(index->callback);
    // The record lives in the set-up's block, which goes back whole.
    index->callback->~NamedCallback();
    index->callback = nullptr;
}

void* ValueOf(const PooledHashNode* node) {
    return reinterpret_cast<void*>(static_cast<const PooledWordNode*>(node)->value);
}

// The map reports a miss with its sentinel node rather than null, so the result is compared with
// that before the value is read.
void* FindIn(const FedIndex* index, uint64_t key) {
    if (index->ready == 0) return nullptr;
    const PooledHashNode* node = PooledHashMap::Find(&index->map, key);
    return node != index->map.sentinel ? ValueOf(node) : nullptr;
}

// Inserts or overwrites; a new key counts towards the statistics. False when the pool is full.
bool Store(FedIndex* index, uint64_t key, void* object) {
    // Freshness has to be read before the insert, since afterwards the key is present either way.
    // Only a new key needs a free node, so a known key can still be overwritten when the pool is
    // full.
    const bool fresh = PooledHashMap::Find(&index->map, key) == index->map.sentinel;
    if (fresh && PooledHashMap::IsFull(&index->map)) return false;
    const auto value = reinterpret_cast<uint64_t>(object);
    PooledHashMap::InsertOrAssign(&index->map, key, &value);
    // The peak only follows the count upwards: with both at 4 a new key makes both 5, and after a
    // removal the count is 4 while the peak stays 5.
    if (fresh && ++index->statistics.current > index->statistics.peak)
        index->statistics.peak = index->statistics.current;
    return true;
}

// An unknown key changes neither the map nor the count, so repeated removals of one key are
// counted once.
void Drop(FedIndex* index, const uint64_t* key) {
    if (index->ready == 0 || key == nullptr) return;
    PooledHashNode* node = PooledHashMap::Find(&index->map, *key);
    if (node == index->map.sentinel) return;
    PooledHashMap::Erase(&index->map, node);
    if (index->statistics.current > 0) --index->statistics.current;
}

// The old memory range, with its end exclusive, and the distance it moved.
struct RelocateArgs {
    uintptr_t begin;
    uintptr_t end;
    intptr_t delta;
};

void RelocateValue(PooledHashNode* node, void* context) {
    const auto* args = static_cast<const RelocateArgs*>(context);
    uint64_t& value = static_cast<PooledWordNode*>(node)->value;
    // Only addresses inside the moved block are shifted. If 0x1000 to 0x2000 moves to 0x5000, the
    // delta is 0x4000: 0x1800 becomes 0x5800, while 0x2000 lies outside and stays. A move
    // downwards works too, because the unsigned addition wraps around.
    if (value >= args->begin && value < args->end) value += static_cast<uint64_t>(args->delta);
}

void RelocateIndex(FedIndex* index, const void* newBase, const void* oldBegin, const void* oldEnd) {
    RelocateArgs args{reinterpret_cast<uintptr_t>(oldBegin), reinterpret_cast<uintptr_t>(oldEnd),
                      reinterpret_cast<intptr_t>(newBase) - reinterpret_cast<intptr_t>(oldBegin)};
    PooledHashMap::ForEach(&index->map, &RelocateValue, &args);
}

// ---- the object index ----

void AddObject(void* object) {
    auto* indexed = static_cast<IndexedObject*>(object);
    if (g_objects.ready == 0 || indexed == nullptr) return;
    // The third member is what both engine groups are given below, so an object without one is
    // refused and counted as rejected.
    if (indexed->third == nullptr) {
        ++g_objects.statistics.rejected;
        return;
    }
    // A full pool refuses the registration and counts it, so the object is never half-kept.
    const bool fresh = PooledHashMap::Find(&g_objects.map, indexed->key) == g_objects.map.sentinel;
    if (fresh && PooledHashMap::IsFull(&g_objects.map)) {
        ++g_objects.statistics.rejected;
        return;
    }
    NameRegistry::RegisterInGroup(ObjectIndex::kEngineGroupA, indexed->key, indexed->third);
    NameRegistry::RegisterInGroup(ObjectIndex::kEngineGroupB, indexed->key, indexed->third);
    // The result can be ignored: readiness and room were both checked above, before the engine
    // groups were touched.
    Store(&g_objects, indexed->key, object);
}

void RemoveObject(const uint64_t* key) {
    if (key == nullptr) return;
    // Posted for every non-null key, whether or not the index holds it, and before anything is
    // withdrawn.
    EventQueue::PostNamed(GetGlobalMessageQueue(), ObjectIndex::kRemovalEvent, TypedValue::MakeKey(*key));
    // The engine's registrations go with the object, so nothing names memory that is gone.
    if (FindIn(&g_objects, *key) != nullptr) {
        NameRegistry::RegisterInGroup(ObjectIndex::kEngineGroupA, *key, nullptr);
        NameRegistry::RegisterInGroup(ObjectIndex::kEngineGroupB, *key, nullptr);
    }
    // The drop comes last because the lookup above needs the key still in the map to know whether
    // there are engine registrations to withdraw.
    Drop(&g_objects, key);
}

void RelocateObjects(const void* newBase, const void* oldBegin, const void* oldEnd) {
    RelocateIndex(&g_objects, newBase, oldBegin, oldEnd);
}

// ---- the response-table index ----

void AddTable(void* object) {
    auto* table = static_cast<ResponseChoiceTable*>(object);
    if (g_tables.ready == 0 || table == nullptr) return;
    // A table without candidates could never yield a choice, so it is counted as rejected and not
    // stored.
    if (table->candidateCount < 1) {
        ++g_tables.statistics.rejected;
        return;
    }
    Store(&g_tables, table->key, object);
}

// Announces the removal with the same event as the object index. Tables were never put into the
// engine groups, so only the map entry has to go.
void RemoveTable(const uint64_t* key) {
    if (key == nullptr) return;
    EventQueue::PostNamed(GetGlobalMessageQueue(), ObjectIndex::kRemovalEvent, TypedValue::MakeKey(*key));
    Drop(&g_tables, key);
}

void RelocateTables(const void* newBase, const void* oldBegin, const void* oldEnd) {
    RelocateIndex(&g_tables, newBase, oldBegin, oldEnd);
}

// ---- the kind table's cached reference ----

// Read from the handling job and the game thread alike, so the reference is rebuilt under a
// lock of its own.
struct KindTableCache {
    // Guards the two fields below, which belong together: the reference and the content set it was
    // built for. A reference id of 0 means that nothing is cached yet.
    std::mutex mutex;
    NamedRef ref{};
    uint64_t contentSetKey = 0;
};
KindTableCache g_kindTable;

}  // namespace

namespace ObjectIndex {

void Init() {
    InitIndex(&g_objects, kCapacity, kCallbackKey, &AddObject, &RemoveObject, &RelocateObjects);
}
bool IsReady() {
    return g_objects.ready != 0;
}
// The direct entry points run the same handlers as the feed but do not take the registries mutex,
// so exclusion is up to the caller.
void OnAdd(void* object) {
    AddObject(object);
}
void OnRemove(const uint64_t* key) {
    RemoveObject(key);
}
void OnRelocate(const void* newBase, const void* oldBegin, const void* oldEnd) {
    RelocateObjects(newBase, oldBegin, oldEnd);
}
void* Find(uint64_t key) {
    return FindIn(&g_objects, key);
}
void Shutdown() {
    ShutdownIndex(&g_objects);
}
const IndexStatistics& Statistics() {
    return g_objects.statistics;
}
const PooledHashMap* Map() {
    return &g_objects.map;
}

}  // namespace ObjectIndex

namespace ResponseTableIndex {

void Init() {
    InitIndex(&g_tables, kCapacity, kCallbackKey, &AddTable, &RemoveTable, &RelocateTables);
}
bool IsReady() {
    return g_tables.ready != 0;
}
void OnAdd(void* object) {
    AddTable(object);
}
void OnRemove(const uint64_t* key) {
    RemoveTable(key);
}
void OnRelocate(const void* newBase, const void* oldBegin, const void* oldEnd) {
    RelocateTables(newBase, oldBegin, oldEnd);
}
// Looks only in the fed index; tables carried by registered items are found through FindForGroup.
const ResponseChoiceTable* Find(uint64_t key) {
    return static_cast<const ResponseChoiceTable*>(FindIn(&g_tables, key));
}
void Shutdown() {
    ShutdownIndex(&g_tables);
}
const IndexStatistics& Statistics() {
    return g_tables.statistics;
}

// Tables carried by the registered items related to the group are tried first, in list order, and
// the fed index is only the fallback. A group can therefore replace a general table by carrying
// one under the same key. The search takes no lock.
const ResponseChoiceTable* FindForGroup(uint64_t groupKey, uint64_t tableKey) {
    for (const RegisteredItem* item = RegisteredItems::NextRelated(groupKey, nullptr); item != nullptr;
         item = RegisteredItems::NextRelated(groupKey, item)) {
        const auto* held = static_cast<const NamedTable*>(item->third);
        if (held == nullptr) continue;
        if (const void* table = NamedTable::Find(held, tableKey))
            return static_cast<const ResponseChoiceTable*>(table);
    }
    return Find(tableKey);
}

// The mutex covers the lookup alone; ChooseFromTableLocked holds it through the selection as well.
const ResponseChoiceTable* FindForGroupLocked(uint64_t groupKey, uint64_t tableKey) {
    RegistryMutexScope hold;
    return FindForGroup(groupKey, tableKey);
}

// There are three outcomes. Without a table the table key itself is handed back as the choice;
// with a table but no acceptable candidate the result is 0; otherwise it is the winning
// candidate's key. The optional outTable is written in each case, with null when no table was
// found, which lets a caller tell the first outcome from a real choice.
uint64_t* ChooseFromTable(uint64_t* out, uint64_t value, uint64_t groupKey, uint64_t tableKey,
                          LockedKeyVector* values, const ResponseChoiceTable** outTable) {
    const ResponseChoiceTable* table = FindForGroup(groupKey, tableKey);
    if (outTable != nullptr) *outTable = table;
    if (table == nullptr) {
        *out = tableKey;
        return out;
    }
    static ProfileRecord profile{"ChooseFromTable"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    // The selection is scored against the latest use time from the event service and the caller's
    // value, which is added as a key argument. SelectBest returns an index into the table's
    // candidates, negative when none qualifies.
    SelectionContext context;
    ResponseRules::InitSelection(&context);
    TypedValue latest;
    const ResponseEntry* none = nullptr;
    EventService::LatestUseTime(EventService::Get(), &latest, &none, 0);
    context.time = latest;
    ResponseRules::AddArgument(&context, TypedValue::MakeKey(value));
    const int32_t best =
        ResponseRules::SelectBest(ResponseRules::GetStore(), static_cast<uint32_t>(table->candidateCount),
                                  table->criteria, values, &context, 0, 1);
    *out = best >= 0 ? table->candidates[best].key : 0;
    ProfileScope::End(&profile, profileStart);
    return out;
}

uint64_t* ChooseFromTableLocked(uint64_t* out, uint64_t value, uint64_t groupKey, uint64_t tableKey,
                                LockedKeyVector* values, const ResponseChoiceTable** outTable) {
    // Held from the lookup to the reading of the winner's key, so no feed call can remove or
    // relocate a table while its criteria and candidates are in use.
    RegistryMutexScope hold;
    return ChooseFromTable(out, value, groupKey, tableKey, values, outTable);
}

}  // namespace ResponseTableIndex

namespace StampIndex {

// Stamps last no longer than the level: its end empties the map. The return value is true for
// every kind, so it does not tell whether anything was cleared.
bool OnLevelEvent(int32_t kind) {
    if (kind != kLevelEndKind) return true;
    RegistryMutexScope hold;
    PooledHashMap::Clear(&GetEventServiceShared()->stampIndex);
    return true;
}

// A later stamp for the same key replaces the earlier one. The signed value is stored as the
// node's 64-bit word and cast back by Get, so negative stamps survive the round trip.
void Set(uint64_t key, int64_t stamp) {
    PooledHashMap::InsertOrAssign(&GetEventServiceShared()->stampIndex, key, &stamp);
}

// On a miss the output is left untouched, so callers have to test the result or set a default
// first.
bool Get(uint64_t key, int64_t* out) {
    const PooledHashMap* map = &GetEventServiceShared()->stampIndex;
    const PooledHashNode* node = PooledHashMap::Find(map, key);
    if (node == nullptr || node == map->sentinel) return false;
    *out = static_cast<int64_t>(static_cast<const PooledWordNode*>(node)->value);
    return true;
}

// Erases the group's stamps except the most recent ones. The first pass finds the latest entry and
// a clearly older runner-up; the second erases the rest. Supposing a tolerance of 10 and stamps
// 100, 105, 200, 150: 100 becomes first, 105 is too close to count, 200 takes first and pushes 100
// to second, then 150 replaces 100 as second. With four entries 200 and 150 stay, and 100 and 105
// are erased.
void PruneGroup(void*, const StampGroup* group) {
    if (group == nullptr || group->count <= 0 || group->entries == nullptr) return;
    PooledHashMap* map = &GetEventServiceShared()->stampIndex;
    int32_t first = -1;
    int32_t second = -1;
    int64_t firstStamp = 0;
    int64_t secondStamp = 0;
    // The second is the latest moment of its own: never one within the tolerance of the first.
    for (int32_t i = 0; i < group->count; ++i) {
        int64_t stamp = 0;
        if (!Get(group->entries[i].key, &stamp)) continue;
        // A stamp must beat the current first by more than the tolerance to replace it, so among
        // nearly equal stamps the entry listed earlier wins. On the first stamped entry the old
        // first is still -1, which leaves second empty.
        if (first < 0 || stamp - firstStamp > kRecencyTolerance) {
            second = first;
            secondStamp = firstStamp;
            first = i;
            firstStamp = stamp;
        } else if (firstStamp - stamp > kRecencyTolerance &&
                   (second < 0 || stamp - secondStamp > kRecencyTolerance)) {
            second = i;
            secondStamp = stamp;
        }
    }
    // How much is kept depends on the group's size: nothing for one or two entries, the latest for
    // three, the latest two for four or more. Size counts all entries, including those without a
    // stamp. A key of 0 stands for nothing to keep.
    const uint64_t keepFirst = group->count >= 3 && first >= 0 ? group->entries[first].key : 0;
    const uint64_t keepSecond = group->count >= 4 && second >= 0 ? group->entries[second].key : 0;
    for (int32_t i = 0; i < group->count; ++i) {
        const uint64_t key = group->entries[i].key;
        // Compared by key and not by position, so a kept key that is listed twice is not erased
        // through its second listing.
        if ((keepFirst != 0 && key == keepFirst) || (keepSecond != 0 && key == keepSecond)) continue;
        PooledHashNode* node = PooledHashMap::Find(map, key);
        // An entry may never have been stamped, or a duplicate may already have erased it, so a
        // miss is normal here.
        if (node != nullptr && node != map->sentinel) PooledHashMap::Erase(map, node);
    }
}

}  // namespace StampIndex

namespace KindIndex {

const FamilyB::KindRecord* Find(uint64_t key) {
    const PooledHashMap* map = &GetEventServiceShared()->kindIndex;
    // The shared kind map may not have been built yet; that gives null, the same answer as an
    // unknown key.
    if (!PooledHashMap::IsReady(map)) return nullptr;
    const PooledHashNode* node = PooledHashMap::Find(map, key);
    return node != map->sentinel ? static_cast<const FamilyB::KindRecord*>(ValueOf(node)) : nullptr;
}

namespace {
struct ByDefinition {
    const void* definition;
    const PooledHashNode* found;
};
// The visitor cannot stop the walk, so once a node is found the remaining ones are passed over. If
// several records share a definition, the first in the map's walking order wins.
void MatchDefinition(PooledHashNode* node, void* context) {
    auto* search = static_cast<ByDefinition*>(context);
    const auto* record = static_cast<const FamilyB::KindRecord*>(ValueOf(node));
    if (search->found == nullptr && record != nullptr && record->definition == search->definition)
        search->found = node;
}
}  // namespace

// The reverse of Find: it walks the whole map, so the cost grows with the number of kinds. On a
// miss the key is 0, the value 0.0 and the result null. outValue may be null, out may not.
const FamilyB::KindRecord* FindByDefinition(uint64_t* out, const void* definition, float* outValue) {
    ByDefinition search{definition, nullptr};
    PooledHashMap::ForEach(&GetEventServiceShared()->kindIndex, &MatchDefinition, &search);
    const auto* record =
        search.found != nullptr ? static_cast<const FamilyB::KindRecord*>(ValueOf(search.found)) : nullptr;
    *out = search.found != nullptr ? search.found->key : 0;
    if (outValue != nullptr) *outValue = record != nullptr ? record->value : 0.0f;
    return record;
}

}  // namespace KindIndex

namespace KindTable {

// The returned vector is a copy of the count and pointer only; the records stay where the
// registered table has them. A missing or empty table comes back as count 0, so callers can loop
// without a null check.
KindTableVector Get() {
    uint64_t contentSet = 0;
    ContentSet::CurrentKey(&contentSet);
    NamedRef ref{};
    {
        std::lock_guard<std::mutex> hold(g_kindTable.mutex);
        // Rebuilt on first use and whenever the content set has changed since, because the
        // reference is made from the content set's key.
        if (g_kindTable.ref.id == 0 || g_kindTable.contentSetKey != contentSet) {
            NamedRef built{};
            NamedRef::Init(&built, kTableName, contentSet);
            NamedRef::Assign(&g_kindTable.ref, built);
            g_kindTable.contentSetKey = contentSet;
        }
        // Copied out so that the registry lookup below runs without the lock. Only the reference
        // is cached; the table is looked up anew on each call.
        ref = g_kindTable.ref;
    }
    // The table is filed in the content set's group.
    const auto* table = static_cast<const KindTableVector*>(NameRegistry::GetGroup(ref.group, ref.id, 0));
    if (table == nullptr || table->records == nullptr || table->count <= 0)
        return KindTableVector{0, nullptr};
    return *table;
}

// The two switches choose which key of a record is compared; with both false the answer is always
// false.
bool Lists(uint64_t key, bool asMember, bool asGroup) {
    const KindTableVector table = Get();
    for (int32_t i = 0; i < table.count; ++i) {
        const FamilyB::KindRecord& record = table.records[i];
        if ((asMember && record.memberKey == key) || (asGroup && record.groupKey == key)) return true;
    }
    return false;
}

void ResetCache() {
    std::lock_guard<std::mutex> hold(g_kindTable.mutex);
    g_kindTable.ref = NamedRef{};
    g_kindTable.contentSetKey = 0;
}

}  // namespace KindTable

namespace RegisteredItems {

// Resumes just after the previous item, or at the start for null, so passing each result back
// visits every related item once. Keys match by relation and not equality, which is why one key
// can give several items.
const RegisteredItem* NextRelated(uint64_t key, const RegisteredItem* previous) {
    const EventServiceShared* shared = GetEventServiceShared();
    if (shared->registeredItems == nullptr) return nullptr;
    const RegisteredItem* begin = shared->registeredItems;
    const RegisteredItem* end = begin + shared->registeredItemCount;
    const RegisteredItem* item = previous != nullptr ? previous + 1 : begin;
    // The lower bound matters when previous does not come from the current array: a position
    // before its start ends the walk instead of reading there.
    for (; item >= begin && item < end; ++item) {
        if (AreKeysRelated(item->key, key)) return item;
    }
    return nullptr;
}

}  // namespace RegisteredItems

const DefinitionEntry* FindDefinitionEntry(const ResponseDefinition* definition, uint64_t key) {
    if (definition == nullptr) return nullptr;
    // A definition with entries of its own is final: if none is related to the key the answer is
    // null, and the registered items are not asked. The first related entry in list order wins.
    if (definition->entryCount > 0 && definition->entries != nullptr) {
        for (int32_t i = 0; i < definition->entryCount; ++i) {
            if (AreKeysRelated(definition->entries[i].key, key)) return &definition->entries[i];
        }
        return nullptr;
    }
    RegistryMutexScope hold;
    for (const RegisteredItem* item = RegisteredItems::NextRelated(key, nullptr); item != nullptr;
         item = RegisteredItems::NextRelated(key, item)) {
        // Here the item's first table is searched, under the definition's identity, whereas
        // FindForGroup reads the third.
        const auto* table = static_cast<const NamedTable*>(item->first);
        if (table == nullptr) continue;
        if (const void* entry = NamedTable::Find(table, definition->identity))
            return static_cast<const DefinitionEntry*>(entry);
    }
    return nullptr;
}

// Numbers the bits across the words and then the tail: with words[0] zero and words[1] equal to 8,
// the result is 64 + 3 = 67. Zero words are skipped because countr_zero gives 64 for them, which
// would name a bit of the next word. With no bit set the result is -1.
int32_t FirstSetBit(const OccupancyBits& bits) {
    for (int32_t i = 0; i < OccupancyBits::kWords; ++i)
        if (bits.words[i] != 0) return i * 64 + std::countr_zero(bits.words[i]);
    if (bits.tail != 0) return OccupancyBits::kWords * 64 + std::countr_zero(bits.tail);
    return -1;
}

namespace AllowedScopes {

// Every query below goes through here first, so none depends on the list having been loaded
// earlier. False means there is still no list after the attempt.
bool Load() {
    EventService::LoadAllowedScopeKeys();
    return GetEventServiceShared()->allowedScopes != nullptr;
}

// Scope keys have to be equal here; related keys do not count.
bool Contains(const uint64_t* key) {
    if (key == nullptr || !Load()) return false;
    const EventServiceShared* shared = GetEventServiceShared();
    for (int32_t i = 0; i < shared->allowedScopeCount; ++i)
        if (shared->allowedScopes[i] == *key) return true;
    return false;
}

int32_t Count() {
    return Load() ? GetEventServiceShared()->allowedScopeCount : 0;
}

// Count loads the list before the element is read, and an index outside it gives 0. A negative
// index is turned away without loading.
uint64_t* Get(uint64_t* out, int32_t index) {
    *out = index >= 0 && index < Count() ? GetEventServiceShared()->allowedScopes[index] : 0;
    return out;
}

}  // namespace AllowedScopes

namespace ContentSet {

// Read from the shared state on every call, so a switch of content set shows at once;
// KindTable::Get relies on this to notice that its reference is stale.
void CurrentKey(uint64_t* out) {
    const EventServiceShared* shared = GetEventServiceShared();
    *out = shared->alternateContentSet != 0 ? shared->alternateScopeKey : shared->primaryScopeKey;
}

void CurrentPackKey(uint64_t* out) {
    *out = GetEventServiceShared()->alternateContentSet != 0 ? kAlternativePackKey : kPrimaryPackKey;
}

void SideKey(uint64_t* out, int32_t side) {
    const bool alternate = GetEventServiceShared()->alternateContentSet != 0;
    *out = (side == kFirstSide && alternate) || side == kSecondSide ? kFirstSideKey : kOtherSideKey;
}

}  // namespace ContentSet

// The callbacks are unregistered first, so no feed call can reach a map that has been abandoned.
// Resetting the structs then clears the ready bytes and statistics, which makes lookups give null
// until Init runs again.
void ReleaseFedIndexes() {
    ShutdownIndex(&g_objects);
    ShutdownIndex(&g_tables);
    PooledHashMap::Abandon(&g_objects.map);
    PooledHashMap::Abandon(&g_tables.map);
    g_objects = FedIndex{};
    g_tables = FedIndex{};
    KindTable::ResetCache();
}
