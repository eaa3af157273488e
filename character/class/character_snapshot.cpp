#include "character/class/character_snapshot.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "engine/memory/memory.h"
#include "engine/world/registered_class.h"

ClassDescriptor* CharacterSnapshot::Descriptor() {
    return FiledDescriptor<CharacterSnapshot>(
        {kTypeHash, CharacterBaseSnapshot::kTypeHash, &Create, kRegistrationWord});
}

// Registered from a static initialiser like every class, so the registry knows it at start-up.
static const ClassDescriptor* const kSnapshotDescriptor = CharacterSnapshot::Descriptor();

const TypeRecord* CharacterSnapshot::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

CharacterSnapshot* CharacterSnapshot::ConstructBase(CharacterSnapshot* snapshot, const WorldEntity* character,
                                                    uint64_t /*type*/, uint8_t capacity) {
    snapshot->owner = EntityHandle::FromEntity(character);
    snapshot->capacity = capacity;
    // The stage's last flag bit starts clear; the class's type record stands for `type`.
    snapshot->snapshotFlags[3] &= static_cast<uint8_t>(~0x40);
    return snapshot;
}

CharacterSnapshot::CharacterSnapshot() {
    typeRecord = StaticType();
    ConstructBase(this, nullptr, kTypeHash, kCapacity);
    // No point is excluded until the writer lists one (0xffff is no point).
    std::fill(std::begin(excludedPoints), std::end(excludedPoints), uint16_t{0xffff});
}

CharacterSnapshot* CharacterSnapshot::Cast(AttachedState* object) {
    return CastByClass<CharacterSnapshot>(object, Descriptor());
}

void* CharacterSnapshot::Create(void* argument, void* place) {
    void* block = place != nullptr ? place : MemAlloc(sizeof(CharacterSnapshot));
    if (block == nullptr) return nullptr;
    auto* snapshot = new (block) CharacterSnapshot;
    snapshot->owner = EntityHandle::FromEntity(static_cast<const WorldEntity*>(argument));
    return snapshot;
}
