#include "character/core/character_base_snapshot.h"

#include "engine/world/world.h"

ClassDescriptor* CharacterBaseSnapshot::Descriptor() {
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        TypeRegistry::Register(&descriptor, nullptr, kTypeHash, nullptr, kRegistrationWord, kParentHash);
        return true;
    }();
    (void)registered;
    return &descriptor;
}

// Registered from a static initialiser like every class, so the registry knows it at start-up.
static const ClassDescriptor* const kBaseSnapshotDescriptor = CharacterBaseSnapshot::Descriptor();

const TypeRecord* CharacterBaseSnapshot::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

CharacterBaseSnapshot::CharacterBaseSnapshot() {
    typeRecord = StaticType();
}

CharacterBaseSnapshot* CharacterBaseSnapshot::Cast(AttachedState* object) {
    if (object == nullptr || !IsOfClass(object->typeRecord, Descriptor())) return nullptr;
    return static_cast<CharacterBaseSnapshot*>(object);
}

CharacterBaseSnapshot* CharacterBaseSnapshot::FromHandle(const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    if (entity == nullptr || entity->attachedState == nullptr || !entity->attachedState->IsValid())
        return nullptr;
    return Cast(entity->attachedState);
}
