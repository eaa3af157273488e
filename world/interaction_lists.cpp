#include "world/interaction_lists.h"

#include <algorithm>
#include <atomic>

#include "character/class/character.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"

namespace {

constexpr int32_t kGathered = 32;

std::atomic<int64_t> g_refreshes{0};

}  // namespace

void RefreshInteractionList(Character* character, int32_t kind) {
    if (InteractionKindTable::Find(GetInteractionKindTable(), kind, 0) == nullptr) return;
    InteractionRecord points[kGathered];
    const int32_t count = InteractionPoints::CollectOfKind(static_cast<uint8_t>(kind), points, kGathered);
    const Vec4 origin = character->transform.position;
    auto distance = [&origin](const InteractionRecord& record) {
        Vec4 position;
        return InteractionRecord::GetPosition(&record, &position) ? DistanceSquared3(position, origin) : 0.0f;
    };
    std::stable_sort(points, points + count,
                     [&distance](const InteractionRecord& a, const InteractionRecord& b) {
                         return distance(a) < distance(b);
                     });
    InteractionCandidateList list;
    for (int32_t i = 0; i < count && list.count < InteractionCandidateList::kCapacity; ++i)
        list.entries[list.count++] = points[i];
    Character::StoreInteractionList(character, list, kind);
    g_refreshes.fetch_add(1, std::memory_order_relaxed);
}

int64_t InteractionListRefreshCount() {
    return g_refreshes.load(std::memory_order_relaxed);
}

void ResetInteractionListRefreshCount() {
    g_refreshes.store(0, std::memory_order_relaxed);
}
