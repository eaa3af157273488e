/*
 * Owns the event service's global state and takes it from set-up through frame steps and level
 * resets to shutdown. SetUp fills a region block and heap 47 with the indexes, the service object,
 * the maps and the callbacks, and ReleaseSetUp gives them back. The service object itself carries
 * no state for the methods here: they ignore the pointer they are given and work on g_globals and
 * g_shared. Response tables are kept as borrowed pointers, and adding or removing one raises the
 * dirty flag. FrameStep and EventServiceFrameStep are separate entry points, the second for event
 * instances alone.
 */
#include "events/event_service.h"
#include "events/text_fallback_object.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "engine/core/key_latch.h"
#include "engine/core/services.h"
#include "engine/data/config_table.h"
#include "engine/memory/block_alloc_scope.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/profile_scope.h"
#include "engine/memory/zone_scope.h"
#include "engine/platform/stats_service.h"
#include "engine/world/frame_update_object.h"
#include "engine/world/named_entity_set.h"
#include "engine/world/world.h"
#include "events/definition_scopes.h"
#include "events/delayed_event.h"
#include "events/delayed_response.h"
#include "events/event_entity_hooks.h"
#include "events/event_requests.h"
#include "events/event_sort.h"
#include "events/family_b_performer.h"
#include "events/global_facts.h"
#include "events/keyed_registries.h"
#include "events/name_references.h"
#include "events/response_rules.h"
#include "events/service_entity.h"
#include "options/mode_records.h"

uint8_t EventInstanceUpdateHold = 0;

