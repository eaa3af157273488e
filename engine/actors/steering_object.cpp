/*
 * Appends records to a fixed array and searches it from the front, so of two records with one kind
 * the earlier answers.
 */
#include "engine/actors/steering_object.h"

const SteeringRecord* SteeringObject::FindRecord(const SteeringObject* object, uint32_t kind) {
    if (object == nullptr) return nullptr;
    for (int32_t i = 0; i < object->count; ++i)
        if (object->records[i].kind == kind) return &object->records[i];
    return nullptr;
}

bool SteeringObject::AddRecord(SteeringObject* object, uint32_t kind, uint16_t value) {
    if (object->count == kCapacity) return false;
    object->records[object->count++] = {kind, value};
    return true;
}
