/*
 * Holds the process-wide list of registered routes behind one mutex and searches it linearly by id
 * or by key. The list stores pointers only, so the caller owns each record and must keep it alive
 * while it is registered. Lookups that take a registry record check its type key and then use the
 * same list. A reference copies a route's three identifying values and holds no pointer to it.
 */
#include "engine/navigation/route_ref.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "engine/core/assert.h"

namespace {

// Guards the list, not the records: a found route is used after the lock is released.
std::mutex g_mutex;
std::vector<RouteRecord*>& Routes() {
    // Created at first use and never destroyed, so the list is there for code that runs during
    // static initialisation or at exit.
    static std::vector<RouteRecord*>* routes = new std::vector<RouteRecord*>;
    return *routes;
}

}  // namespace

// The untyped pointer must be that of a RouteRecord; null gives the empty reference.
RouteRef RouteRef::Make(const void* route) {
    if (route == nullptr) return RouteRef{};
    const auto* record = static_cast<const RouteRecord*>(route);
    return RouteRef{record->key, record->keyPart, record->id};
}

void RouteRef::Init(RouteRef* ref) {
    *ref = RouteRef{};
}

void RouteRef::FromEntry(RouteRef* out, const RouteRecord* entry) {
    *out = RouteRef::Make(entry);
}

Vec4 RouteRecord::PointAt(const RouteRecord* route, float position) {
    if (route->pointCount <= 0) return Vec4{};
    const float last = static_cast<float>(route->pointCount - 1);
    const float p = std::clamp(position, 0.0f, last);
    // The last point is reached as the end of the segment before it: with 3 points, position 2
    // gives i 1 and t 1.
    const int32_t i =
        std::min(static_cast<int32_t>(p), route->pointCount - 2 < 0 ? 0 : route->pointCount - 2);
    // A single point has no second one to blend with, so it returns before points[i + 1] is read.
    if (route->pointCount == 1) return route->points[0];
    const float t = p - static_cast<float>(i);
    return route->points[i] + (route->points[i + 1] - route->points[i]) * t;
}

namespace RouteRegistry {

void Add(RouteRecord* route) {
    const std::lock_guard hold(g_mutex);
    Routes().push_back(route);
}

void Remove(RouteRecord* route) {
    const std::lock_guard hold(g_mutex);
    auto& routes = Routes();
    // Takes out every occurrence, so one call undoes repeated adds; a route that was not
    // registered changes nothing.
    routes.erase(std::remove(routes.begin(), routes.end(), route), routes.end());
}

// When two routes share an id, the one added first is found.
RouteRecord* FindById(uint32_t id) {
    const std::lock_guard hold(g_mutex);
    for (RouteRecord* route : Routes())
        if (route->id == id) return route;
    return nullptr;
}

RouteRecord* FindByKey(uint32_t keyPart, uint64_t key) {
    const std::lock_guard hold(g_mutex);
    for (RouteRecord* route : Routes())
        if (route->key == key && route->keyPart == keyPart) return route;
    return nullptr;
}

namespace {

void CheckRegistry(const RouteRegistryRecord* registry, std::source_location loc) {
    Check(registry != nullptr && registry->typeKey == kRouteRegistryTypeKey,
          "registry->typeKey == kRouteRegistryTypeKey", "not the route registry", loc);
}

}  // namespace

RouteRecord* FindById(const RouteRegistryRecord* registry, uint32_t id) {
    // Taken here, the location names this function in a failed check, not its caller.
    CheckRegistry(registry, std::source_location::current());
    return FindById(id);
}

RouteRecord* FindByKey(const RouteRegistryRecord* registry, uint32_t keyPart, uint64_t key) {
    CheckRegistry(registry, std::source_location::current());
    return FindByKey(keyPart, key);
}

RouteRecord* FindForObject(const RouteRegistryRecord* registry, const RouteCarrier* object, int32_t) {
    CheckRegistry(registry, std::source_location::current());
    // Goes to the lookup by id alone, as the registry has been checked already.
    return object != nullptr ? FindById(object->routeId) : nullptr;
}

void Reset() {
    const std::lock_guard hold(g_mutex);
    Routes().clear();
}

}  // namespace RouteRegistry
