/*
 * Ties SecondaryActor to the type registry: Descriptor files the class together with ActorEntity,
 * the constructor takes its type record from that descriptor, and Cast tests entities against it.
 */
#include "engine/actors/secondary_actor.h"
#include "engine/world/registered_class.h"

namespace {
constexpr uint64_t kSecondaryActorTypeHash = HashTypeName("SecondaryActor");
}  // namespace

ClassDescriptor* SecondaryActor::Descriptor() {
    return FiledDescriptor<SecondaryActor, ActorEntity>(
        {kSecondaryActorTypeHash, kActorEntityTypeHash, nullptr, 0});
}

SecondaryActor::SecondaryActor() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

SecondaryActor* SecondaryActor::Cast(WorldEntity* entity) {
    return CastByClass<SecondaryActor>(entity, Descriptor());
}
