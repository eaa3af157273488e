/*
 * Builds an entity context whose roles 1 to 3 are the nearest entities that pass the caller's
 * filter. Collect notes the squared distance and handle of each candidate ForEachEntity passes it;
 * the list is then sorted and its head goes into the roles through SetRoleEntity.
 */
#include <algorithm>
#include <vector>

#include "events/event_context.h"

namespace {

constexpr int32_t kMaxNearbyOthers = 3;

struct Nearby {
    const WorldEntity* centre;
    bool (*filter)(const WorldEntity*);
    std::vector<std::pair<float, EntityHandle>> found;
};

bool Collect(WorldEntity* entity, void* context) {
    auto* nearby = static_cast<Nearby*>(context);
    if (entity == nearby->centre) return true;
    if (nearby->filter != nullptr && !nearby->filter(entity)) return true;
    const float distance = DistanceSquared3(entity->transform.position, nearby->centre->transform.position);
    nearby->found.emplace_back(distance, entity->GetHandle());
    return true;
}

}  // namespace

EventContext* EventContext::ConstructWithNearby(void* context, const EntityHandle& handle, int32_t flags,
                                                int32_t maximumOthers, bool (*filter)(const WorldEntity*)) {
    EventContext* built = ConstructForEntity(context, handle, flags);
    const WorldEntity* centre = handle.Resolve();
    // A stale handle yields a context without nearby roles.
    if (built == nullptr || centre == nullptr) return built;
    Nearby nearby{centre, filter, {}};
    ForEachEntity(&Collect, &nearby);
    std::stable_sort(nearby.found.begin(), nearby.found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // With maximumOthers 5 and 2 found, min(5, 3, 2) = 2, so roles 1 and 2 are filled; a negative
    // maximum fills none.
    const int32_t others = std::min({maximumOthers, kMaxNearbyOthers, static_cast<int32_t>(nearby.found.size())});
    for (int32_t i = 0; i < others; ++i) SetRoleEntity(built, i + 1, nearby.found[static_cast<size_t>(i)].second);
    return built;
}
