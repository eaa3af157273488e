// The character's side of the world's interaction points: the point it holds, a cached list
// of candidate points per point kind with the refresh protocol that keeps the lists fresh, the
// choice of a free point from a list, the range test against the held point, and the shared
// world entry the refresh works through.

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "character/class/character_world_hooks.h"
#include "character/core/interactive_entity.h"
#include "character/core/spawn_flag.h"
#include "character/variants/character_variants.h"
#include "engine/core/game_time.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/definition_store.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/interaction/interaction_query.h"
#include "engine/interaction/player_sinks.h"
#include "engine/interaction/result_set.h"
#include "engine/memory/zone_scope.h"
#include "engine/points/point_exclusion.h"
#include "engine/world/entity_now.h"
#include "engine/world/placed_object.h"
#include "engine/world/world.h"
#include "events/sorted_key_vector.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/relation_table.h"
#include "options/frame_state.h"
#include "options/team_index.h"
#include "targeting/interaction/interaction_filter.h"
#include "targeting/interaction/interaction_layer_query.h"
#include "targeting/interaction/interaction_set_cache.h"
#include "world/shared_entries.h"

namespace {

// How long a list stays fresh (seconds), for variant-D characters and for the others; the
// stagger a stored list's stamp gets, and what divides it.
constexpr float kVariantDListAge = 4.0f;
constexpr float kListAge = 8.0f;
constexpr float kStoreStagger = 2.0f;
constexpr float kStoreStaggerDivisor = 4.0f;
// The range test's vertical limit.
constexpr float kVerticalLimit = 2.0f;
constexpr int32_t kTakenCapacity = 32;
// The team filter passed for characters that are not variant D; a variant-D character passes its
// own team.
constexpr uint8_t kAnyTeam = 255;

bool IsKnownKind(int32_t kind) {
    return kind >= 0 && kind < Character::kInteractionListCount;
}

bool IsVariantD(const Character* character) {
    return CharacterVariantD::CastAny(const_cast<Character*>(character)) != nullptr;
}

// One bit per kind, 64 to a word: kind 70 is bit 6 of word 1. Callers check the kind first,
// because nothing here stops an index outside the array.
void SetRequestBit(Character* character, int32_t kind, bool on) {
    uint64_t& word = character->interactionRefreshRequested[kind / 64];
    const uint64_t bit = uint64_t{1} << (kind % 64);
    word = on ? word | bit : word & ~bit;
}

bool IsRequested(const Character* character, int32_t kind) {
    return (character->interactionRefreshRequested[kind / 64] & (uint64_t{1} << (kind % 64))) != 0;
}

// The points other characters of the team filter hold (up to 32), from the world's copies.
int32_t GatherTakenPoints(const Character* character, uint8_t team, InteractionRecord* out) {
    // Without the hook the count is 0 and IsTaken rejects nothing, so a choice then rests on the
    // other tests alone.
    auto gather = GetCharacterWorldHooks().gatherInteractionRecords;
    return gather != nullptr ? gather(out, kTakenCapacity, character->GetHandle(), team) : 0;
}

// The snapshot a start-use choice hands each query: made for the one call and given back on
// every path out of it, whether a candidate was chosen or not. Null when memory ran out.
class StartUseSnapshot {
public:
    StartUseSnapshot(const Character* character, bool startUse) {
        if (!startUse) return;
        snapshot_ = static_cast<CharacterSnapshot*>(CharacterSnapshot::Create(nullptr, nullptr));
        if (snapshot_ != nullptr) character->WriteSnapshot(snapshot_);
    }
    ~StartUseSnapshot() {
        if (snapshot_ != nullptr) Character::ReleaseSnapshot(snapshot_);
    }
    // A copy would release the same snapshot a second time in its destructor.
    StartUseSnapshot(const StartUseSnapshot&) = delete;
    StartUseSnapshot& operator=(const StartUseSnapshot&) = delete;
    const CharacterSnapshot* Get() const { return snapshot_; }

private:
    CharacterSnapshot* snapshot_ = nullptr;
};

// A point on an object reserved for someone else; the character's user key is its script id.
bool IsReservedForAnother(const InteractionRecord& candidate, const Character* character) {
    const InteractiveEntity* object = InteractiveEntity::FromObject(InteractionRecord::GetObject(&candidate));
    // A point without an interactive object counts as unreserved.
    return object != nullptr && InteractiveEntity::IsReserved(object) &&
           !InteractiveEntity::IsReservedFor(object, character->scriptId);
}

bool IsTaken(const InteractionRecord& candidate, const InteractionRecord* taken, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (InteractionRecord::Equals(&candidate, &taken[i])) return true;
    return false;
}

}  // namespace

// Zero makes CollectInteractionCandidates skip the layers and the query; the filter, the
// exclusions and the limit still apply.
uint8_t g_interactionQuerySwitch = 1;
// Zero makes CollectInteractionCandidates keep points that lie in exclusion zones.
uint8_t g_interactionExclusionSwitch = 1;

PlacedObject* Character::GetPropertyHolder() const {
    return PlacedObject::FindSpawnerOf(this);
}

