/*
 * Finds a character's nearest team mates as two lists: allies keyed by route length, and
 * supporters keyed by distance, knowledge and an estimated cost. A request goes through GetNearby,
 * which reads the list's cache when its stamp matches the current frame and otherwise refreshes
 * it. A refresh collects the team, filters it, keys and sorts what is left, and stores the result
 * as handles. The caches must be created first, since a request without one returns 0. Working
 * arrays are temporary memory taken inside a zone scope, which has to be ended on each way out.
 */
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "character/class/character.h"
#include "character/core/nearby_list.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/memory/memory.h"
#include "engine/memory/profile_scope.h"
#include "engine/memory/zone_scope.h"
#include "engine/render/effect_service.h"
#include "engine/world/team_roster.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/frame_state.h"

namespace {

constexpr int32_t kEffectServiceId = 11;
// An ally without a route is ordered as if the way round were longer than the straight line.
constexpr float kStraightDistanceFactor = 1.5f;
constexpr float kCostFactor = 0.25f;
constexpr int32_t kInsertionSortLimit = 7;  // ranges with hi - lo below this are insertion sorted

ZoneRecord g_nearbyZone{"nearby lists", 0, 0};
ProfileRecord g_routeProfile{"nearby route distances"};

// Without a frame state the stamp is 0, so one request refreshes and later ones read that same
// cache until a frame state exists.
uint32_t FrameStampNow() {
    const FrameState* frame = GetFrameState();
    return frame != nullptr ? static_cast<uint32_t>(frame->frameCounter) : 0;
}

float StraightDistance(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A refresh's route queries run under one profile scope: reading the clock around each query
// cost more than the queries themselves.
Vec4 ProbePoint(const Character* c) {
    Transform probe;
    return c->GetProbeTransform(&probe)->position;
}

// The sort is a template so that the lists' own comparator is inlined; SortNearbyEntries
// runs the same code through any comparator pointer.
template <typename Compare>
void InsertionSort(NearbyEntry* e, int32_t lo, int32_t hi, Compare compare) {
    // An empty range (hi = lo - 1) runs no step; Partition can leave one to the right of the
    // pivot.
    for (int32_t i = lo + 1; i <= hi; ++i) {
        const NearbyEntry v = e[i];
        int32_t k = i - 1;
        while (k >= lo && compare(&e[k], &v) > 0) {
            e[k + 1] = e[k];
            --k;
        }
        e[k + 1] = v;
    }
}

template <typename Compare>
void SwapWhenAfter(NearbyEntry* e, int32_t a, int32_t b, Compare compare) {
    if (compare(&e[a], &e[b]) > 0) std::swap(e[a], e[b]);
}

// Puts the median of three at lo + 1 and partitions around it; out the two parts' bounds.
template <typename Compare>
void Partition(NearbyEntry* e, int32_t lo, int32_t hi, Compare compare, int32_t* iOut, int32_t* jOut) {
    // With lo = 0 and hi = 8, entry 4 moves to index 1. The three compares then leave the last of
    // the three at hi and the other two in order at lo and lo + 1, so e[lo] already lies on the
    // left side.
    std::swap(e[(lo + hi) / 2], e[lo + 1]);
    SwapWhenAfter(e, lo, hi, compare);
    SwapWhenAfter(e, lo + 1, hi, compare);
    SwapWhenAfter(e, lo, lo + 1, compare);
    const NearbyEntry p = e[lo + 1];
    int32_t i = lo + 1;
    int32_t j = hi;
    // The index tests must come before the compares. The list comparator gives -1 for two entries
    // without a character, so i would run past hi on a range full of them; the test stops it at j
    // + 1 before e[i] is read.
    for (;;) {
        do {
            ++i;
        } while (i - 1 < j && compare(&e[i], &p) < 0);
        while (j >= i && compare(&e[j], &p) > 0) --j;
        if (j < i) break;
        std::swap(e[i], e[j]);
    }
    // The scans end with i = j + 1 and j at least lo + 1, so this swap puts the pivot in its final
    // place. It belongs to neither part: what remains is lo to j - 1 and i to hi.
    e[lo + 1] = e[j];
    e[j] = p;
    *iOut = i;
    *jOut = j;
}

template <typename Compare>
void Quicksort(NearbyEntry* e, uint32_t n, int32_t* stack, Compare compare) {
    int32_t top = 0;
    int32_t lo = 0;
    int32_t hi = static_cast<int32_t>(n) - 1;
    for (;;) {
        // Seven entries give hi - lo = 6 and are insertion sorted; eight give 7 and are
        // partitioned.
        if (hi - lo < kInsertionSortLimit) {
            InsertionSort(e, lo, hi, compare);
            if (top == 0) return;
            hi = stack[--top];
            lo = stack[--top];
            continue;
        }
        int32_t i = 0;
        int32_t j = 0;
        Partition(e, lo, hi, compare, &i, &j);
        // The larger part waits on the stack, so it never holds more than about 2 log n pairs.
        if (hi - i + 1 < j - lo) {
            // Bounds are pushed lo first and popped hi first. With lo = 0, hi = 19 and j = 5, the
            // right part has 14 entries and the left 5, so 6 and 19 are pushed and the loop goes
            // on with 0 to 4.
            stack[top++] = lo;
            stack[top++] = j - 1;
            lo = i;
        } else {
            stack[top++] = i;
            stack[top++] = hi;
            hi = j - 1;
        }
    }
}

// The answer is one-sided on ties: two equal keys give 1 and two missing characters give -1,
// whichever comes first. Code that sorts with it cannot wait for a 0 to stop a scan.
inline int32_t CompareEntries(const NearbyEntry* a, const NearbyEntry* b) {
    if (a->character == nullptr) return b->character != nullptr ? 1 : -1;
    if (b->character == nullptr) return -1;
    return b->key > a->key ? -1 : 1;
}

template <typename Compare>
void SortEntries(NearbyEntry* entries, uint32_t count, Compare compare) {
    if (count < 2) return;
    ZoneScope zone;
    ZoneScope::Begin(&zone, 0, &g_nearbyZone);
    // Room for two lo/hi pairs per entry.
    auto* stack = static_cast<int32_t*>(TempAlloc(4 * static_cast<size_t>(count) * sizeof(int32_t)));
    if (stack == nullptr) {
        ZoneScope::End(&zone);
        AssertReport("stack != nullptr", "no temporary memory for the nearby sort");
        return;
    }
    Quicksort(entries, count, stack, compare);
    ZoneScope::End(&zone);
}

// Removes, from the last index down, every pointer the test refuses, overwriting it with the
// current last one.
template <typename Refuse>
uint32_t RemoveRefused(WorldEntity** members, uint32_t k, Refuse refuse) {
    // Going downward means the pointer moved into slot i was already tested, or is the refused one
    // itself. Refusing B in A, B, C, D leaves A, D, C; the lost order does not matter because the
    // keys are sorted afterwards.
    for (int32_t i = static_cast<int32_t>(k) - 1; i >= 0; --i) {
        if (!refuse(members[i])) continue;
        members[i] = members[k - 1];
        --k;
    }
    return k;
}

void FillAllyKeys(const Character* c, WorldEntity** members, NearbyEntry* entries, uint32_t k) {
    const Vec4 probe = ProbePoint(c);
    const ScopedProfile timing(&g_routeProfile);
    for (uint32_t i = 0; i < k; ++i) {
        NearbyEntry& entry = entries[i];
        // A member that is not a character keeps this entry and sorts behind the characters.
        entry = {3.4028235e38f, nullptr};
        Character* m = Character::CastAny(members[i]);
        if (m == nullptr) continue;
        entry.character = m;
        entry.key = Character::NavDistanceTo(m, probe, 0);
        if (entry.key == kNoNavDistance)
            entry.key =
                StraightDistance(m->transform.position, c->transform.position) * kStraightDistanceFactor;
    }
}

void FillSupporterKeys(const Character* c, WorldEntity** members, NearbyEntry* entries, uint32_t k) {
    const Vec4 probe = ProbePoint(c);
    const Vec4& p = c->transform.position;
    const EntityHandle self = c->GetHandle();
    const auto* effects = ServiceLocator::GetAs<EffectService>(kEffectServiceId);
    const ScopedProfile timing(&g_routeProfile);
    for (uint32_t i = 0; i < k; ++i) {
        Character* m = Character::CastAny(members[i]);
        // m is used without a null test, so the supporter filter in Refresh has to run before
        // this.
        const KnowledgeEntryBase* known = ActorKnowledge::FindNewestByHandle(m->knowledge, self);
        const bool knows = known != nullptr && known->IsAlertable();
        const float n = Character::NavDistanceTo(m, probe, 0);
        const float d = StraightDistance(p, m->transform.position);
        // For a straight distance of 10 and a route of 14, the key is 10 if m has an alertable
        // entry about c, else 14, or 20 when there is no route. An estimated cost of 8 then adds
        // 2.
        float key = knows ? d : (n == kNoNavDistance ? 2.0f * d : n);
        float ignoredA = 0.0f;
        float ignoredB = 0.0f;
        key += EffectService::EstimateCost(effects, &ignoredA, &ignoredB, p, m->transform.position) *
               kCostFactor;
        entries[i] = {key, m};
    }
}

uint32_t AnswerFromCache(const NearbyCache* cache, int32_t max, Character** out) {
    uint32_t written = 0;
    for (int32_t i = 0; i < cache->count && static_cast<int32_t>(written) < max; ++i) {
        // Handles are resolved again on each read, so one that no longer yields a character is
        // skipped and the next takes its place in out.
        Character* m = Character::CastAny(cache->entries[i].Resolve());
        if (m != nullptr) out[written++] = m;
    }
    return written;
}

// The refresh both lists share; `supporters` chooses the second list's filter and keys.
uint32_t Refresh(Character* c, NearbyCache* cache, int32_t max, Character** out, bool supporters) {
    // Stamping and emptying come before anything can fail, so a failed refresh is not tried again
    // in the same frame.
    cache->frameStamp = FrameStampNow();
    cache->count = 0;
    // The smaller capacity bounds both temporary arrays and the writes to cache->entries.
    const uint32_t capacity = c->nearbyCapacity < cache->capacity ? c->nearbyCapacity : cache->capacity;
    if (capacity == 0) return 0;
    ZoneScope zone;
    ZoneScope::Begin(&zone, 0, &g_nearbyZone);
    auto* members = static_cast<WorldEntity**>(TempAlloc(capacity * sizeof(WorldEntity*)));
    auto* entries = static_cast<NearbyEntry*>(TempAlloc(capacity * sizeof(NearbyEntry)));
    if (members == nullptr || entries == nullptr) {
        ZoneScope::End(&zone);
        // Out of temporary memory the list is empty for this frame; the frame goes on.
        AssertReport("members != nullptr && entries != nullptr", "no temporary memory for a nearby list");
        return 0;
    }
    uint32_t k = TeamRoster::CollectMembers(GetTeamRoster(), c->team, members, capacity);
    if (supporters) {
        k = RemoveRefused(members, k, [c](WorldEntity* e) {
            const Character* m = Character::CastAny(e);
            return e == c || m == nullptr || !m->IsNearbyCandidate();
        });
        FillSupporterKeys(c, members, entries, k);
    } else {
        // Members that are not characters stay in this list, as entries with a null character.
        k = RemoveRefused(members, k, [c](WorldEntity* e) { return e == c; });
        FillAllyKeys(c, members, entries, k);
    }
    if (k > 0) {
        SortEntries(entries, k,
                    [](const NearbyEntry* a, const NearbyEntry* b) { return CompareEntries(a, b); });
    }
    cache->count = static_cast<int32_t>(k);
    uint32_t written = 0;
    for (uint32_t i = 0; i < k; ++i) {
        Character* m = entries[i].character;
        // The cache takes the whole sorted list, not just max entries, so a request for 2 can be
        // followed in the same frame by one for 5.
        cache->entries[i] = EntityHandle::FromEntity(m);
        if (m != nullptr && static_cast<int32_t>(written) < max) out[written++] = m;
    }
    ZoneScope::End(&zone);
    return written;
}

uint32_t GetNearby(Character* c, NearbyCache* cache, int32_t max, Character** out, bool supporters) {
    if (cache == nullptr) return 0;
    if (FrameStampNow() == cache->frameStamp) return AnswerFromCache(cache, max, out);
    return Refresh(c, cache, max, out, supporters);
}

}  // namespace

NearbyCache* NearbyCache::Create(uint32_t capacity) {
    // Header and handles share one block, with the handles starting right after the header.
    // Destroy computes the same size from the stored capacity, so that field must not change after
    // creation.
    const size_t size = sizeof(NearbyCache) + capacity * sizeof(EntityHandle);
    void* block = MemAlloc(size);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, size);
    auto* cache = static_cast<NearbyCache*>(block);
    cache->entries = new (cache + 1) EntityHandle[capacity];
    // The zero left by memset would not do: it equals the stamp given without a frame state, and
    // the first request would read an empty cache.
    cache->frameStamp = kNeverRefreshed;
    cache->capacity = capacity;
    return cache;
}

