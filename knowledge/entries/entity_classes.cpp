#include "knowledge/entries/entity_classes.h"

#include "character/character_fwd.h"
#include "engine/script/script_lookups.h"

namespace KnowledgeClasses {

bool IsKindOf(const TypeRecord* record, uint64_t typeHash) {
    return IsOfClass(record, TypeRegistry::Find(typeHash));
}

}  // namespace KnowledgeClasses

bool IsEntityClassY(const WorldEntity* entity) {
    return CastToCharacter(entity) != nullptr;
}

bool IsEntityClassP(const WorldEntity* entity) {
    return EntityCastP(const_cast<WorldEntity*>(entity)) != nullptr;
}