// Moves the character's hold from one point to another. The old point is released while its id can
// still be read from the held record, then the new one is claimed and the record overwritten.
// Setting an equal record skips the release but still claims, and an invalid record only releases
// and clears the held flag.
void Character::SetInteractionRecord(Character* character, const InteractionRecord& record, bool hold) {
    InteractionRecord* held = &character->interaction;
    const bool newValid = InteractionRecord::IsValid(&record);
    if (InteractionRecord::IsValid(held) && !InteractionRecord::Equals(held, &record))
        InteractionPoint::Release(character, held->pointId);
    if (newValid) InteractionPoint::Claim(character, record.pointId);
    *held = record;
    uint8_t& flags = InteractionFlags(character);
    flags = newValid && hold ? flags | kPointHeld : flags & static_cast<uint8_t>(~kPointHeld);
    // The world's copy has to follow each change, since other characters look at those copies, not
    // at this record, to see which points are taken.
    if (auto store = GetCharacterWorldHooks().storeInteractionRecord) store(character->GetHandle(), record);
}

// Returns true when the list was fresh enough to choose from, even if no candidate passed; out
// then keeps what Init gave it, so the caller has to test the record too. False means an unknown
// kind, or a stale list for which a refresh is now requested, so the caller has to ask again
// later.
bool Character::FindFreeInteractionPoint(Character* character, int32_t kind, InteractionRecord* out,
                                         bool skipCurrent, int32_t* outKindValue, bool startUse) {
    InteractionRecord::Init(out);
    // The range test comes first because kind indexes the character's per-kind arrays further
    // down.
    if (!IsKnownKind(kind) || InteractionKindTable::Find(GetInteractionKindTable(), kind, 0) == nullptr) {
        Log::Begin(kWarningLevel);
        Log::Printf("%s: no interaction point %s", character->GetNameText(), GetInteractionKindName(kind));
        return false;
    }
    const GameTime now = NowOf(character);
    const GameTime maxAge = SecondsToTime(IsVariantD(character) ? kVariantDListAge : kListAge);
    // A list never stored keeps its construction stamp 0, which the first seconds of a run would
    // take for a fresh list: it is stale whatever the clock says.
    const GameTime stamp = character->interactionListStamps[kind];
    // A list stamped 5 seconds ago is stale for a variant-D character, whose limit is 4, and fresh
    // for the others, whose limit is 8.
    if (stamp == 0 || now - stamp > maxAge) {
        // Only the first request sets the stamp. Repeated calls while the refresh is pending leave
        // it alone, so it tells how long the request has waited.
        if (!IsRequested(character, kind)) {
            character->interactionRequestStamps[kind] = now;
            SetRequestBit(character, kind, true);
        }
        return false;
    }
    const InteractionCandidateList& list = character->interactionCandidates[kind];
    // Written only once the list proved fresh; after a false return the caller's variable is
    // untouched.
    if (outKindValue != nullptr) *outKindValue = list.kindValue;
    const uint16_t heldId = character->interaction.pointId;
    const uint8_t team = IsVariantD(character) ? character->team : kAnyTeam;
    InteractionRecord taken[kTakenCapacity];
    const int32_t takenCount = GatherTakenPoints(character, team, taken);
    // The stored count is clamped so that the loop cannot read past the entries array.
    const uint32_t count =
        list.count < InteractionCandidateList::kCapacity ? list.count : InteractionCandidateList::kCapacity;
    // One snapshot serves each candidate tried below, and its destructor gives it back when the
    // function returns. Without startUse it stays null and is not read.
    const StartUseSnapshot snapshot(character, startUse);
    for (uint32_t i = 0; i < count; ++i) {
        const InteractionRecord& candidate = list.entries[i];
        if (!InteractionRecord::IsValid(&candidate)) continue;
        if (skipCurrent && candidate.pointId == heldId) continue;
        if (IsReservedForAnother(candidate, character)) continue;
        if (IsTaken(candidate, taken, takenCount)) continue;
        // A start of use needs the full query for each candidate. A false return and an
        // unreachable point both move on to the next one.
        if (startUse) {
            bool reachable = false;
            if (!TryUseInteractionPoint(character, candidate, kind, &reachable, nullptr, 0, snapshot.Get()) ||
                !reachable)
                continue;
        }
        *out = candidate;
        // The first candidate that passes wins, so the order of the stored list is the order of
        // preference.
        break;
    }
    return true;
}

