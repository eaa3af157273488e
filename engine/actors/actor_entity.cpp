#include "engine/actors/actor_entity.h"

namespace {
constexpr uint64_t kActorEntityTypeHash = HashTypeName("ActorEntity");
}  // namespace

ClassDescriptor* ActorEntity::Descriptor() {
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        WorldEntity::Descriptor();
        TypeRegistry::Register(&descriptor, nullptr, kActorEntityTypeHash, nullptr, 0, kWorldEntityTypeHash);
        return true;
    }();
    (void)registered;
    return &descriptor;
}

ActorEntity::ActorEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ActorEntity* ActorEntity::Cast(WorldEntity* entity) {
    if (entity == nullptr || !IsOfClass(entity->typeRecord, Descriptor())) return nullptr;
    return static_cast<ActorEntity*>(entity);
}

ActorEntity* ActorEntity::CastAny(void* entity) {
    return Cast(static_cast<WorldEntity*>(entity));
}
