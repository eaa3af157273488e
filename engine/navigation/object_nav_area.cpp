/*
 * Remembers the region of each object in a map keyed by the object's address, which Get, Set and
 * Reset reach under one mutex. The map owns neither objects nor regions, and the lock does not
 * cover use of the region Get returns.
 */
#include "engine/navigation/object_nav_area.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Areas {
    std::mutex mutex;
    std::unordered_map<const EngineObject*, const NavRegion*> byObject;
};

Areas& State() {
    static Areas areas;
    return areas;
}

}  // namespace

namespace ObjectNavArea {

const NavRegion* Get(const EngineObject* object) {
    Areas& areas = State();
    std::lock_guard<std::mutex> hold(areas.mutex);
    // Looked up with find, since indexing would add an empty entry for an unknown object.
    const auto found = areas.byObject.find(object);
    return found != areas.byObject.end() ? found->second : nullptr;
}

void Set(const EngineObject* object, const NavRegion* area) {
    Areas& areas = State();
    std::lock_guard<std::mutex> hold(areas.mutex);
    if (area == nullptr) {
        areas.byObject.erase(object);
    } else {
        areas.byObject[object] = area;
    }
}

void Reset() {
    Areas& areas = State();
    std::lock_guard<std::mutex> hold(areas.mutex);
    areas.byObject.clear();
}

}  // namespace ObjectNavArea