// Tests the held point in one of two ways by its type. Types 0 and 2 are in range when their
// object is the character's current target, whatever the range; types 1 and 3 to 6 are measured
// from the character's world position; higher types fail.
bool Character::IsInteractionPointInRange(const Character* character, float range) {
    const InteractionRecord* held = &character->interaction;
    if (!InteractionRecord::IsValid(held)) return false;
    const uint8_t type = InteractionRecord::GetType(held);
    if (type == 0 || type == 2) {
        const EngineObject* object = InteractionRecord::GetObject(held);
        return object != nullptr && static_cast<const void*>(object) == character->GetCurrentTarget();
    }
    if (type > 6) return false;
    Vec4 point;
    if (!InteractionRecord::GetPosition(held, &point)) return false;
    Transform world;
    Transform::GetWorld(&character->transform, &world);
    const Vec4 d = point - world.position;
    const float dy = d.y < 0.0f ? -d.y : d.y;
    // The range is compared squared and level, with height tested apart. With range 3, an offset
    // of 1.5, 1, 2 gives 2.25 + 4 = 6.25, below 9, and a height of 1, below 2, so it passes. Both
    // comparisons are strict: a height of exactly 2 fails.
    return d.x * d.x + d.z * d.z < range * range && dy < kVerticalLimit;
}

// Empties one list and its stamps but leaves the request bit as it is, so a refresh already asked
// for stays pending.
void Character::ResetInteractionList(Character* character, int32_t kind) {
    if (!IsKnownKind(kind)) return;
    character->interactionListStamps[kind] = kNeverTime;
    // A frame of -1 tells a reset list from one stored without a frame state, which gets 0.
    character->interactionListFrames[kind] = -1;
    InteractionCandidateList::Clear(&character->interactionCandidates[kind]);
}

void Character::ResetAllInteractionLists(Character* character) {
    for (int32_t kind = 0; kind < kInteractionListCount; ++kind) ResetInteractionList(character, kind);
}

// Ends the cycle that FindFreeInteractionPoint starts: the list is copied in, stamped and its
// request bit cleared, which lets the next stale lookup ask again.
void Character::StoreInteractionList(Character* character, const InteractionCandidateList& list,
                                     int32_t kind) {
    if (!IsKnownKind(kind)) return;
    character->interactionCandidates[kind] = list;
    // A random number from 0 to 1 becomes 0 to 0.5 seconds: 0.6 * 2 / 4 gives 0.3. The stamps of
    // lists stored in the same frame therefore spread out, and the lists do not all go stale at
    // once.
    const float stagger = RandomFloat01() * kStoreStagger / kStoreStaggerDivisor;
    character->interactionListStamps[kind] = NowOf(character) + SecondsToTime(stagger);
    const FrameState* frame = GetFrameState();
    character->interactionListFrames[kind] = frame != nullptr ? static_cast<int32_t>(frame->frameCounter) : 0;
    SetRequestBit(character, kind, false);
}

namespace {

// SortByDistanceKey reads the caller's DistanceKeyEntry array through this type. Its static_assert
// compares sizes only, so a change to the order or types of the members has to be made in both.
struct DistanceKey {
    float key;
    uint16_t pointId;
};

// Sorts entries low to high, both included, by ascending key, and does nothing when high is not
// above low. Keys 5, 2, 4 become 2, 5, 4 and then 2, 4, 5. The strict comparison leaves equal keys
// in their order.
void InsertionSort(DistanceKey* entries, int32_t low, int32_t high) {
    for (int32_t i = low + 1; i <= high; ++i) {
        const DistanceKey moving = entries[i];
        int32_t j = i - 1;
        while (j >= low && entries[j].key > moving.key) {
            entries[j + 1] = entries[j];
            --j;
        }
        entries[j + 1] = moving;
    }
}

}  // namespace

// A quicksort without recursion: ranges wait as low and high pairs on the caller's stack, which
// needs two integers for each waiting range. Keys end up ascending, but entries with equal keys
// may change places.
void SortByDistanceKey(DistanceKeyEntry* entries, int32_t count, int32_t* stack) {
    static_assert(sizeof(DistanceKeyEntry) == sizeof(DistanceKey));
    auto* e = reinterpret_cast<DistanceKey*>(entries);
    constexpr int32_t kShortRange = 7;
    int32_t top = 0;
    if (count < 2) return;
    stack[top++] = 0;
    stack[top++] = count - 1;
    while (top > 0) {
        const int32_t high = stack[--top];
        const int32_t low = stack[--top];
        // Ranges of up to seven entries end here, as do the empty ones that a partition can leave,
        // where high lies below low.
        if (high - low < kShortRange) {
            InsertionSort(e, low, high);
            continue;
        }
        // Orders the low, middle and high entries and takes the middle key as pivot: 9, 1, 5
        // become 1, 5, 9 with pivot 5. The low entry is then not above the pivot and the high one
        // not below it, which stops the first scans inside the range.
        const int32_t mid = low + (high - low) / 2;
        if (e[mid].key < e[low].key) std::swap(e[mid], e[low]);
        if (e[high].key < e[low].key) std::swap(e[high], e[low]);
        if (e[high].key < e[mid].key) std::swap(e[high], e[mid]);
        const float pivot = e[mid].key;
        int32_t i = low;
        int32_t j = high;
        while (i <= j) {
            while (e[i].key < pivot) ++i;
            while (e[j].key > pivot) --j;
            // Entries equal to the pivot are swapped as well, and both indices move each time;
            // without that step the loop would never end on a run of equal keys.
            if (i <= j) std::swap(e[i++], e[j--]);
        }
        // The larger side waits on the stack, so the stack stays shallow.
        if (j - low > high - i) {
            stack[top++] = low;
            stack[top++] = j;
            stack[top++] = i;
            stack[top++] = high;
        } else {
            stack[top++] = i;
            stack[top++] = high;
            stack[top++] = low;
            stack[top++] = j;
        }
    }
}