namespace {

constexpr int32_t kService11Id = 11;
constexpr int32_t kStatisticsServiceId = 9;
constexpr int32_t kBlockHeap = 5;
constexpr HeapTag kMapHeapTag{EventService::kMapHeap, 0};
constexpr uint64_t kLatchPriority = 100;
constexpr uint64_t kLatchTiming = uint64_t{30} << 32;
constexpr uint64_t kLatchConstant = 0x3f800000;
// The rule groups of an entry that mention the second party are told apart in the report.
constexpr uint64_t kSecondPartyKey = 0x5a2d194b8a8ae591;

// Names a map by pointer to member, so that BuildMaps and ReleaseSetUp can walk the same list. A
// map added to kMaps is built and destroyed without further code.
struct MapSpec {
    PooledHashMap EventServiceShared::*map;
    uint64_t capacity;
    uint64_t nodeSize;
};
constexpr MapSpec kMaps[] = {
    {&EventServiceShared::aliasIndex, 1024, 32},    {&EventServiceShared::kindIndex, 128, 32},
    {&EventServiceShared::stampIndex, 100000, 32},  {&EventServiceShared::pointerSlots, 16, 32},
    {&EventServiceShared::nameReferences, 128, 48},
};

EventServiceGlobals MakeGlobals() {
    EventServiceGlobals globals{};
    // Until the service starts, no team slot names a team.
    for (TeamSwitch& entry : globals.teamTable) entry = {255, 0};
    return globals;
}

EventServiceGlobals g_globals = MakeGlobals();
EventServiceShared g_shared{};
EventServiceState g_state = {};
EventService* g_service = nullptr;
std::atomic<int32_t> g_requestsSeen{0};

class LevelEndCallback final : public NamedCallback {
public:
    LevelEndCallback() : NamedCallback(kLevelEndCallbackKey) {}
    int32_t Run(void*) override {
        EventService::ResetLevelState();
        return 0;
    }
};

class ShutdownCallback final : public NamedCallback {
public:
    ShutdownCallback() : NamedCallback(kProgramEndCallbackKey) {}
    int32_t Run(void*) override { return EventService::ShutDown(); }
};

// Returns null when the allocation fails. SetUp calls this while the map heap is pushed, and
// DestroyCallback frees the record with that heap's tag, so the two have to change together.
template <typename T>
NamedCallback* MakeCallback() {
    void* memory = MemAlloc(sizeof(T));
    return memory != nullptr ? new (memory) T : nullptr;
}

// Gives each slot its own index and a cleared switch, so slot 3 becomes {3, 0} and every team
// counts as enabled again.
void ResetTeamTable() {
    for (int32_t i = 0; i < EventServiceGlobals::kTeamCount; ++i) {
        g_globals.teamTable[i] = {static_cast<uint8_t>(i), 0};
    }
}

bool ClearEventFlagOf(WorldEntity* entity, void*) {
    if (EventEntity::IsCharacter(entity)) EventEntity::ClearEventFlag(entity);
    return true;
}

void ClearCharacterEventFlags() {
    WorldGroupIterator iterator{};
    ForEachInWorldList(&iterator, WorldGroup::Characters, &ClearEventFlagOf, nullptr, 0);
}

void BuildMaps() {
    for (const MapSpec& spec : kMaps)
        PooledHashMap::Build(&(g_shared.*spec.map), spec.capacity, spec.nodeSize, &kMapHeapTag);
}

void MakeRegisteredItems() {
    const size_t bytes = sizeof(RegisteredItem) * EventServiceShared::kRegisteredItemCapacity;
    g_shared.registeredItems = static_cast<RegisteredItem*>(MemAlloc(bytes));
    if (g_shared.registeredItems != nullptr) std::memset(g_shared.registeredItems, 0, bytes);
    g_shared.registeredItemCount = 0;
    g_shared.census = {};
}

// Heap 47's own finishing steps after the maps were built in it.
void FinishMapHeap() {
    const int32_t id = EventService::kMapHeap;
    Allocator* heap = HeapRegistry::Get(&id);
    if (heap == nullptr) return;
    heap->Check();
    heap->EndLoading();
}

// Takes the pointer by reference so that the caller's slot ends up null and a second call does
// nothing. The record is unregistered while it is still a live object, and only then destroyed and
// freed.
void DestroyCallback(NamedCallback*& record) {
    if (record == nullptr) return;
    NamedCallback::Unregister(record);
    record->~NamedCallback();
    MemFreeTagged(record, sizeof(LevelEndCallback), &kMapHeapTag);
    record = nullptr;
}

// Runs from ShutDown and ResetForTests. Registrations are withdrawn before the objects they point
// to are freed, and the region block goes back after everything that lives in it has been taken
// down.
void ReleaseSetUp() {
    // The two indexes live in the region block, which goes back below.
    ReleaseFedIndexes();
    // The locator entry is cleared only if it still holds this service, so another object
    // registered under the same id stays.
    if (ServiceLocator::Get(kEventServiceId) == g_service)
        ServiceLocator::Register(kEventServiceId, nullptr, 0);
    if (WorldEntity* entity = g_shared.serviceEntity.Resolve()) Entity::Destroy(entity);
    DestroyCallback(g_shared.callbacks[0]);
    DestroyCallback(g_shared.callbacks[1]);
    // The region client lives in the region block.
    if (g_globals.regionClient != nullptr) NamedCallback::Unregister(g_globals.regionClient);
    g_globals.regionClient = nullptr;
    for (const MapSpec& spec : kMaps) PooledHashMap::Destroy(&(g_shared.*spec.map), &kMapHeapTag);
    if (g_shared.registeredItems != nullptr)
        MemFreeTagged(g_shared.registeredItems,
                      sizeof(RegisteredItem) * EventServiceShared::kRegisteredItemCapacity, &kMapHeapTag);
    // The service came from heap 47 by placement new, not from the region block, so it needs its
    // own destructor call and its own free.
    if (g_service != nullptr) {
        g_service->~EventService();
        MemFreeTagged(g_service, sizeof(EventService), &kMapHeapTag);
        g_service = nullptr;
    }
    if (g_shared.regionBlock != nullptr)
        g_shared.regionBlockHeap->Free(g_shared.regionBlock, g_shared.regionBlockSize, 16);
    // Building the object anew returns every field to its initial value, including setUp and the
    // block pointers, which lets a later SetUp start over.
    g_shared.~EventServiceShared();
    new (&g_shared) EventServiceShared{};
}

void ServeDeferredNameRequests() {
    DeferredNameRequests* requests = GetDeferredNameRequests();
    // While the deferral flag is set the requests stay queued, and a later frame serves them.
    if (requests->count == 0 || NameRequestDeferral != 0) return;
    for (int32_t i = 0; i < requests->count; ++i) {
        const DeferredNameRequest& request = requests->requests[i];
        if (request.key != 0) {
            NameReferenceTable::AcquireByKey(request.key, request.extraOnly != 0);
        } else if (request.name[0] != '\0') {
            // A record with neither key nor name is passed over, and the reset of count below
            // drops it with the rest.
            NameReferenceTable::Acquire(request.name, request.extraOnly != 0);
        }
    }
    requests->count = 0;
}

}  // namespace

