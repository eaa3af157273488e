/*
 * Ties attached states to their class: the constructor stamps an instance with the TypeRecord of
 * the descriptor filed here, and Cast tests an object against that same descriptor. FromHandle
 * goes from handle to entity to attached state before it casts.
 */
#include "character/core/character_base_snapshot.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

ClassDescriptor* CharacterBaseSnapshot::Descriptor() {
    return FiledDescriptor<CharacterBaseSnapshot, WorldEntitySnapshot>(
        {kTypeHash, kParentHash, nullptr, kRegistrationWord});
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
    return CastByClass<CharacterBaseSnapshot>(object, Descriptor());
}

CharacterBaseSnapshot* CharacterBaseSnapshot::FromHandle(const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    // The order matters: each pointer is tested before the next test reads through it.
    if (entity == nullptr || entity->attachedState == nullptr || !entity->attachedState->IsValid())
        return nullptr;
    return Cast(entity->attachedState);
}