// Cuts the set down to the keep points nearest to origin. The set is rebuilt from the points whose
// position could be read, so a point without a position drops out even when fewer than keep
// remain.
void KeepNearestInteractionPoints(uint64_t* set, uint32_t keep, const Vec4& origin, float verticalWeight) {
    // Room for every point, from the heap: the refresh runs on the job threads.
    std::vector<DistanceKeyEntry> entries(InteractionPointSet::kPointCount);
    std::vector<int32_t> stack(2 * InteractionPointSet::kPointCount);
    int32_t count = 0;
    for (int32_t word = 0; word < InteractionPointSet::kWordCount; ++word) {
        // Each pass handles the lowest set bit and then clears it in the copy: bit 3 of word 2 is
        // point 2 * 64 + 3 = 131.
        for (uint64_t bits = set[word]; bits != 0; bits &= bits - 1) {
            const uint16_t id = static_cast<uint16_t>(word * 64 + __builtin_ctzll(bits));
            InteractionRecord record;
            record.pointId = id;
            Vec4 position;
            if (!InteractionRecord::GetPosition(&record, &position)) continue;
            const Vec4 d = position - origin;
            // The weight makes height count for more. With weight 2, a point 3 across and 1 up
            // scores 9 + 4 = 13 and loses to one 3.5 across on the level, which scores 12.25. The
            // keys only serve for ordering, so no root is taken.
            const float dy = verticalWeight * d.y;
            entries[count++] = DistanceKeyEntry{d.x * d.x + dy * dy + d.z * d.z, id};
        }
    }
    SortByDistanceKey(entries.data(), count, stack.data());
    // The set is both input and output, so it may be cleared only now that its ids are in entries.
    std::memset(set, 0, InteractionPointSet::kWordCount * sizeof(uint64_t));
    for (int32_t i = 0; i < count && static_cast<uint32_t>(i) < keep; ++i)
        set[entries[i].pointId / 64] |= uint64_t{1} << (entries[i].pointId % 64);
}

// Returns the character's shared entry for the key, making a new one when it has none or holds one
// for another key. The lock spans the whole exchange, so two threads cannot both create an entry
// or replace one halfway. The result is null when the hook is missing or gives nothing.
SharedWorldEntry* Character::AcquireWorldEntry(Character* character, uint64_t key, int32_t keyLength) {
    const CharacterWorldHooks& hooks = GetCharacterWorldHooks();
    character->worldEntryLock.LockExclusive();
    // The plain release is the right one here: ReleaseWorldEntryLocked would try to take the lock
    // this function already holds.
    if (character->worldEntry != nullptr && character->worldEntryKey != key) ReleaseWorldEntry(character);
    if (character->worldEntry == nullptr) {
        // The hook gets only the key length; the key itself is remembered on the character, for
        // the comparison on the next call.
        if (hooks.acquireSharedEntry != nullptr)
            character->worldEntry =
                hooks.acquireSharedEntry(character->GetHandle(), static_cast<uint8_t>(keyLength));
        character->worldEntryKey = key;
    }
    // The character keeps the reference the entry was made with; the caller gets one of its
    // own, so handing its entry back never frees the one the character still holds.
    if (character->worldEntry != nullptr && hooks.addSharedReference != nullptr)
        hooks.addSharedReference(character->worldEntry, character->GetHandle());
    // Read before unlocking, because another thread may replace the character's entry as soon as
    // the lock is free.
    SharedWorldEntry* entry = character->worldEntry;
    character->worldEntryLock.UnlockExclusive();
    return entry;
}

// Gives up the character's own reference; the caller has to hold worldEntryLock if other threads
// can reach the character. The key keeps its old value, which AcquireWorldEntry ignores while the
// entry is null.
void Character::ReleaseWorldEntry(Character* character) {
    SharedWorldEntry* entry = character->worldEntry;
    character->worldEntry = nullptr;
    auto releaseSharedEntry = GetCharacterWorldHooks().releaseSharedEntry;
    if (entry != nullptr && releaseSharedEntry != nullptr) releaseSharedEntry(entry);
}

void Character::ReleaseWorldEntryLocked(Character* character) {
    character->worldEntryLock.LockExclusive();
    ReleaseWorldEntry(character);
    character->worldEntryLock.UnlockExclusive();
}

// ---- the refresh and the use of a point: filters, query layers and queries ----

