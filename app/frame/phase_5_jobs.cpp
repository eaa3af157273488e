/*
 * Supplies the bodies of jobs that phase 5 starts, the danger trigger it runs in engine mode, and
 * the fixed-capacity hash set the trigger relies on. The trigger gathers the keys of related
 * entities in a set held in temporary zone memory, counts the tracked entities found in it, and
 * turns the count into an on or off state that lasts between runs. The jobs tally their runs in
 * the shared g_runs, and the option, marker and event flush jobs also act on engine state.
 */
#include "app/frame/phase_5_jobs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "app/frame/frame_job.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "engine/actors/frame_relations.h"
#include "engine/core/time.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/startup/build_objects.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "events/event_service.h"
#include "families/entity/family_a_registry.h"

// The trigger needs a count above this value, and the count starts at 1, so at 2 it takes two
// tracked related entities (count 3) to switch on; one gives 2, which is not enough.
uint32_t dangerThreshold = 2;
float OptionFlagsRatio = 0.0f;

namespace {

constexpr size_t kKeySetAlignment = alignof(KeySetEntry);

PhaseFiveJobRuns g_runs;

// The trigger's two first-use values, each behind its own one-time guard.
DangerTriggerState g_danger = {};
std::atomic<bool> g_sinceReady{false};
std::atomic<bool> g_stateReady{false};
std::mutex g_sinceGuard;
std::mutex g_stateGuard;

template <typename SetUp>
void OnFirstUse(std::atomic<bool>* ready, std::mutex* guard, SetUp setUp) {
    // The acquire load pairs with the release store below: a thread that sees the flag set also
    // sees everything the set-up wrote, and skips the lock.
    if (ready->load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> hold(*guard);
    // Another thread may have finished the set-up while this one waited for the lock. The mutex
    // already orders the memory here, so a relaxed load is enough.
    if (ready->load(std::memory_order_relaxed)) return;
    setUp();
    ready->store(true, std::memory_order_release);
}

// Hands out blocks of the innermost zone scope; they all go back at the scope's end.
class ZoneTempAllocator final : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        // A stricter alignment than a pointer's is refused with null, which KeySet::Init reports
        // as a failed set-up.
        if (alignment > alignof(void*)) return nullptr;
        return TempAlloc(size);
    }
    void Free(void*, size_t, size_t) override {}
};

size_t BitsetWords(uint32_t capacity) {
    // Rounds up to whole 64-bit words: 64 slots need 1 word and 65 need 2.
    return (static_cast<size_t>(capacity) + 63) / 64;
}

Allocator* AllocatorOf(const KeySet* set) {
    return set->allocator != nullptr ? set->allocator : GetDefaultAllocator();
}

void MarkOccupied(KeySet* set, uint32_t slot) {
    set->occupied[slot / 64] |= uint64_t{1} << (slot % 64);
}

// The number of the player character's relation entries that have an item below level 3 and
// that are put into the set.
void CollectRelatedEntities(KeySet* set) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return;
    // One buffer per thread, reused between calls, so concurrent callers do not overwrite each
    // other. Entries from an earlier call may remain in it, which is why the loop stops at the
    // returned count.
    static thread_local RelationEntry entries[RelationLists::kMaxEntries];
    const int32_t count = RelationLists::Get(player, entries, RelationLists::kMaxEntries);
    for (int32_t i = 0; i < count; ++i) {
        const RelationEntry& entry = entries[i];
        // The item count is clamped to the array's bounds, so an out-of-range count cannot make
        // the loop read past the items.
        const int32_t items = std::clamp(entry.itemCount, 0, RelationEntry::kMaxItems);
        for (int32_t j = 0; j < items; ++j) {
            // One item below the level is enough, and the break then moves on to the next entry.
            // With a level of 3, items at 3, 4 and 2 put the entity in on the third item, while 3
            // and 4 alone leave it out.
            if (entry.items[j].level >= kDangerRelationLevel) continue;
            KeySet::Insert(set, entry.entityKey, 1);
            break;
        }
    }
}

