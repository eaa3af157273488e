/*
 * Builds route records in memory and puts them in the global registries, where a graph build can
 * find them. Add gives a carrier, AddNetwork turns carriers into a registered definition, and the
 * destructor takes both records and networks out again. The registries are given pointers into
 * this object, so it has to live as long as the test looks anything up.
 */
#pragma once

// Routes registered for one test, removed with the fixture: polylines with their data and
// carriers, and networks of them registered under their keys.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <vector>

#include "engine/navigation/route_network.h"
#include "engine/world/world.h"

class TestRoutes {
public:
    // Runs before the members are destroyed, so the registries drop their entries while the
    // records still exist.
    ~TestRoutes() {
        for (RouteRecord& record : records_) RouteRegistry::Remove(&record);
        for (uint64_t key : networks_) NameRegistry::Unregister(key);
    }

    // A registered route with data; its carrier names it in networks.
    const RouteCarrier* Add(std::initializer_list<Vec4> points, bool available = true) {
        RouteRecord& record = records_.emplace_back();
        RouteData& data = data_.emplace_back();
        // The keys follow the id: the first route has id 1, key 0x1001 and route key 0xabc001.
        record.id = nextId_++;
        record.key = 0x1000 + record.id;
        record.keyPart = 7;
        for (const Vec4& p : points) record.points[record.pointCount++] = p;
        data.routeKey = 0xabc000 + record.id;
        std::snprintf(data.name, sizeof(data.name), "route %u", record.id);
        // Without data the record is still registered, but a graph keeps its routes as unusable
        // ones.
        record.data = available ? &data : nullptr;
        RouteRegistry::Add(&record);
        return &carriers_.emplace_back(RouteCarrier{record.id});
    }

    RouteRecord* Record(const RouteCarrier* carrier) { return RouteRegistry::FindById(carrier->routeId); }

    struct Entry {
        const RouteCarrier* carrier;
        uint8_t noGoal = 0;
        uint8_t exit = 0;
    };

    // Registers the network under `key`.
    const RouteNetworkDefinition* AddNetwork(uint64_t key, std::initializer_list<Entry> entries) {
        // The list is filled before Register takes its data pointer; growing it later could move
        // the entries.
        std::vector<RouteNetworkEntry>& list = entryLists_.emplace_back();
        for (const Entry& e : entries) list.push_back({e.carrier, e.noGoal, e.exit});
        return Register(key, list);
    }

    const RouteNetworkDefinition* AddNetwork(uint64_t key, const std::vector<const RouteCarrier*>& carriers) {
        std::vector<RouteNetworkEntry>& list = entryLists_.emplace_back();
        for (const RouteCarrier* c : carriers) list.push_back({c, 0, 0});
        return Register(key, list);
    }

private:
    const RouteNetworkDefinition* Register(uint64_t key, const std::vector<RouteNetworkEntry>& list) {
        RouteNetworkDefinition& definition = definitions_.emplace_back();
        definition.count = static_cast<int32_t>(list.size());
        definition.entries = list.data();
        NameRegistry::Register(key, &definition);
        networks_.push_back(key);
        return &definition;
    }

    // Deques keep every element where it is while more are added.
    std::deque<RouteRecord> records_;
    std::deque<RouteData> data_;
    std::deque<RouteCarrier> carriers_;
    std::deque<std::vector<RouteNetworkEntry>> entryLists_;
    std::deque<RouteNetworkDefinition> definitions_;
    std::vector<uint64_t> networks_;
    // Counts per fixture, so two fixtures alive at once would register the same ids.
    uint32_t nextId_ = 1;
};

inline Vec4 P(float x, float y, float z) {
    return {x, y, z, 1.0f};
}
