#include "engine/actors/secondary_actor.h"

namespace {
constexpr uint64_t kSecondaryActorTypeHash = HashTypeName("SecondaryActor");
constexpr uint64_t kActorEntityTypeHash = HashTypeName("ActorEntity");
}  // namespace

ClassDescriptor* SecondaryActor::Descriptor() {
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        ActorEntity::Descriptor();
        TypeRegistry::Register(&descriptor, nullptr, kSecondaryActorTypeHash, nullptr, 0,
                               kActorEntityTypeHash);
        return true;
    }();
    (void)registered;
    return &descriptor;
}

SecondaryActor::SecondaryActor() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

SecondaryActor* SecondaryActor::Cast(WorldEntity* entity) {
    if (entity == nullptr || !IsOfClass(entity->typeRecord, Descriptor())) return nullptr;
    return static_cast<SecondaryActor*>(entity);
}
