/*
 * Plain setters that fill a caller's EntityClassNames; the class record is kept as a pointer, not
 * copied.
 */
#include "engine/world/entity_class_names.h"

void Entity::SetClassRecord(EntityClassNames* names, const void* record) {
    names->classRecord = record;
}

void Entity::SetTypeNames(EntityClassNames* names, uint64_t first, uint64_t second, uint64_t third) {
    names->typeNames[0] = first;
    names->typeNames[1] = second;
    names->typeNames[2] = third;
}