namespace {

constexpr GameTime kUseWindow = GameTime{300} << 32;
constexpr uint32_t kAllLayers = 0xffffffff;
// Bits 2 and 3. A refresh runs only layers whose mask has one of them, while a use passes all
// bits.
constexpr uint32_t kRefreshLayers = 12;
constexpr uint32_t kLimitWithoutLayers = 512;
constexpr uint32_t kLimitWithSpawnFlag = 448;
constexpr uint32_t kLimitOtherwise = 384;
constexpr float kVerticalWeight = 2.0f;
constexpr int32_t kWideLayerA = 4;
constexpr int32_t kWideLayerB = 5;
constexpr uint8_t kClassBits = 31;
constexpr int32_t kKindKeyWords = 2;

using PointSet = uint64_t[InteractionPointSet::kWordCount];

bool HasBit(const uint64_t* set, uint16_t id) {
    return (set[id / 64] & (uint64_t{1} << (id % 64))) != 0;
}

int32_t CountBits(const uint64_t* set) {
    int32_t count = 0;
    for (int32_t i = 0; i < InteractionPointSet::kWordCount; ++i) count += __builtin_popcountll(set[i]);
    return count;
}

// The coordinator entry the character's query layers run for: its own, else, for a carrier,
// that of its first occupant with spawn flag 1.
const EventPost* LayerCoordinatorOf(const Character* character) {
    if (const EventPost* own = Character::GetRegistryEntry(character)) return own;
    const CharacterVariantB* carrier = CharacterVariantB::CastAny(const_cast<Character*>(character));
    if (carrier == nullptr) return nullptr;
    for (int32_t seat = 0; seat < 2; ++seat) {
        const Character* occupant = CharacterVariantB::GetOccupantCharacter(carrier, seat);
        // The first flagged occupant settles the answer, even when its registry entry is null; the
        // second seat is then not tried.
        if (occupant != nullptr && HasSpawnFlagOne(occupant)) return Character::GetRegistryEntry(occupant);
    }
    return nullptr;
}

// The character's own attached snapshot, when it is a valid one.
const CharacterSnapshot* AttachedSnapshotOf(const Character* character) {
    const CharacterSnapshot* snapshot = CharacterSnapshot::CastAny(character->attachedState);
    return snapshot != nullptr && snapshot->IsValid() ? snapshot : nullptr;
}

// What layer 7 reads of the snapshot: its context frame's four vectors, with the frame's
// valid flag as the flags (no points while it is clear).
InteractionLayerState LayerStateOf(const CharacterSnapshot* snapshot) {
    // Without a snapshot the zeroed state goes back, and its clear flags mean no points.
    InteractionLayerState state{};
    if (snapshot == nullptr) return state;
    for (int32_t i = 0; i < 4; ++i) state.points[i] = snapshot->contextFrame.vectors[i];
    state.flags = snapshot->contextFrame.flags[1];
    return state;
}

// Gives back the reference a route was handed and clears the pointer, so a second call does
// nothing. It is meant for the second and third routes; the first one's entry belongs to
// PrivateWorkArea.
void ReleaseRouteEntry(InteractionResultSet* route) {
    auto release = GetCharacterWorldHooks().releaseSharedEntry;
    if (route->entry != nullptr && release != nullptr) release(static_cast<SharedWorldEntry*>(route->entry));
    route->entry = nullptr;
}

// A use's private world entry: a cleared, 128-byte aligned work area taken in a temporary
// scope of its own and built as a world entry; it goes with the scope. Null when memory ran out.
class PrivateWorkArea {
public:
    PrivateWorkArea() {
        ZoneScope::Begin(&scope_, 0, &zone_);
        // Asking for 127 bytes more leaves room to move the start up to the next multiple of 128:
        // an address ending in 0x1010 becomes 0x1080.
        void* raw = TempAlloc(sizeof(SharedWorldEntry) + kWorkAreaAlignment - 1);
        if (raw == nullptr) return;
        const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kWorkAreaAlignment - 1) &
                             ~static_cast<uintptr_t>(kWorkAreaAlignment - 1);
        void* storage = reinterpret_cast<void*>(at);
        std::memset(storage, 0, sizeof(SharedWorldEntry));
        entry_ = BuildPrivateEntry(storage);
    }
    ~PrivateWorkArea() {
        // The entry lives in the scope's memory, so it has to be ended before the scope is.
        EndPrivateEntry(entry_);
        ZoneScope::End(&scope_);
    }
    // A copy would end the same entry and the same scope twice.
    PrivateWorkArea(const PrivateWorkArea&) = delete;
    PrivateWorkArea& operator=(const PrivateWorkArea&) = delete;
    SharedWorldEntry* Get() const { return entry_; }

private:
    static constexpr size_t kWorkAreaAlignment = 128;
    ZoneRecord zone_{"interaction use", 0, 0};
    ZoneScope scope_{};
    SharedWorldEntry* entry_ = nullptr;
};

// The distinguished character takes the third route, by its first sink for a variant-D
// character, else by its second.
void HandRouteToPlayer(const Character* character, InteractionResultSet* route) {
    // Without a player the route stays as Init left it, and the query runs with it in that state.
    WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return;
    if (IsVariantD(character)) {
        PlayerResultSinks::TakeFirst(player, route);
    } else {
        PlayerResultSinks::TakeSecond(player, route);
    }
}