uint32_t CountTrackedRelated(const KeySet* set) {
    // Starts at 1 rather than 0, so no match gives 1 and three matches give 4; RunDangerTrigger
    // uses the same 1 when the set cannot be built.
    uint32_t a = 1;
    const TrackedEntityRecord* table = GetTrackedEntityTable();
    for (int32_t i = 0; i < kTrackedEntityCount; ++i) {
        const WorldEntity* entity = table[i].handle.Resolve();
        // Handles that no longer resolve are skipped. The set was filled with relation entity keys
        // and is searched by script id, so the two must identify entities in the same way.
        if (entity != nullptr && KeySet::Find(set, entity->scriptId) != nullptr) ++a;
    }
    return a;
}

}  // namespace

// ---- KeySet ----

bool KeySet::Init(KeySet* set, uint32_t capacity, Allocator* allocator) {
    *set = {};
    // The set is cleared without freeing anything, so it must not already own storage. On any
    // failure below it keeps a capacity of 0, with which Insert and Find both return null.
    set->allocator = allocator;
    if (capacity == 0) return false;
    Allocator* heap = AllocatorOf(set);
    auto* entries = static_cast<KeySetEntry*>(heap->Alloc(sizeof(KeySetEntry) * capacity, kKeySetAlignment));
    auto* occupied =
        static_cast<uint64_t*>(heap->Alloc(sizeof(uint64_t) * BitsetWords(capacity), kKeySetAlignment));
    // Either allocation may have failed alone, so the one that succeeded is given back before
    // reporting failure.
    if (entries == nullptr || occupied == nullptr) {
        if (entries != nullptr) heap->Free(entries, sizeof(KeySetEntry) * capacity, kKeySetAlignment);
        if (occupied != nullptr)
            heap->Free(occupied, sizeof(uint64_t) * BitsetWords(capacity), kKeySetAlignment);
        return false;
    }
    for (uint32_t i = 0; i < capacity; ++i) entries[i] = {kKeySetEmpty, 0, 0};
    std::memset(occupied, 0, sizeof(uint64_t) * BitsetWords(capacity));
    set->entries = entries;
    set->occupied = occupied;
    set->capacity = capacity;
    return true;
}

void KeySet::Release(KeySet* set) {
    if (set->entries != nullptr) {
        Allocator* heap = AllocatorOf(set);
        heap->Free(set->entries, sizeof(KeySetEntry) * set->capacity, kKeySetAlignment);
        heap->Free(set->occupied, sizeof(uint64_t) * BitsetWords(set->capacity), kKeySetAlignment);
    }
    // The allocator survives the reset, and the cleared pointers make a second Release harmless to
    // the heap.
    Allocator* allocator = set->allocator;
    *set = {};
    set->allocator = allocator;
}

uint32_t KeySet::HomeSlot(const KeySet* set, uint64_t hash) {
    return static_cast<uint32_t>(hash % set->capacity);
}

uint32_t KeySet::ProbeDistance(const KeySet* set, uint64_t hash, uint32_t slot) {
    const uint32_t home = HomeSlot(set, hash);
    // Handles a probe that wrapped past the end: with capacity 8, home slot 6 and slot 1, the
    // distance is 1 + 8 - 6 = 3.
    return slot >= home ? slot - home : slot + set->capacity - home;
}

bool KeySet::IsOccupied(const KeySet* set, uint32_t slot) {
    return (set->occupied[slot / 64] >> (slot % 64) & 1) != 0;
}

