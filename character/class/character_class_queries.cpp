// What a character answers of its own class, and the kind query it passes to the engine.

#include "character/class/character.h"
#include "engine/world/entity_kind_query.h"

ClassDescriptor** Character::GetClassDescriptorInto(ClassDescriptor** out) const {
    *out = Descriptor();
    return out;
}

bool Character::QueryEntityKind(const WorldEntity* entity, int32_t kind) const {
    return EntityKindQuery::Answer(entity, kind);
}