// Fills the second route from the relation table that the primary record's index key points to.
// Without a record or a table pointer the route keeps its initial state.
void LookUpRelations(const Character* character, InteractionResultSet* route) {
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    if (record == nullptr) return;
    const IndexedHandle key = record->GetIndexKey();
    if (key.pointer == nullptr) return;
    RelationTable::LookupLocked(static_cast<RelationTable*>(key.pointer), character->GetHandle(), key, route);
}

// The exclusion zones of kinds 67 to 72: spheres around the anchors that characters of the
// fixed team name while their keyed store enables it; kind 57 asks the world's exclusion set.
constexpr int32_t kFirstAnchoredKind = 67;
constexpr int32_t kLastAnchoredKind = 72;
constexpr int32_t kExclusionSetKind = 57;
constexpr uint64_t kAnchorEnabledKey = 0xae3028b4736a6a08;
constexpr uint64_t kAnchorNameKey = 0xfb7a6890414e12d0;
constexpr float kExclusionRadius = 3.0f;
constexpr int32_t kAnchorCapacity = 32;

struct ExclusionAnchors {
    const Character* self;
    uint8_t team;
    int32_t count;
    Vec4 centres[kAnchorCapacity];
};

// Visitor that adds one character's anchor. It returns true to go on, also for an entity it skips:
// itself, a blocked character, another team, or one whose store or holder names no anchor. The
// false on the 32nd anchor has to end the visit, since the array has no room for another.
bool GatherExclusionAnchor(WorldEntity* entity, void* context) {
    auto* anchors = static_cast<ExclusionAnchors*>(context);
    const Character* other = Character::Cast(entity);
    if (other == nullptr || other == anchors->self || other->IsActionBlocked() ||
        other->team != anchors->team)
        return true;
    if (!KeyedStore::IsSet(other->GetKeyedStore(), kAnchorEnabledKey)) return true;
    Vec4 anchor;
    if (!PlacedObject::FindExclusionAnchor(other->GetPropertyHolder(), kAnchorNameKey, &anchor)) return true;
    anchors->centres[anchors->count++] = anchor;
    return anchors->count < kAnchorCapacity;
}

// Clears the bit of every placed point of the set whose position the test accepts.
template <typename Test>
void RemovePoints(uint64_t* set, Test excluded) {
    for (int32_t word = 0; word < InteractionPointSet::kWordCount; ++word) {
        // The loop walks a copy of the word, so clearing bits in the set does not disturb it. A
        // point without a position stays in the set, unlike in KeepNearestInteractionPoints.
        for (uint64_t bits = set[word]; bits != 0; bits &= bits - 1) {
            const int32_t bit = __builtin_ctzll(bits);
            InteractionRecord record;
            record.pointId = static_cast<uint16_t>(word * 64 + bit);
            Vec4 position;
            if (InteractionRecord::GetPosition(&record, &position) && excluded(position))
                set[word] &= ~(uint64_t{1} << bit);
        }
    }
}

// Does nothing for kinds outside 67 to 72 and 57. The two cases differ in how long they hold the
// definition store's mutex.
void RemoveExcludedPoints(const Character* character, int32_t kind, uint64_t* set) {
    if (kind >= kFirstAnchoredKind && kind <= kLastAnchoredKind) {
        uint8_t fixedTeam = 0;
        GetTeamConst6(&fixedTeam);
        auto visit = GetCharacterWorldHooks().visitLiveEntities;
        // Characters of the fixed team are not kept away from their own team's anchors.
        if (character->team == fixedTeam || visit == nullptr) return;
        ExclusionAnchors anchors{character, fixedTeam, 0, {}};
        // The lock covers the visit only. The anchors are copied out, so the distance tests below
        // need no lock.
        Mutex* mutex = DefinitionStore::GetMutex();
        mutex->Lock();
        visit(&GatherExclusionAnchor, &anchors);
        mutex->Unlock();
        // Squared, to match DistanceSquared3: a point 2 and 2 away on two axes has 8, below 9, and
        // is removed, while one exactly 3 away stays.
        const float radiusSq = kExclusionRadius * kExclusionRadius;
        RemovePoints(set, [&anchors, radiusSq](const Vec4& position) {
            for (int32_t i = 0; i < anchors.count; ++i)
                if (DistanceSquared3(position, anchors.centres[i]) < radiusSq) return true;
            return false;
        });
    } else if (kind == kExclusionSetKind) {
        // The lock is kept through the removal here, because each test reads the shared exclusion
        // set itself.
        Mutex* mutex = DefinitionStore::GetMutex();
        mutex->Lock();
        PointExclusionSet* exclusions = PointExclusion::GetSet();
        if (exclusions != nullptr && PointExclusion::Count(exclusions) > 0)
            RemovePoints(set, [exclusions](const Vec4& position) {
                return PointExclusion::Contains(exclusions, position, 0, 0.0f);
            });
        mutex->Unlock();
    }
}

}  // namespace

