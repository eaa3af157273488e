#include "character/core/interactive_entity.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr uint8_t kUsableKind = 2;

// The objects registered as interactive entities: an object id alone does not say that the
// object behind it is one.
struct Registry {
    std::mutex mutex;
    std::vector<const InteractiveEntity*> entities;
};

Registry& Entities() {
    static Registry registry;
    return registry;
}

}  // namespace

EngineObject* FindInteractiveEntityKind2(uint64_t value) {
    if (value > UINT32_MAX) return nullptr;
    EngineObject* object = ObjectId::Resolve(static_cast<uint32_t>(value));
    return object != nullptr && object->kind == kUsableKind ? object : nullptr;
}

uint32_t InteractiveEntity::Register(InteractiveEntity* entity) {
    Registry& registry = Entities();
    const std::lock_guard guard(registry.mutex);
    if (std::find(registry.entities.begin(), registry.entities.end(), entity) == registry.entities.end())
        registry.entities.push_back(entity);
    return entity->id != 0 ? entity->id : ObjectId::Make(entity);
}

void InteractiveEntity::Forget(InteractiveEntity* entity) {
    Registry& registry = Entities();
    {
        const std::lock_guard guard(registry.mutex);
        std::erase(registry.entities, entity);
    }
    ObjectId::Forget(entity);
}

InteractiveEntity* InteractiveEntity::FromObject(const EngineObject* object) {
    if (object == nullptr) return nullptr;
    Registry& registry = Entities();
    const std::lock_guard guard(registry.mutex);
    for (const InteractiveEntity* entity : registry.entities)
        if (static_cast<const EngineObject*>(entity) == object) return const_cast<InteractiveEntity*>(entity);
    return nullptr;
}

InteractiveEntity* InteractiveEntity::FromId(uint32_t id) {
    return FromObject(ObjectId::Resolve(id));
}

const InteractiveResource* InteractiveEntity::GetUserKindResourceList(const InteractiveEntity* entity,
                                                                      int32_t userKind, uint32_t* count) {
    *count = 0;
    if (entity->resourceUserKind != userKind) return nullptr;
    *count = std::min(entity->resourceCount, kMaxResources);
    return entity->resources;
}