// DestroyCallback frees both kinds of callback with the size of LevelEndCallback, which is right
// only while the two sizes agree.
static_assert(sizeof(LevelEndCallback) == sizeof(ShutdownCallback));

EventServiceGlobals* GetEventServiceGlobals() {
    return &g_globals;
}

EventServiceShared* GetEventServiceShared() {
    return &g_shared;
}

EventServiceState* GetEventServiceState() {
    return &g_state;
}

// ---- the region client ----

EventRegionClient::EventRegionClient() : NamedCallback(kKey) {
    // The record carries a static name and the value 128 where a call site would go.
    file = "event service";
    line = 128;
}

int32_t EventRegionClient::Run(void*) {
    return static_cast<int32_t>(GetEventServiceShared()->regionBlockSize);
}

// ---- set-up and frame steps ----

void EventService::SetUp() {
    // The flag is set by the last statement of this method, so a call that returned early is
    // repeated in full, while a call after a complete set-up does nothing.
    if (g_shared.setUp != 0) return;
    GlobalFacts::RegisterWorldFacts();
    g_shared.primaryScopeKey = 0x313a2d00e34a1384;
    g_shared.alternateScopeKey = 0x147cd441b400d0d5;
    g_shared.fallbackScopeKey = 0xcbd86c435e676874;
    g_shared.addedScopes[0] = 0xa7174979576ebf52;
    g_shared.addedScopeCount = 1;
    ConfigTable::Preload(kConfigTable);
    // A region size of 0 is raised to 1, so the allocation below never asks for zero bytes.
    const size_t regionSize = std::max<size_t>(GetMemoryRegionSize(kStorageRegion), 1);
    NamedEntitySet::Prepare();
    // A set-up that runs again after an early return keeps the block and object it made.
    if (g_shared.regionBlock == nullptr) {
        // Heap 5, or the default heap in a program that has not set its heaps up.
        Allocator* heap = HeapRegistry::Get(&kBlockHeap);
        if (heap == nullptr) heap = GetDefaultAllocator();
        g_shared.regionBlock = heap->Alloc(regionSize, 16);
        // Size and heap are recorded only together with a block. After a failed allocation all
        // three stay empty, and ReleaseSetUp skips the free.
        g_shared.regionBlockSize = g_shared.regionBlock != nullptr ? regionSize : 0;
        g_shared.regionBlockHeap = g_shared.regionBlock != nullptr ? heap : nullptr;
    }
    BlockAllocScope scope;
    // Between Begin and End, untagged allocations are served from the region block. The two
    // indexes and the region client that Init makes end up there, which is why ReleaseSetUp does
    // not free the client by itself.
    BlockAllocScope::Begin(&scope, g_shared.regionBlock, g_shared.regionBlockSize);
    if (!ObjectIndex::IsReady()) ObjectIndex::Init();
    if (!ResponseTableIndex::IsReady()) ResponseTableIndex::Init();
    // The tagged allocation puts the service in heap 47 even though the block scope is open. An
    // object kept from an earlier attempt is reused, but Init below runs on it again.
    if (g_service == nullptr) {
        if (void* memory = MemAllocTagged(sizeof(EventService), &kMapHeapTag)) g_service = Construct(memory);
    }
    if (g_service != nullptr) {
        Init(g_service);
        ServiceLocator::Register(kEventServiceId, g_service, sizeof(EventService));
    }
    NamedEntitySet::Init();
    BlockAllocScope::End(&scope);
    Random::Seed(&g_shared.setUpRandom, 12345);

    ServiceEntityOps::Spawn();
    // Without a live service entity the maps and callbacks are not made and setUp stays 0, so the
    // next call tries again.
    if (!g_shared.serviceEntity.IsLive()) return;

    const int32_t mapHeap = kMapHeap;
    // The maps, the registered items and both callbacks are made with heap 47 on top, matching the
    // tag that releases them later. FinishMapHeap has to wait until the last of them exists.
    HeapScope::Push(&mapHeap);
    BuildMaps();
    MakeRegisteredItems();
    g_shared.callbacks[0] = MakeCallback<LevelEndCallback>();
    g_shared.callbacks[1] = MakeCallback<ShutdownCallback>();
    FinishMapHeap();
    HeapScope::Pop();
    NamedCallback::Register(g_shared.callbacks[0]);
    NamedCallback::Register(g_shared.callbacks[1]);
    g_shared.setUp = 1;
}

