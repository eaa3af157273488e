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

CharacterSnapshot::CharacterSnapshot() {
    typeRecord = StaticType();
    // No point is excluded until the writer lists one (0xffff is no point).
    std::fill(std::begin(excludedPoints), std::end(excludedPoints), uint16_t{0xffff});
}

CharacterSnapshot* CharacterSnapshot::Cast(AttachedState* object) {
    return CastByClass<CharacterSnapshot>(object, Descriptor());
}

void* CharacterSnapshot::Create(void* /*argument*/, void* place) {
    if (place != nullptr) return new (place) CharacterSnapshot;
    void* block = MemAlloc(sizeof(CharacterSnapshot));
    return block != nullptr ? new (block) CharacterSnapshot : nullptr;
}