// Emptiness is read from the bitset, so a key equal to the empty marker is stored like any other.
KeySetEntry* KeySet::Insert(KeySet* set, uint64_t key, uint8_t flag) {
    if (set->capacity == 0) return nullptr;
    // A full set never grows: a key already present is still returned, and a new key gives null.
    // This also guarantees a free slot for the loop below, which would otherwise not end.
    if (set->count >= set->capacity) {
        const KeySetEntry* existing = Find(set, key);
        return const_cast<KeySetEntry*>(existing);
    }
    // The key serves as its own hash, and Find relies on the same choice when it computes the home
    // slot.
    KeySetEntry carried = {key, key, flag};
    uint32_t slot = HomeSlot(set, carried.hash);
    uint32_t distance = 0;
    KeySetEntry* result = nullptr;
    while (IsOccupied(set, slot)) {
        KeySetEntry& held = set->entries[slot];
        // An existing key is returned as it is, without updating its flag. The test stops once the
        // new key has been placed, because from then on the loop is carrying a displaced entry.
        if (result == nullptr && held.key == key) return &held;
        const uint32_t heldDistance = ProbeDistance(set, held.hash, slot);
        // The entry farther from its home takes the slot. With capacity 8 and slots 0 to 2 holding
        // 8, 16 and 1, inserting 24 reaches slot 2 at distance 2, where 1 is at distance 1; 24
        // stays there and 1 moves on to slot 3. A later insert can therefore move entries, so a
        // returned pointer holds just until then.
        if (heldDistance < distance) {
            std::swap(carried, held);
            distance = heldDistance;
            if (result == nullptr) result = &held;
        }
        slot = slot + 1 == set->capacity ? 0 : slot + 1;
        ++distance;
    }
    set->entries[slot] = carried;
    MarkOccupied(set, slot);
    set->count++;
    return result != nullptr ? result : &set->entries[slot];
}

const KeySetEntry* KeySet::Find(const KeySet* set, uint64_t key) {
    if (set->capacity == 0) return nullptr;
    uint32_t slot = HomeSlot(set, key);
    for (uint32_t distance = 0; distance < set->capacity; ++distance) {
        if (!IsOccupied(set, slot)) return nullptr;
        const KeySetEntry& held = set->entries[slot];
        if (held.key == key) return &held;
        // Insert would have displaced an entry this close to its home, so the key cannot lie
        // further on and the search can stop before an empty slot.
        if (ProbeDistance(set, held.hash, slot) < distance) return nullptr;
        slot = slot + 1 == set->capacity ? 0 : slot + 1;
    }
    return nullptr;
}

// ---- the danger trigger ----

const DangerTriggerState& GetDangerTriggerState() {
    return g_danger;
}

void ResetDangerTriggerForTests() {
    std::scoped_lock hold(g_sinceGuard, g_stateGuard);
    g_danger = {};
    g_sinceReady.store(false);
    g_stateReady.store(false);
}

void RunDangerTrigger() {
    // On the first run the time starts at now, so the hold is measured from that run and not from
    // tick 0.
    OnFirstUse(&g_sinceReady, &g_sinceGuard, [] { g_danger.dangerSince = GetTicks(); });

    ZoneRecord zone = {"danger trigger", 0, 0};
    ZoneScope scope = {};
    ZoneScope::Begin(&scope, 1, &zone);
    ZoneTempAllocator temporary;
    KeySet related = {};
    uint32_t a = 1;
    if (KeySet::Init(&related, kDangerKeySetSlots, &temporary)) {
        CollectRelatedEntities(&related);
        a = CountTrackedRelated(&related);
        // The set's memory comes from the zone, so it has to be released before the scope ends;
        // just the plain count is used afterwards.
        KeySet::Release(&related);
    }
    ZoneScope::End(&scope);

    const bool on = dangerThreshold < a;
    OnFirstUse(&g_stateReady, &g_stateGuard, [on] { g_danger.dangerState = on ? 1 : 0; });

    const uint64_t now = GetTicks();
    // A start time later than now gives 0 instead of wrapping to a huge unsigned duration.
    const uint64_t held = now >= g_danger.dangerSince ? now - g_danger.dangerSince : 0;
    // Switching on takes effect at once, and each run that is on renews the time. Switching off
    // waits until more than dangerHoldSeconds have passed since then: with a hold of 5 seconds, a
    // run 3 seconds later keeps the state on, and one 6 seconds later clears it.
    if (TicksToSeconds(held) > dangerHoldSeconds || on == (g_danger.dangerState != 0) || on) {
        g_danger.dangerState = on ? 1 : 0;
        g_danger.dangerSince = now;
    }
    // Sent on every run while the state is on, including the runs in which it is merely being
    // held.
    if (g_danger.dangerState != 0)
        EngineSignals::Send(kDangerSignal, kDangerSignalConstant, {kDangerSignalValue, 0, 1, 0.0f});
}