void EventService::LoadAllowedScopeKeys() {
    // Keeps a pointer to the registry's own keys rather than a copy, so the list must outlive its
    // use here. A missing or empty list leaves the pointer null, and the next call looks again.
    if (g_shared.allowedScopes != nullptr) return;
    const NameKeyList* list = NameRegistry::FindKeyList(kAllowedScopeList, kAllowedScopeGroup);
    if (list == nullptr || list->count <= 0) return;
    g_shared.allowedScopeCount = list->count;
    g_shared.allowedScopes = list->keys;
}

void EventService::FrameStep() {
    // Waiting name requests are served first, ahead of this frame's service tick and the updates
    // of delayed events and responses.
    ServeDeferredNameRequests();
    if (auto* entity = ServiceEntity::Cast(g_shared.serviceEntity.ResolveAndTouch())) entity->ServiceTick();
    DelayedEventObject::UpdateAll();
    DelayedResponseObject::UpdateAll();
    TextFallbackObject::UpdateAll();
}

void EventService::ResetLevelState() {
    // Run by the level-end callback. It drops what belongs to a level but keeps the set-up:
    // pointerSlots is emptied, not destroyed, and the response tables stay listed.
    FamilyBPerformer::NotifyAllReset();
    FrameUpdateObject::Reset(0);
    ResetChoiceCycle();
    PooledHashMap::Clear(&g_shared.pointerSlots);
    SuppressionLists::ClearAll();
    NamedEntitySet::Reset();
}

void EventService::MarkFamilyBEntities() {
    FamilyBPerformer::MarkAllReleasing();
}

int32_t EventService::ShutDown() {
    // The service is found through the locator, so ready has to be cleared before ReleaseSetUp
    // withdraws that entry.
    if (EventService* service = Get()) ClearReady(service);
    ResponseTableIndex::Shutdown();
    ObjectIndex::Shutdown();
    // What the set-up made lives in heaps the program's end gives back next, so it goes now,
    // entity and callbacks first, and a later set-up starts from nothing.
    ReleaseSetUp();
    return 0;
}

bool EventService::IsSetUp() {
    return g_shared.setUp != 0;
}

void EventServiceFrameStep() {
    // Any nonzero hold skips the update of all event instances for this frame; the work in
    // FrameStep does not look at it.
    if (EventInstanceUpdateHold == 0) EventInstance::UpdateAll();
}

// ---- the service object and its state ----

EventService* EventService::Construct(void* object) {
    return new (object) EventService;
}