// Runs the kind's layers over the candidates through the block. A kind without layers succeeds at
// once, and a missing coordinator fails. Otherwise the result is the answer of the lowest layer
// index alone, though the others run too; when layerMask leaves no layer, it is false.
bool Character::PrepareInteractionLayers(Character* character, const InteractionKindDef* definition,
                                         uint64_t* candidates, const GameTime* deadline,
                                         InteractionLayerBlock* block, uint32_t layerMask) {
    if (!InteractionKindDef::HasLayers(definition)) return true;
    const EventPost* coordinator = LayerCoordinatorOf(character);
    if (coordinator == nullptr) return false;
    uint32_t masks[InteractionKindDef::kLayerIndexCount] = {};
    uint32_t layerSet = 0;
    const int32_t layers = std::min(definition->layerCount, InteractionKindDef::kLayerCapacity);
    for (int32_t i = 0; i < layers; ++i) {
        const InteractionKindLayer& layer = definition->layers[i];
        // The index is used both to address masks and as a shift, so one outside the range is
        // skipped.
        if (layer.index < 0 || layer.index >= InteractionKindDef::kLayerIndexCount) continue;
        // A layer mask of 6 under the refresh mask 12 leaves 4; a mask of 3 leaves 0 and the layer
        // is dropped.
        const uint32_t bits = layer.mask & layerMask;
        if (bits == 0) continue;
        // Entries that share an index are merged, so masks 4 and 8 give one run with 12.
        masks[layer.index] |= bits;
        layerSet |= uint32_t{1} << layer.index;
    }
    InteractionLayerBlock::Begin(block, layerSet, candidates);
    const InteractionLayerState state = LayerStateOf(AttachedSnapshotOf(character));
    bool first = true;
    bool result = false;
    for (uint32_t rest = layerSet; rest != 0; rest &= rest - 1) {
        const int32_t index = __builtin_ctz(rest);
        InteractionLayerQuery local{};
        const int32_t entries = InteractionLayerQuery::Fill(&local, index, &state, local.entries,
                                                            InteractionLayerQuery::kCapacity);
        // The last argument is true only for layers 4 and 5.
        const bool answer =
            InteractionLayerBlock::RunLayer(block, coordinator, index, masks[index], entries, *deadline,
                                            index == kWideLayerA || index == kWideLayerB);
        if (first) result = answer;
        first = false;
    }
    return result;
}

// Asks whether the character can use one point for a kind. The return value tells only whether the
// question could be dealt with: false means that the layers failed, while the early exits for an
// unknown kind, a missing point or a refusal by the filter return true with outReachable false.
// Callers have to check both.
bool Character::TryUseInteractionPoint(Character* character, const InteractionRecord& record, int32_t kind,
                                       bool* outReachable, float* outCost, int32_t, const void* snapshot) {
    *outReachable = false;
    if (GetRegistryEntry(character) == nullptr || !InteractionRecord::IsValid(&record)) return true;
    InteractionRecord placed;
    const InteractionKindDef* definition = InteractionKindTable::Find(GetInteractionKindTable(), kind, 1);
    if (definition == nullptr || !InteractionPoints::Find(record.pointId, &placed)) return true;
    // The point's type picks a bit of the class mask. Keeping its low five bits holds the shift
    // within 0 to 31, as a shift by 32 or more would be undefined.
    if ((definition->classMask & (uint32_t{1} << (InteractionRecord::GetType(&placed) & kClassBits))) == 0)
        return true;
    const EntityHandle handle = character->GetHandle();
    InteractionFilter filter;
    InteractionFilter::Init(&filter, handle, definition);
    if (!InteractionFilter::Test(&filter, record.pointId, 0)) return true;

    // The set holds this one point: id 131 sets bit 3 of word 2. The layers and the query work on
    // the same set, and its bit is the answer at the end.
    PointSet candidates = {};
    candidates[record.pointId / 64] = uint64_t{1} << (record.pointId % 64);
    InteractionLayerBlock block;
    InteractionLayerBlock::Init(&block);
    const GameTime window = kUseWindow;
    if (!PrepareInteractionLayers(character, definition, candidates, &window, &block, kAllLayers))
        return false;

    // The first route works through a private entry of this query alone, bound to the kind's
    // key; without memory for it the query runs without.
    InteractionResultSet routes[InteractionQuery::kRouteCount];
    for (InteractionResultSet& route : routes) InteractionResultSet::Init(&route);
    // Has to live until the query is done, since the first route points into its memory. Its
    // destructor runs on return, after the last use.
    const PrivateWorkArea area;
    if (SharedWorldEntry* entry = area.Get()) {
        WorldEntry::Bind(entry, InteractionKindDef::GetKey(definition), kKindKeyWords);
        WorldEntry::Attach(&routes[0], handle, entry, &character->navAgent);
    }
    LookUpRelations(character, &routes[1]);
    HandRouteToPlayer(character, &routes[2]);

    InteractionQuery query;
    const uint16_t id = record.pointId;
    InteractionQuery::Construct(&query, handle, GetInteractionKindTable(), kind, &id, 1, candidates);
    for (int32_t i = 0; i < InteractionQuery::kRouteCount; ++i) query.routes[i] = &routes[i];
    query.layers = &block;
    query.coordinator = GetRegistryEntry(character);
    query.held = character->interaction;
    // The caller's snapshot takes precedence, so a start-use choice is judged by the state made
    // for it; otherwise the attached one serves, or null.
    InteractionQuery::Submit(&query, snapshot != nullptr ? snapshot : AttachedSnapshotOf(character), 0);
    // The entries received from the relation lookup and the player go back once the query has used
    // them. The first route is left out, because its area ends that entry itself.
    ReleaseRouteEntry(&routes[1]);
    ReleaseRouteEntry(&routes[2]);

    *outReachable = HasBit(candidates, id);
    // The cost is written only for a reachable point, so a caller may read it only then.
    if (*outReachable && outCost != nullptr) *outCost = InteractionQuery::GetCost(&query, 0);
    return true;
}