void NearbyCache::Destroy(NearbyCache* cache) {
    if (cache == nullptr) return;
    MemFree(cache, sizeof(NearbyCache) + cache->capacity * sizeof(EntityHandle));
}

int32_t CompareNearbyEntries(const NearbyEntry* a, const NearbyEntry* b) {
    return CompareEntries(a, b);
}

void SortNearbyEntries(NearbyEntry* entries, uint32_t count, NearbyComparator compare) {
    SortEntries(entries, count, compare);
}

uint32_t Character::GetNearbyAllies(int32_t max, Character** out) {
    return GetNearby(this, nearbyListA, max, out, false);
}

uint32_t Character::GetNearbySupporters(int32_t max, Character** out) {
    return GetNearby(this, nearbyListB, max, out, true);
}

// Releasing first frees the caches of an earlier call, so both pointers must be null or valid on
// entry. If a creation fails, its list stays null and answers 0.
void Character::CreateNearbyLists(Character* character, uint32_t capacity) {
    ReleaseNearbyLists(character);
    character->nearbyCapacity = capacity;
    character->nearbyListA = NearbyCache::Create(capacity);
    character->nearbyListB = NearbyCache::Create(capacity);
}

void Character::ReleaseNearbyLists(Character* character) {
    NearbyCache::Destroy(character->nearbyListA);
    NearbyCache::Destroy(character->nearbyListB);
    // Cleared so that a second release finds null, which Destroy ignores.
    character->nearbyListA = nullptr;
    character->nearbyListB = nullptr;
}