void EventService::Init(EventService*) {
    // Init can run more than once on the same service, so it resets state instead of relying on
    // fresh globals. Setting tableCount to 0 forgets the listed tables without touching the table
    // objects.
    g_globals.defaultSettings.priority = -1;
    g_globals.tableCount = 0;
    g_globals.dirty = 1;
    g_globals.dirtyWord = 0;
    g_globals.currentInstanceData = nullptr;
    g_globals.currentInstanceId = 0;
    // An earlier client is only unregistered here, because its memory returns with the region
    // block as a whole.
    if (g_globals.regionClient != nullptr) {
        NamedCallback::Unregister(g_globals.regionClient);
        g_globals.regionClient = nullptr;
    }
    if (GetMemoryRegionSize(kStorageRegion) != 0) {
        void* memory = MemAlloc(sizeof(EventRegionClient));
        g_globals.regionClient = memory != nullptr ? new (memory) EventRegionClient : nullptr;
        NamedCallback::Register(g_globals.regionClient);
    }
    // Zero means that no key is latched, so the next LatchKey call may take any key.
    g_globals.latchedKey = 0;
    KeyLatch::Register(&g_globals.latchedKey, 0);
    EventInstance::InitSystem();
    ApplyModeByIndex(0);
    ResetTeamTable();
    ClearCharacterEventFlags();
    // Set last, so that IsReady does not report true during a first Init before the steps above
    // are done.
    g_globals.ready = 1;
}

bool EventService::IsReady(const EventService*) {
    return g_globals.ready != 0;
}

void EventService::ClearReady(EventService*) {
    g_globals.ready = 0;
}

bool EventService::IsDirty() {
    return g_globals.dirty != 0;
}

void EventService::ClearDirty() {
    g_globals.dirty = 0;
}

ResponseTable* EventService::AddTable(EventService*, uint64_t key, ResponseTable* table) {
    g_globals.dirty = 1;
    for (int32_t i = 0; i < g_globals.tableCount; ++i) {
        ResponseTable*& slot = g_globals.responseTables[i];
        // A table with a known key replaces the old one in its slot, so a key is listed once and
        // the count stays the same. This works even when the list is full; only a new key is then
        // refused with null.
        if (slot == nullptr || slot->key != key) continue;
        slot = table;
        return table;
    }
    if (g_globals.tableCount >= EventServiceGlobals::kTableCapacity) return nullptr;
    g_globals.responseTables[g_globals.tableCount++] = table;
    return table;
}

void EventService::RemoveTable(EventService*, uint64_t key) {
    g_globals.dirty = 1;
    for (int32_t i = 0; i < g_globals.tableCount; ++i) {
        const ResponseTable* slot = g_globals.responseTables[i];
        if (slot == nullptr || slot->key != key) continue;
        // The last table moves into the gap, so the order of the list is not kept. Removing B from
        // A, B, C, D lowers the count to 3, copies D into slot 1 and clears slot 3, which leaves
        // A, D, C.
        --g_globals.tableCount;
        g_globals.responseTables[i] = g_globals.responseTables[g_globals.tableCount];
        g_globals.responseTables[g_globals.tableCount] = nullptr;
        return;
    }
}

void EventService::RelocateTables(EventService*, const void* newBase, const void* oldStart,
                                  const void* oldEnd) {
    const auto start = reinterpret_cast<uintptr_t>(oldStart);
    const auto end = reinterpret_cast<uintptr_t>(oldEnd);
    // The subtraction is unsigned and may wrap, which also covers moves to a lower address. With a
    // start of 0x5000 and a new base of 0x2000, a table at 0x5040 becomes 0x2040.
    const auto delta = reinterpret_cast<uintptr_t>(newBase) - start;
    for (int32_t i = 0; i < g_globals.tableCount; ++i) {
        const auto at = reinterpret_cast<uintptr_t>(g_globals.responseTables[i]);
        // The end is exclusive, so a pointer equal to oldEnd is left alone. Only the stored
        // pointers change; nothing is read through them, so the tables' contents need not be in
        // place yet.
        if (at >= start && at < end)
            g_globals.responseTables[i] = reinterpret_cast<ResponseTable*>(at + delta);
    }
}

