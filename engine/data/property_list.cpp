/*
 * Maps ids to list pointers under one lock. Filing an id again replaces its list, and the lock
 * guards the map, not the contents of a list that Open has handed out.
 */
#include "engine/data/property_list.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Lists {
    std::mutex mutex;
    std::unordered_map<uint64_t, const PropertyList*> filed;
};

Lists& Filed() {
    static Lists lists;
    return lists;
}

}  // namespace

void PropertyList::Register(uint64_t id, const PropertyList* list) {
    Lists& lists = Filed();
    const std::lock_guard guard(lists.mutex);
    // Erasing an id that was never filed does nothing.
    if (list == nullptr) {
        lists.filed.erase(id);
        return;
    }
    lists.filed[id] = list;
}

const PropertyList* PropertyList::Open(uint64_t id) {
    Lists& lists = Filed();
    const std::lock_guard guard(lists.mutex);
    const auto found = lists.filed.find(id);
    return found != lists.filed.end() ? found->second : nullptr;
}

void PropertyList::Reset() {
    Lists& lists = Filed();
    const std::lock_guard guard(lists.mutex);
    lists.filed.clear();
}
