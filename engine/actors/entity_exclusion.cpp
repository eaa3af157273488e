/*
 * Holds the ids of excluded entities in a set behind one mutex.
 */
#include "engine/actors/entity_exclusion.h"

#include <mutex>
#include <set>

namespace {

struct Exclusions {
    std::mutex mutex;
    std::set<int32_t> ids;
};

Exclusions& E() {
    static Exclusions* exclusions = new Exclusions();
    return *exclusions;
}

}  // namespace

bool IsEntityExcluded(const WorldEntity* entity) {
    if (entity == nullptr) return false;
    std::lock_guard<std::mutex> guard(E().mutex);
    return E().ids.count(entity->id) != 0;
}

void SetEntityExcluded(const WorldEntity* entity, bool excluded) {
    std::lock_guard<std::mutex> guard(E().mutex);
    if (excluded) {
        // Exclusions are not counted: excluding an entity twice stores its id once, and a single
        // call with false admits it again.
        E().ids.insert(entity->id);
    } else {
        // Erasing an id that is not in the set does nothing.
        E().ids.erase(entity->id);
    }
}

void ResetEntityExclusions() {
    std::lock_guard<std::mutex> guard(E().mutex);
    E().ids.clear();
}
