/*
 * Turns the level's route list into records and networks that the route and name registries point
 * at. Load first releases what an earlier load left, then checks each item, stores and registers
 * the good ones, and registers the networks once the whole list is read. The stored objects belong
 * to one shared state that lives as long as the process, and each public function holds its mutex
 * for its whole run. Since the registries keep pointers into that state, entries are taken out of
 * them before the storage is cleared.
 */
#include "engine/navigation/level_routes.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/navigation/route_network.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"

namespace {

// What a network may hold: the graphs built from it keep two routes per entry, at most 62.
constexpr size_t kMaxNetworkEntries = 31;

// The definition points into the entries vector, so it is filled in only when no more entries will
// be added: a push_back may move the vector's storage.
struct Network {
    uint64_t key;
    std::vector<RouteNetworkEntry> entries;
    RouteNetworkDefinition definition;
};

// Deques keep every element where it is while more are added: the registries hold pointers.
struct Loaded {
    std::mutex mutex;
    std::deque<RouteRecord> records;
    std::deque<RouteData> data;
    std::deque<RouteCarrier> carriers;
    std::deque<Network> networks;
};

Loaded& State() {
    // Allocated once and not deleted, so it can still be used while other static objects are
    // destroyed at exit.
    static Loaded* loaded = new Loaded;
    return *loaded;
}

uint64_t Key(const char* name) {
    return HashName64(name, std::strlen(name));
}

// A list of three numbers, as a point.
bool ReadPoint(const PropertyValue* item, Vec4* out) {
    if (item == nullptr || item->kind != PropertyKind::kList || item->tree->Count() != 3) return false;
    float v[3];
    for (size_t i = 0; i < 3; ++i) {
        const PropertyValue* number = item->tree->At(i);
        if (number->kind == PropertyKind::kInt) {
            v[i] = static_cast<float>(number->intValue);
        } else if (number->kind == PropertyKind::kFloat) {
            v[i] = static_cast<float>(number->floatValue);
        } else {
            return false;
        }
    }
    *out = Vec4{v[0], v[1], v[2], 1.0f};
    return true;
}

// The points of a route item into the record; false (with the reason) when they make no route.
bool ReadPoints(const PropertyTree* item, RouteRecord* record, const char** why) {
    const PropertyTree* points = item->GetTree(Key("points"));
    if (points == nullptr || !points->IsList() || points->Count() < 2 ||
        points->Count() > static_cast<size_t>(RouteRecord::kMaxPoints)) {
        *why = "its points are not a list of 2 to 32 points";
        return false;
    }
    for (size_t i = 0; i < points->Count(); ++i) {
        if (!ReadPoint(points->At(i), &record->points[i])) {
            *why = "a point is not a list of three numbers";
            return false;
        }
    }
    // Set last, so the count only covers points that were all read. On failure the record may hold
    // some points, but its count is untouched and the caller drops it.
    record->pointCount = static_cast<int32_t>(points->Count());
    return true;
}

// Finds the network by key or starts an empty one. The reference stays good while later networks
// are added, because a deque does not move its elements when it grows at the end.
Network* NetworkOf(Loaded& state, uint64_t key) {
    for (Network& network : state.networks)
        if (network.key == key) return &network;
    Network& network = state.networks.emplace_back();
    network.key = key;
    return &network;
}

void ReleaseLocked(Loaded& state) {
    // The registries must let go of the records and definitions before the containers below are
    // emptied, or they would keep pointers to destroyed objects. The caller holds the mutex.
    for (RouteRecord& record : state.records) RouteRegistry::Remove(&record);
    for (const Network& network : state.networks) NameRegistry::Unregister(network.key);
    state.records.clear();
    state.data.clear();
    state.carriers.clear();
    state.networks.clear();
}

}  // namespace

namespace LevelRoutes {

int32_t Load(const PropertyTree& root) {
    Loaded& state = State();
    const std::lock_guard hold(state.mutex);
    // Done before the list is looked at, so loading data without a "routes" list still removes the
    // previous level's routes.
    ReleaseLocked(state);
    const PropertyValue* list = root.Find(Key("routes"));
    if (list == nullptr) return 0;
    if (list->kind != PropertyKind::kList) {
        LogToChannel(1, "level routes: \"routes\" is not a list; the level has no routes");
        return 0;
    }
    for (size_t i = 0; i < list->tree->Count(); ++i) {
        const PropertyValue* value = list->tree->At(i);
        const PropertyTree* item = value->kind == PropertyKind::kTree ? value->tree : nullptr;
        const char* why = "it is no object";
        RouteRecord record{};
        const char* name = item != nullptr ? item->GetText(Key("name"), "") : "";
        const uint64_t networkKey = item != nullptr ? WorldBuild::ReadKeyText(item, "network") : 0;
        if (item != nullptr && name[0] == '\0') why = "it has no name";
        if (item != nullptr && name[0] != '\0' && networkKey == 0) why = "it names no network";
        // The tests run left to right, so ReadPoints sees only an item with a name and a network,
        // and it overwrites the reason only when the points are at fault.
        if (item == nullptr || name[0] == '\0' || networkKey == 0 || !ReadPoints(item, &record, &why)) {
            LogToChannel(1, "level routes: route %zu is left out: %s", i, why);
            continue;
        }
        // Asked for only after the item has passed its checks, so a rejected route does not leave
        // an empty network behind.
        Network* network = NetworkOf(state, networkKey);
        if (network->entries.size() >= kMaxNetworkEntries) {
            LogToChannel(1, "level routes: route %zu is left out: its network holds %zu routes", i,
                         kMaxNetworkEntries);
            continue;
        }
        RouteData& data = state.data.emplace_back();
        std::snprintf(data.name, sizeof(data.name), "%s", name);
        // The key is hashed from the full name, while the stored name is cut to fit its buffer.
        data.routeKey = Key(name);
        // Numbered by the routes stored so far, not by place in the list: if the second of three
        // items is left out, the first and third get 0x10000 and 0x10001.
        record.id = kFirstRouteId + static_cast<uint32_t>(state.records.size());
        record.key = data.routeKey;
        record.data = &data;
        RouteRecord& stored = state.records.emplace_back(record);
        RouteRegistry::Add(&stored);
        // The network entry keeps the carrier's address, which is why carriers live in a deque of
        // their own.
        const RouteCarrier& carrier = state.carriers.emplace_back(RouteCarrier{stored.id});
        network->entries.push_back({&carrier, static_cast<uint8_t>(item->GetBool(Key("noGoal"), false)),
                                    static_cast<uint8_t>(item->GetBool(Key("exit"), false))});
    }
    for (Network& network : state.networks) {
        network.definition.count = static_cast<int32_t>(network.entries.size());
        network.definition.entries = network.entries.data();
        NameRegistry::Register(network.key, &network.definition);
    }
    return static_cast<int32_t>(state.records.size());
}

void Release() {
    Loaded& state = State();
    const std::lock_guard hold(state.mutex);
    ReleaseLocked(state);
}

int32_t RouteCount() {
    Loaded& state = State();
    const std::lock_guard hold(state.mutex);
    return static_cast<int32_t>(state.records.size());
}

int32_t NetworkCount() {
    Loaded& state = State();
    const std::lock_guard hold(state.mutex);
    return static_cast<int32_t>(state.networks.size());
}

}  // namespace LevelRoutes
