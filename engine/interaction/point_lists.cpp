/*
 * Keeps the point lists in one mutex-guarded store, searched in a line by owner and index. Filing
 * an existing pair overwrites its record in place, so each pair has at most one record.
 */
#include "engine/interaction/point_lists.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

constexpr size_t kListCapacity = 4096;

struct Lists {
    std::mutex mutex;
    // A deque keeps every filed record where it is while others are filed.
    std::deque<InteractionPointList> lists;
};

// Never deleted, so the store can still be used while other statics are being destroyed at exit.
Lists& State() {
    static Lists* const state = new Lists;
    return *state;
}

// The caller must hold the mutex; it is not recursive, so File uses this rather than Find.
InteractionPointList* FindLocked(const void* owner, int32_t index) {
    for (InteractionPointList& list : State().lists) {
        if (list.owner == owner && list.index == index) return &list;
    }
    return nullptr;
}

}  // namespace

namespace InteractionPointLists {

bool File(const void* owner, int32_t index, const uint16_t* points, int32_t count) {
    if (index < 0 || index >= InteractionPointList::kListCount) return false;
    const std::lock_guard hold(State().mutex);
    InteractionPointList* list = FindLocked(owner, index);
    if (list == nullptr) {
        // The limit applies to new pairs only; refiling still works when the store is full.
        if (State().lists.size() >= kListCapacity) return false;
        list = &State().lists.emplace_back();
    }
    list->owner = owner;
    list->index = index;
    // A count of 12 keeps the first 8 points, and -1 becomes 0, so nothing is copied.
    list->count = std::clamp(count, 0, InteractionPointList::kCapacity);
    std::copy(points, points + list->count, list->points);
    return true;
}

const InteractionPointList* Find(const void* owner, int32_t index) {
    const std::lock_guard hold(State().mutex);
    return FindLocked(owner, index);
}

void Reset() {
    const std::lock_guard hold(State().mutex);
    State().lists.clear();
}

}  // namespace InteractionPointLists
