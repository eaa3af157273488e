/*
 * Links entities to their operated records and counts the operations ended on each. Both maps are
 * keyed by entity address behind one mutex, and the records stay the property of whoever filed
 * them. Station::SetUser works on a record directly and takes no lock, so the mutex does not order
 * its writes.
 */
#include "engine/interaction/operated_entity.h"

#include <mutex>
#include <unordered_map>

#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/world/entity_state.h"

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, OperatedEntity*> records;
    // Kept apart from the records, so an entity needs no record to be counted, and removing its
    // record leaves the count.
    std::unordered_map<const WorldEntity*, uint32_t> endedOperations;
};

Registry& Records() {
    static Registry registry;
    return registry;
}

}  // namespace

OperatedEntity* OperatedEntity::Of(const WorldEntity* entity) {
    Registry& registry = Records();
    const std::lock_guard guard(registry.mutex);
    const auto found = registry.records.find(entity);
    return found != registry.records.end() ? found->second : nullptr;
}

void OperatedEntity::File(const WorldEntity* entity, OperatedEntity* record) {
    Registry& registry = Records();
    const std::lock_guard guard(registry.mutex);
    // Filing null removes the entry, so Of finds no record for the entity afterwards.
    if (record == nullptr)
        registry.records.erase(entity);
    else
        registry.records[entity] = record;
}

void Station::SetUser(OperatedEntity* operated, const WorldEntity* user) {
    if (operated == nullptr) return;
    if (user != nullptr)
        operated->user = user->GetHandle();
    else
        operated->user.Clear();
}

void Entity::FillOperationRequest(const EntityHandle& owner, TargetParamsPair* pair) {
    // Initialized before the owner is resolved, so an owner that is gone still leaves the pair in
    // its initial state.
    TargetParamsPair::Init(pair);
    const WorldEntity* entity = owner.Resolve();
    if (entity == nullptr) return;
    pair->first = entity->transform;
    pair->second = entity->transform;
    pair->floatValue = -1.0f;
}

void Entity::EndOperation(const WorldEntity* entity) {
    if (entity == nullptr) return;
    // The layers are reset before the lock is taken, so the mutex is held only for the count.
    AnimGraph::ResetLayers(AnimationComponent::GetGraph(Entity::GetAnimationComponent(entity)), 255);
    Registry& registry = Records();
    const std::lock_guard guard(registry.mutex);
    // A missing entry starts at 0, so the first ended operation makes the count 1. A caller can
    // compare two readings of GetEndedOperations to learn whether an operation ended in between.
    ++registry.endedOperations[entity];
}

uint32_t Entity::GetEndedOperations(const WorldEntity* entity) {
    Registry& registry = Records();
    const std::lock_guard guard(registry.mutex);
    const auto found = registry.endedOperations.find(entity);
    return found != registry.endedOperations.end() ? found->second : 0;
}
