/*
 * Both readers return the record unchanged and ignore the definition.
 */
#include "options/definition_readers.h"

void* FillRecordFromDefinition(void* record, const void*) {
    return record;
}

void* DefinitionFieldReader(void* record, const void*) {
    return record;
}
