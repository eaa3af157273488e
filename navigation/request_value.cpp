/*
 * Reads the object id a pooled request carries, with -1 standing in for a null request.
 */
#include "navigation/request_value.h"

#include "engine/world/pooled_records.h"

int32_t* CopyBlockAndGetValue(const PooledRecord* request, int32_t* out) {
    *out = request != nullptr ? request->objectId : -1;
    return out;
}