// ---- the small jobs ----

PhaseFiveJobRuns& GetPhaseFiveJobRuns() {
    return g_runs;
}

void ResetPhaseFiveJobRunsForTests() {
    g_runs.preDrawEngineJob = 0;
    g_runs.preDebugEngineJob = 0;
    g_runs.frameRequestEngineJob = 0;
    g_runs.frameRequestEngineJobArgument = 0;
    g_runs.viewCountEngineJob = 0;
    g_runs.viewCountEngineJobManyViews = 0;
    g_runs.dataServiceJob = 0;
    g_runs.templateServiceJob = 0;
    g_runs.templateServiceArgument = 0;
    g_runs.renderFlagsJob = 0;
    g_runs.optionFlagsJob = 0;
    g_runs.markerJob = 0;
    g_runs.eventFlushJob = 0;
    OptionFlagsRatio = 0.0f;
}

void PreDrawEngineJob(uint64_t) {
    g_runs.preDrawEngineJob++;
}

void PreDebugEngineJob(uint64_t) {
    g_runs.preDebugEngineJob++;
}

void FrameRequestEngineJob(uint64_t value) {
    g_runs.frameRequestEngineJobArgument = value;
    g_runs.frameRequestEngineJob++;
}

void ViewCountEngineJob(uint64_t) {
    // Counts the runs with three or more views separately; two views do not add to it.
    if (FrameViewCount() > 2) g_runs.viewCountEngineJobManyViews++;
    g_runs.viewCountEngineJob++;
}

void DataServiceJob(uint64_t) {
    g_runs.dataServiceJob++;
}

void TemplateServiceJob(uint64_t value) {
    g_runs.templateServiceArgument = value;
    g_runs.templateServiceJob++;
}

void RenderFlagsJob(uint64_t) {
    g_runs.renderFlagsJob++;
}

void OptionFlagsJob(uint64_t) {
    EngineOptionFlags* options = GetEngineOptionFlags();
    const bool flag = EngineOptionIs(kOptionFlagsKey, kOptionFlagsValueA) ||
                      EngineOptionIs(kOptionFlagsKey, kOptionFlagsValueB);
    // The list is rebuilt on each run and ends with two or three entries: the option flag, a 0,
    // and a 1 when extraTest is set.
    options->lastStepCount = 0;
    options->lastSteps[options->lastStepCount++] = flag ? 1 : 0;
    options->lastSteps[options->lastStepCount++] = 0;
    if (options->extraTest != 0) options->lastSteps[options->lastStepCount++] = 1;
    for (int32_t i = 0; i < FrameViewCount(); ++i) options->viewSteps++;
    options->pairSteps++;
    // A second count of 0 leaves the ratio at 0 rather than dividing by it.
    OptionFlagsRatio = options->counts[1] != 0
                           ? static_cast<float>(options->counts[0]) / static_cast<float>(options->counts[1])
                           : 0.0f;
    g_runs.optionFlagsJob++;
}

void FamilyAMarkerJob(uint64_t) {
    FamilyARegistry::FrameTasks(GetFamilyARegistry());
    g_runs.markerJob++;
}

void EventFlushJob(uint64_t) {
    // The previous flush must be finished and its counter released before the same counter is
    // handed to a new flush.
    WaitAndReleaseCounter(&EventFlushCounter);
    EventService::StartFlush(EventService::Get(), &EventFlushCounter, &CharacterPassCounter);
    g_runs.eventFlushJob++;
}
