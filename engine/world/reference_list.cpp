/*
 * Keeps script ids in the order they were first added, behind a mutex per list, and finds them by
 * linear search.
 */
#include "engine/world/reference_list.h"

#include <algorithm>

void ReferenceList::Add(ReferenceList* list, uint64_t scriptId) {
    const std::lock_guard<std::mutex> hold(list->mutex_);
    // Search and append share one lock; otherwise two threads adding the same id could both miss
    // it and both append.
    if (std::find(list->ids_.begin(), list->ids_.end(), scriptId) == list->ids_.end())
        list->ids_.push_back(scriptId);
}

bool ReferenceList::Contains(const ReferenceList* list, uint64_t scriptId) {
    const std::lock_guard<std::mutex> hold(list->mutex_);
    return std::find(list->ids_.begin(), list->ids_.end(), scriptId) != list->ids_.end();
}

size_t ReferenceList::Count(const ReferenceList* list) {
    const std::lock_guard<std::mutex> hold(list->mutex_);
    return list->ids_.size();
}

void ReferenceList::Clear(ReferenceList* list) {
    const std::lock_guard<std::mutex> hold(list->mutex_);
    list->ids_.clear();
}

ReferenceList* GetGlobalReferenceList() {
    // Allocated once and not deleted, so it outlives static destruction at exit.
    static ReferenceList* list = new ReferenceList;
    return list;
}
