/*
 * Fills a fixed array from the front and searches it linearly.
 */
#include "engine/actors/component_requests.h"

bool ComponentRequestList::Add(ComponentRequestList* list, const ComponentRequest& request) {
    if (list->count >= kCapacity) return false;
    list->requests[list->count++] = request;
    return true;
}

const ComponentRequest* ComponentRequestList::Find(const ComponentRequestList* list, uint64_t key) {
    for (int32_t i = 0; i < list->count; ++i) {
        // Add does not compare keys, so with duplicates the earliest request wins.
        if (list->requests[i].key == key) return &list->requests[i];
    }
    return nullptr;
}
