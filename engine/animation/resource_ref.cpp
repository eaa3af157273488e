/*
 * Points a reference at a key, dropping the resolved handle and resource only when the key
 * changes.
 */
#include "engine/animation/resource_ref.h"

void ResourceRef::Reset(ResourceRef* ref) {
    *ref = ResourceRef{};
}

void ResourceRef::Set(ResourceRef* ref, uint64_t key) {
    if (ref->currentKey != key) Reset(ref);
    // Still true after the reset unless key is 0, which the emptied reference already holds.
    if (ref->currentKey != key) {
        ref->reserved = 0;
        ref->currentKey = key;
        ref->firstKey = key;
    }
    ref->requestedKey = key;
}
