/*
 * Gives any non-null object generation 1 and the empty handle 0.
 */
#include "engine/world/engine_handle.h"

void EngineHandle::Init(EngineHandle* handle, const void* source) {
    handle->object = source;
    handle->generation = source != nullptr ? 1 : 0;
}
