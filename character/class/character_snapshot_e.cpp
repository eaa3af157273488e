/*
 * Describes the variant-E snapshot class to the type registry and builds its instances; one
 * descriptor supplies the type record stamped on each object, the class test behind the cast and
 * the factory.
 */
#include "character/class/character_snapshot_e.h"

#include <new>

#include "engine/memory/memory.h"
#include "engine/world/registered_class.h"

ClassDescriptor* CharacterSnapshotE::Descriptor() {
    return FiledDescriptor<CharacterSnapshotE, CharacterSnapshot>(
        {kTypeHash, CharacterSnapshot::kTypeHash, &Create, kRegistrationWord});
}

// Registered from a static initialiser like every class, so the registry knows it at start-up.
static const ClassDescriptor* const kSnapshotEDescriptor = CharacterSnapshotE::Descriptor();

const TypeRecord* CharacterSnapshotE::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

CharacterSnapshotE::CharacterSnapshotE() {
    // Runs after the base constructor, so this class's record replaces whatever the base stored.
    typeRecord = StaticType();
}

CharacterSnapshotE* CharacterSnapshotE::Cast(AttachedState* object) {
    return CastByClass<CharacterSnapshotE>(object, Descriptor());
}

void* CharacterSnapshotE::Create(void* owner, void* memory) {
    // Memory passed in must be suitably aligned and hold at least sizeof(CharacterSnapshotE)
    // bytes, since the object is constructed directly in it.
    void* block = memory != nullptr ? memory : MemAlloc(sizeof(CharacterSnapshotE));
    if (block == nullptr) return nullptr;
    auto* snapshot = new (block) CharacterSnapshotE;
    // The owner must have been passed as a WorldEntity pointer, because a cast from void* neither
    // checks nor adjusts it.
    snapshot->owner = EntityHandle::FromEntity(static_cast<const WorldEntity*>(owner));
    return snapshot;
}