bool Character::UseCurrentInteractionPoint(Character* character, int32_t kind, bool* outReachable,
                                           float* outCost, int32_t unused) {
    // A copy, because TryUseInteractionPoint takes the record by reference and would otherwise see
    // changes made to the character's record during the call.
    const InteractionRecord held = character->interaction;
    return TryUseInteractionPoint(character, held, kind, outReachable, outCost, unused, nullptr);
}

// Narrows the caller's candidate set for one kind, in place. The filter, the exclusions, the
// layers with the query and finally the distance limit follow one another, each working on what
// the earlier steps left. The result goes into the set cache, and the character keeps the word
// that finds it again.
bool Character::CollectInteractionCandidates(Character* character, int32_t kind, uint64_t* candidates,
                                             const GameTime* deadline) {
    const InteractionKindDef* definition = InteractionKindTable::Find(GetInteractionKindTable(), kind, 0);
    if (definition == nullptr || !IsKnownKind(kind)) return false;
    InteractionSetCache* cache = GetInteractionSetCache();
    int32_t& word = character->interactionKindWords[kind];
    // A match ends the call before the costly steps run.
    if (InteractionSetCache::Matches(cache, word, candidates)) return true;
    // The old word is released before a new one replaces it, as nothing else here remembers it. A
    // word with its low 16 bits all set is not released: 0x3ffff is passed over, 0x30002 is given
    // back.
    if ((word & 0xffff) != 0xffff) InteractionSetCache::Release(cache, word);
    const uint32_t limit = !InteractionKindDef::HasLayers(definition) ? kLimitWithoutLayers
                           : HasSpawnFlagOne(character)               ? kLimitWithSpawnFlag
                                                                      : kLimitOtherwise;
    const EntityHandle handle = character->GetHandle();
    InteractionFilter filter;
    InteractionFilter::Init(&filter, handle, definition);
    InteractionFilter::Apply(&filter, candidates, 0);
    if (g_interactionExclusionSwitch != 0) RemoveExcludedPoints(character, kind, candidates);
    if (g_interactionQuerySwitch != 0) {
        InteractionLayerBlock block;
        InteractionLayerBlock::Init(&block);
        // The result is not used here, unlike in TryUseInteractionPoint, so the query runs even
        // when a layer fails. Without a registry entry the block goes to the query as Init left
        // it.
        if (GetRegistryEntry(character) != nullptr)
            PrepareInteractionLayers(character, definition, candidates, deadline, &block, kRefreshLayers);
        // Listed after the layers ran, so the ids match whatever the set holds by then. They come
        // out in ascending order.
        std::vector<uint16_t> ids;
        ids.reserve(static_cast<size_t>(CountBits(candidates)));
        for (int32_t w = 0; w < InteractionPointSet::kWordCount; ++w)
            for (uint64_t bits = candidates[w]; bits != 0; bits &= bits - 1)
                ids.push_back(static_cast<uint16_t>(w * 64 + __builtin_ctzll(bits)));
        InteractionQuery query;
        InteractionQuery::Construct(&query, handle, GetInteractionKindTable(), kind, ids.data(),
                                    static_cast<int32_t>(ids.size()), candidates);
        query.deadline = *deadline;
        query.coordinator = GetRegistryEntry(character);
        query.held = character->interaction;
        query.layers = &block;
        InteractionQuery::Submit(&query, AttachedSnapshotOf(character), 0);
    }
    // The cut comes last, so that places are not spent on points an earlier step would remove: of
    // 600 survivors with a limit of 384, the 384 nearest stay, with height weighted double.
    if (static_cast<uint32_t>(CountBits(candidates)) > limit)
        KeepNearestInteractionPoints(candidates, limit, character->transform.position, kVerticalWeight);
    word = *InteractionSetCache::Store(cache, &limit, candidates);
    return true;
}

// Writes out in either case: entry and key together, or null and 0 when no entry could be had. An
// entry already in out is overwritten without being released, so the caller has to give it back
// beforehand. The new one carries a reference of the caller's own, to be returned after use.
void Character::AcquireWorldEntryFor(Character* character, InteractionResultSet* out, uint64_t key,
                                     int32_t keyLength) {
    SharedWorldEntry* entry = AcquireWorldEntry(character, key, keyLength);
    out->entry = nullptr;
    out->key = 0;
    if (entry == nullptr) return;
    out->entry = entry;
    out->key = key;
}
