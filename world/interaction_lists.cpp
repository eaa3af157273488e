/*
 * Rebuilds one kind's candidate list for a character. The set of the kind's points is marked,
 * narrowed in place by the character's collection, and then ranked by distance into a small sorted
 * array that is stored as the list. Three relaxed counters tally the stored lists for reporting
 * and order no other memory access.
 */
#include "world/interaction_lists.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "character/character_fwd.h"
#include "character/class/character_flags.h"
#include "character/class/character_parts.h"
#include "character/class/interaction_point_set.h"
#include "engine/core/game_time.h"
#include "engine/interaction/interaction.h"
#include "engine/world/entity.h"
#include "world/character_reads.h"

namespace {

// How long the refresh's query layers may take.
constexpr GameTime kRefreshWindow = GameTime{300} << 32;

std::atomic<int64_t> g_refreshes{0};
std::atomic<int64_t> g_pointsKept{0};
// Lists refreshed for a kind of which the world holds no point at all.
std::atomic<int64_t> g_kindsWithoutPoints{0};

struct Ranked {
    InteractionRecord record;
    float distance;
};

}  // namespace

void RefreshInteractionList(Character* character, int32_t kind) {
    if (kind < 0 || kind >= kInteractionListCount) return;
    uint64_t set[InteractionPointSet::kWordCount] = {};
    InteractionPoints::MarkOfKind(static_cast<uint8_t>(kind), set);
    bool kindHasPoints = false;
    // Tested before the collection narrows the set; afterwards an empty set could also mean that
    // its points were rejected.
    for (const uint64_t word : set) kindHasPoints = kindHasPoints || word != 0;
    // When the collection refuses, no list is stored and nothing is counted.
    if (!CollectInteractionCandidatesOf(character, kind, set, &kRefreshWindow)) return;

    // The points the refresh kept, nearest first: the list takes the first of them.
    const Vec4 origin = EntityOf(character)->transform.position;
    // The spare slot lets a full array take one more: with 8 held, the ninth is sorted in, the
    // farthest lands in slot 8, and the next insertion overwrites it.
    Ranked ranked[InteractionCandidateList::kCapacity + 1];
    int32_t count = 0;
    int64_t kept = 0;
    for (int32_t word = 0; word < InteractionPointSet::kWordCount; ++word) {
        for (uint64_t bits = set[word]; bits != 0; bits &= bits - 1) {
            InteractionRecord record;
            if (!InteractionPoints::Find(static_cast<uint16_t>(word * 64 + __builtin_ctzll(bits)), &record))
                continue;
            // Counts points that later fall off the list too, so the total can exceed what is
            // stored.
            ++kept;
            Vec4 position;
            InteractionRecord::GetPosition(&record, &position);
            Ranked next{record, DistanceSquared3(position, origin)};
            int32_t at = count;
            // Strictly greater keeps equal distances in index order. Squared distances sort like
            // real ones.
            while (at > 0 && ranked[at - 1].distance > next.distance) {
                ranked[at] = ranked[at - 1];
                --at;
            }
            ranked[at] = next;
            if (count < static_cast<int32_t>(InteractionCandidateList::kCapacity)) ++count;
        }
    }
    InteractionCandidateList list;
    for (int32_t i = 0; i < count; ++i) list.entries[list.count++] = ranked[i].record;
    StoreInteractionListOf(character, list, kind);
    g_refreshes.fetch_add(1, std::memory_order_relaxed);
    g_pointsKept.fetch_add(kept, std::memory_order_relaxed);
    if (!kindHasPoints) g_kindsWithoutPoints.fetch_add(1, std::memory_order_relaxed);
}

int64_t InteractionListRefreshCount() {
    return g_refreshes.load(std::memory_order_relaxed);
}

int64_t InteractionListPointsKept() {
    return g_pointsKept.load(std::memory_order_relaxed);
}

int64_t InteractionListsOfKindsWithoutPoints() {
    return g_kindsWithoutPoints.load(std::memory_order_relaxed);
}

void ResetInteractionListRefreshCount() {
    g_refreshes.store(0, std::memory_order_relaxed);
    g_pointsKept.store(0, std::memory_order_relaxed);
    g_kindsWithoutPoints.store(0, std::memory_order_relaxed);
}
