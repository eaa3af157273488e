/*
 * Gives a constant null, so callers must not dereference the result.
 */
#include "tasks/static_type_record_a.h"

const TaskTypeDescriptor* StaticTypeRecordA() {
    return nullptr;
}