void EventService::SetMode(EventService*, int32_t kind, int32_t a, int32_t b) {
    // Kinds 0 to 2 share mode 1, kind 3 gives mode 3 and kind 4 gives mode 2. Any other kind
    // returns before either the rule store or the mode record is touched.
    int32_t mode = 0;
    if (kind >= 0 && kind <= 2) {
        mode = 1;
    } else if (kind == 3) {
        mode = 3;
    } else if (kind == 4) {
        mode = 2;
    } else {
        return;
    }
    ResponseRules::SetMode(ResponseRules::GetStore(), mode, a, b);
    ApplyModeByIndex(mode);
}

void EventService::ResetMode(EventService*, int32_t a, int32_t b) {
    // Goes back to mode 0, which SetMode never selects. Unlike SetMode, this also enables all
    // teams again and clears the characters' event flags.
    ResponseRules::SetMode(ResponseRules::GetStore(), 0, a, b);
    ApplyModeByIndex(0);
    ResetTeamTable();
    ClearCharacterEventFlags();
    if (auto* statistics = ServiceLocator::GetAs<StatsService>(kStatisticsServiceId))
        StatsService::Refresh(statistics);
}

void EventService::ResetTeams(EventService*, int32_t, int32_t) {
    ResetTeamTable();
    ClearCharacterEventFlags();
}

void EventService::SetTeamEnabled(EventService*, uint32_t team, bool enabled) {
    // The unsigned type turns a negative team number into a very large one, so this single test
    // rejects both ends of the range.
    if (team >= static_cast<uint32_t>(EventServiceGlobals::kTeamCount)) return;
    g_globals.teamTable[team].disabled = enabled ? 0 : 1;
}

bool EventService::IsTeamEnabled(const EventService*, uint32_t team) {
    // A team outside the table counts as enabled, which fits SetTeamEnabled ignoring such a team.
    return team >= static_cast<uint32_t>(EventServiceGlobals::kTeamCount) ||
           g_globals.teamTable[team].disabled == 0;
}

bool EventService::LatchKey(EventService*, uint64_t key) {
    // The first key holds the latch until Init clears it. With key 7 latched, a call with 7
    // publishes it again and returns true, while a call with 8 returns false and changes nothing.
    if (g_globals.latchedKey != 0 && g_globals.latchedKey != key) return false;
    g_globals.latchedKey = key;
    KeyLatch::Publish(kLatchChannel, &g_globals.latchedKey, key, kLatchPriority, kLatchConstant, kLatchTiming,
                      0);
    return true;
}

namespace {

struct ReportedEntry {
    uint64_t key;
    const char* name;
    int32_t mention;  // 0: every rule group names the second party, 1: some do, 2: none
};

// Counts the candidates whose rule group starts with the second party's key; only the first key of
// a group is read. Two of three give 1, three of three give 0, and an entry without candidates
// gives 2. A missing group counts as no mention.
int32_t ClassifyMention(const ResponseEntry* entry) {
    uint32_t mentioning = 0;
    for (uint32_t i = 0; i < entry->candidateCount; ++i) {
        const auto* group =
            static_cast<const uint64_t*>(entry->criteria != nullptr ? entry->criteria[i] : nullptr);
        if (group != nullptr && *group == kSecondPartyKey) ++mentioning;
    }
    if (mentioning == entry->candidateCount && mentioning != 0) return 0;
    return mentioning != 0 ? 1 : 2;
}

}  // namespace

