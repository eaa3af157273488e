/*
 * Files the snapshot class with the type registry and builds its objects: the descriptor names the
 * parent's hash and the factory, the constructor stamps each object with its record, and the
 * checked cast compares that record before it downcasts.
 */
#include "character/variants/character_variant_c_snapshot.h"

#include <new>

#include "engine/memory/memory.h"
#include "engine/world/registered_class.h"

ClassDescriptor* CharacterVariantCSnapshot::Descriptor() {
    return FiledDescriptor<CharacterVariantCSnapshot>({kTypeHash, CharacterSnapshot::kTypeHash, &Create, 0});
}

// Registered from a static initialiser, so the registry knows the class at start-up.
static const ClassDescriptor* const kVariantCSnapshotDescriptor = CharacterVariantCSnapshot::Descriptor();

CharacterVariantCSnapshot::CharacterVariantCSnapshot() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

const CharacterVariantCSnapshot* CharacterVariantCSnapshot::CastAny(const AttachedState* snapshot) {
    if (snapshot == nullptr || !IsOfClass(snapshot->typeRecord, Descriptor())) return nullptr;
    return static_cast<const CharacterVariantCSnapshot*>(snapshot);
}

// With a place given the object is built there; otherwise a block is allocated, and null is
// returned when that fails.
void* CharacterVariantCSnapshot::Create(void* /*argument*/, void* place) {
    if (place != nullptr) return new (place) CharacterVariantCSnapshot;
    void* block = MemAlloc(sizeof(CharacterVariantCSnapshot));
    return block != nullptr ? new (block) CharacterVariantCSnapshot : nullptr;
}
