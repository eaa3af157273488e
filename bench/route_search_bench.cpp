/*
 * Times two path searches of the route graph on one ring-shaped network, then a plain heap-based
 * Dijkstra over the same junctions. The ring is built on first use and shared by the benchmarks,
 * each of which fetches it before its timed loop. Route records are filed in the global registry
 * before the graph is built from the definition, and are taken out again when the ring is
 * destroyed.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "engine/world/world.h"
#include "navigation/routes/route_graph.h"

namespace {

constexpr int32_t kEntries = RouteGraph::kMaxDefinitionEntries;  // 62 routes
constexpr uint64_t kNetwork = 0x6e7;
constexpr uint64_t kAgent = 5;

// 31 routes round a ring of radius 50, each joined to the next: from the middle of route 0
// the target beside route 29 lies behind, so the point searches go most of the way round.
struct Ring {
    Ring() {
        for (int32_t k = 0; k < kEntries; ++k) {
            const Vec4 a = Vertex(k);
            const Vec4 b = Vertex(k + 1);
            // Each route is pulled in by 2.5% of its side at both ends. A side is about 10.1 long,
            // so a route is about 9.6 long and neighbours do not quite touch at the corner.
            const Vec4 d = (b - a) * 0.025f;
            RouteRecord& record = records.emplace_back();
            RouteData& route = data.emplace_back();
            // Ids start at 1, so no route has id 0.
            record.id = static_cast<uint32_t>(k + 1);
            record.key = 0x900 + k;
            record.points[0] = a + d;
            record.points[1] = b - d;
            record.pointCount = 2;
            route.routeKey = record.key;
            record.data = &route;
            RouteRegistry::Add(&record);
            carriers.push_back(RouteCarrier{record.id});
        }
        // Entries hold the addresses of carriers, so this runs once all the carriers exist.
        for (const RouteCarrier& c : carriers) entries.push_back({&c, 0, 0});
        definition = {kEntries, entries.data()};
        graph->Build(kNetwork, &definition);
        // The search starts halfway along route 0, and the target lies half a unit in z off the
        // middle of route 29.
        position = (records[0].points[0] + records[0].points[1]) * 0.5f;
        target = (records[29].points[0] + records[29].points[1]) * 0.5f + Vec4{0, 0, 0.5f, 0};
    }
    ~Ring() {
        // The registry was given the addresses of these records, so they are removed before the
        // deque frees them.
        for (RouteRecord& r : records) RouteRegistry::Remove(&r);
    }

    static Vec4 Vertex(int32_t k) {
        // The last route ends at Vertex(31), a full turn that lands back on Vertex(0) up to
        // rounding, which closes the ring.
        const float angle = 6.2831853f * static_cast<float>(k) / static_cast<float>(kEntries);
        return {50.0f * std::cos(angle), 0.0f, 50.0f * std::sin(angle), 1.0f};
    }

    // Deques, because adding at the end leaves earlier elements where they are; record.data, the
    // registry and the entries all keep pointers into them.
    std::deque<RouteRecord> records;
    std::deque<RouteData> data;
    std::deque<RouteCarrier> carriers;
    std::vector<RouteNetworkEntry> entries;
    RouteNetworkDefinition definition{};
    std::unique_ptr<RouteGraph> graph = std::make_unique<RouteGraph>();
    Vec4 position;
    Vec4 target;
};

Ring& GetRing() {
    static Ring ring;
    return ring;
}

void BM_FindBestPath(benchmark::State& state) {
    Ring& ring = GetRing();
    RoutePath path;
    for (auto _ : state) {
        const bool found =
            ring.graph->FindBestPath(ring.position, ring.target, kAgent, &path, RouteHandle::Null());
        benchmark::DoNotOptimize(found);
    }
    state.counters["steps"] = static_cast<double>(path.count);
}
BENCHMARK(BM_FindBestPath);

void BM_FindPathToPoint(benchmark::State& state) {
    Ring& ring = GetRing();
    RoutePath path;
    // Worked out once before the loop, so unlike the search above this one is timed without
    // locating the start on a route.
    const float start = ring.graph->routes[0].FractionOf(ring.position);
    for (auto _ : state) {
        const bool found =
            ring.graph->FindPathToPoint(ring.graph->routes[0], start, ring.target, kAgent, &path, 0);
        benchmark::DoNotOptimize(found);
    }
    state.counters["steps"] = static_cast<double>(path.count);
}
BENCHMARK(BM_FindPathToPoint);

// The peer: a binary-heap Dijkstra over the same junctions, with the lengths precomputed.
void BM_PriorityQueueDijkstra(benchmark::State& state) {
    Ring& ring = GetRing();
    const RouteGraph& graph = *ring.graph;
    struct Edge {
        int32_t to;
        float cost;
    };
    std::vector<std::vector<Edge>> edges(graph.routeCount);
    for (int32_t j = 0; j < graph.junctionCount; ++j) {
        const RouteJunction& junction = graph.junctions[j];
        // The edge cost is the length from the route's start to where the junction leaves it: the
        // fraction along the route times its length.
        const float along = graph.HandleFraction(junction.fromRoute, junction.fromFraction);
        edges[junction.fromRoute].push_back(
            {junction.toRoute, along * graph.routes[junction.fromRoute].GetLength()});
    }
    // Each entry gives two routes, with the forward one at the even index, so 29 * 2 = 58.
    const int32_t goal = 58;  // route 29 forward
    std::vector<float> best(graph.routeCount);
    for (auto _ : state) {
        std::fill(best.begin(), best.end(), INFINITY);
        using Item = std::pair<float, int32_t>;
        // std::greater turns the queue into a min-heap ordered by cost, then by route index.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        best[0] = 0.0f;
        open.push({0.0f, 0});
        while (!open.empty()) {
            const auto [cost, v] = open.top();
            open.pop();
            // Costs are never negative, so the first time the goal is popped its cost is final.
            if (v == goal) break;
            // The heap cannot lower an entry in place, so a better cost is pushed as a second
            // entry and the outdated one is dropped here.
            if (cost > best[v]) continue;
            for (const Edge& e : edges[v]) {
                // Every junction adds a flat 1 to the length: from cost 10, an edge of 9.6 gives
                // 20.6.
                const float next = cost + e.cost + 1.0f;
                if (next >= best[e.to]) continue;
                best[e.to] = next;
                open.push({next, e.to});
            }
        }
        benchmark::DoNotOptimize(best[goal]);
    }
}
BENCHMARK(BM_PriorityQueueDijkstra);

}  // namespace

BENCHMARK_MAIN();