int32_t EventService::ReportTables(EventService*) {
    // This first pass finds the number of entries, which sizes both temporary buffers. With
    // nothing to list the method returns before it opens any scope.
    uint32_t total = 0;
    for (int32_t i = 0; i < g_globals.tableCount; ++i) {
        if (const ResponseTable* table = g_globals.responseTables[i])
            total += NamedTable::Count(&table->entries);
    }
    if (total == 0) return 0;
    ProfileRecord profile{"ReportTables", 0, 0, 0};
    ProfileScope::Begin(&profile);
    ZoneRecord zone{"ReportTables", 0, 0};
    ZoneScope scope = {};
    ZoneScope::Begin(&scope, 0, &zone);
    auto* list = static_cast<ReportedEntry*>(TempAlloc(total * sizeof(ReportedEntry)));
    auto* stack = static_cast<SortRange*>(TempAlloc(total * sizeof(SortRange)));
    int32_t listed = 0;
    for (int32_t i = 0; list != nullptr && i < g_globals.tableCount; ++i) {
        const ResponseTable* table = g_globals.responseTables[i];
        if (table == nullptr) continue;
        // The bound on listed keeps the writes inside the buffer even if more slots are marked
        // used than Count reported.
        for (uint32_t slot = 0; slot < table->entries.capacity && listed < static_cast<int32_t>(total);
             ++slot) {
            if (table->entries.used[slot] == 0) continue;
            const auto* entry = static_cast<const ResponseEntry*>(table->entries.entries[slot]);
            if (entry == nullptr) continue;
            list[listed++] = {table->entries.keys[slot], "", ClassifyMention(entry)};
        }
    }
    // A missing stack costs only the sorting: the entries are still listed and the returned count
    // is the same. If the list itself could not be allocated, the loop above is skipped and the
    // result is 0.
    if (listed > 1 && stack != nullptr) {
        const auto byName = [](const ReportedEntry& a, const ReportedEntry& b) {
            // Equal names fall back to the key, so the order does not depend on the slots the
            // entries came from.
            const int order = std::strcmp(a.name, b.name);
            return order != 0 ? order < 0 : a.key < b.key;
        };
        SortWithStack(list, listed, byName, stack);
    }
    ZoneScope::End(&scope);
    ProfileScope::End(&profile);
    return listed;
}

// ---- the build's start state ----

PhaseResult* EventService::InitState(EventServiceState* state, PhaseResult* out) {
    // Bit 0 of flags records that the state was started. A second call reports
    // kEventStateAlreadyStarted and leaves counter and index as they are.
    if ((state->flags & 1) != 0) {
        *out = PhaseResult{kEventStateAlreadyStarted, nullptr};
        return out;
    }
    state->counter = 0;
    state->flags |= 1;
    state->index = -1;
    *out = PhaseResult{};
    return out;
}

EventService* EventService::Get() {
    return ServiceLocator::GetAs<EventService>(kEventServiceId);
}

// ReleaseSetUp must come first, because it needs the region client pointer in g_globals to
// unregister it. Replacing the globals earlier would lose that pointer while the client was still
// registered.
void EventService::ResetForTests() {
    ReleaseSetUp();
    g_globals = MakeGlobals();
    g_state = {};
    g_requestsSeen = 0;
    ResetDeferredNameRequestsForTests();
    ResetDefinitionScopesForTests();
    NameReferences::ResetForTests();
    EventInstanceUpdateHold = 0;
}

namespace FamilyB {

void RequestHandlerA(void*) {}

void RequestHandlerB(void*) {
    // A request counts only while a service is registered under id 11.
    if (ServiceLocator::Get(kService11Id) == nullptr) return;
    ++g_requestsSeen;
}

int32_t RequestsSeen() {
    return g_requestsSeen.load();
}

}  // namespace FamilyB

Service13* Service13::Construct(void* block) {
    // Builds the object in the caller's memory, so the block must be large enough and suitably
    // aligned, and it stays the caller's to free.
    return new (block) Service13();
}

PhaseResult* Service13::Init(Service13* service, PhaseResult* out, int32_t capacity, bool engineFlag) {
    // Without the flag the result carries code 1 and the service's fields are not written.
    if (!engineFlag) {
        *out = PhaseResult{1, nullptr};
        return out;
    }
    // A capacity above kMaxCapacity is cut down to it. The whole table is cleared regardless, not
    // just the part within the capacity.
    service->capacity = std::min(capacity, kMaxCapacity);
    std::memset(service->table, 0, sizeof(service->table));
    *out = PhaseResult{};
    return out;
}
