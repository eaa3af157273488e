#include "engine/navigation/path_service.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/navigation/agent_registry.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/search_tree.h"
#include "engine/spatial/named_handlers.h"

namespace {

constexpr uint8_t kRequestClass = 2;
// A straight step may cost this much more than its length and still be taken.
constexpr float kStraightenSlack = 1.0e-4f;

struct ServiceState {
    std::mutex lock;
    const void* contexts[NavAgentRegistry::kCapacity] = {};
    PathService::Stats stats;
};

ServiceState& State() {
    static ServiceState* state = new ServiceState;
    return *state;
}

// One search's scratch, kept per worker so searches on several workers never share it.
struct Search {
    SearchTree tree;
    std::vector<uint32_t> meshOffsets;  // first global polygon number of each mesh
    std::vector<int32_t> nodeOf;        // global polygon -> tree node, valid under `stamp`
    std::vector<uint32_t> stampOf;
    std::vector<float> costOf;  // per tree node: the cost from the start
    std::vector<std::pair<float, uint16_t>> open;
    std::vector<std::pair<Vec4, uint64_t>> way;
    uint32_t stamp = 0;
};

Search& Scratch() {
    thread_local std::unique_ptr<Search> search = std::make_unique<Search>();
    return *search;
}

Vec4 CentreOf(const NavPolygon* polygon) {
    return {0.5f * (polygon->minX + polygon->maxX), polygon->mesh->height,
            0.5f * (polygon->minZ + polygon->maxZ), 1.0f};
}

uint32_t MeshNumber(const NavPolygon* polygon) {
    return static_cast<uint32_t>(polygon->ref & 0xffffffffu);
}

uint32_t PolygonIndex(const NavPolygon* polygon) {
    return static_cast<uint32_t>((polygon->ref & NavRef::kPolygonField) >> 32) - 1;
}

// Numbers every polygon of every mesh. A search has a start polygon, so a mesh at least.
void Prepare(Search* search) {
    search->meshOffsets.clear();
    uint32_t total = 0;
    for (uint32_t number = 1;; ++number) {
        const NavMesh* mesh = NavPolygon::GetMesh(number);
        if (mesh == nullptr) break;
        search->meshOffsets.push_back(total);
        total += static_cast<uint32_t>(mesh->polygons.size());
    }
    if (search->nodeOf.size() < total) {
        search->nodeOf.resize(total);
        search->stampOf.resize(total, 0);
    }
    ++search->stamp;
    search->tree.count = 0;
    search->costOf.clear();
    search->open.clear();
}

uint32_t GlobalIndex(const Search* search, const NavPolygon* polygon) {
    return search->meshOffsets[MeshNumber(polygon) - 1] + PolygonIndex(polygon);
}

int32_t NodeOf(const Search* search, const NavPolygon* polygon) {
    const uint32_t global = GlobalIndex(search, polygon);
    return search->stampOf[global] == search->stamp ? search->nodeOf[global] : -1;
}

// The frame of the region a step from `from` lies in (null for the world's).
const Transform* StepFrame(const Vec4& from) {
    const NavRegion* region = NavRegion::FromPoint(from);
    return region != nullptr && region->body != nullptr ? &region->body->frame : nullptr;
}

// The step's cost: the registered callback's, else its length.
float StepCost(NamedPathCostHandler handler, const void* context, const Transform* frame, const Vec4& from,
               const Vec4& to) {
    if (handler == nullptr) return std::sqrt(DistanceSquared3(from, to));
    return handler(context, frame, &from, &to);
}

const NavPolygon* PolygonOf(const SearchNode& node) {
    const NavMesh* mesh = NavPolygon::GetMesh(node.tileSlot);
    return &mesh->polygons[node.polygon];
}

struct Route {
    int32_t end;  // the tree node the way ends at
    bool reachedGoal;
};

// The cheapest way from the start polygon to the goal polygon, best first under the straight
// distance to the goal; -1 when the goal cannot be reached within the limit and the search
// does not keep a way short of it.
Route SearchWay(Search* search, const NavPolygon* start, const Vec4& startPoint, const NavPolygon* goal,
                const Vec4& goalPoint, const PathRequest* request, NamedPathCostHandler handler,
                const void* context) {
    const auto add = [&](const NavPolygon* polygon, const Vec4& at, uint16_t parent, float cost) {
        const uint16_t index =
            SearchTree::Add(&search->tree, {at.x, at.y, at.z, static_cast<uint16_t>(MeshNumber(polygon)), 0,
                                            static_cast<uint16_t>(PolygonIndex(polygon)), parent, 0});
        if (index == SearchTree::kNoParent) return index;
        const uint32_t global = GlobalIndex(search, polygon);
        search->nodeOf[global] = index;
        search->stampOf[global] = search->stamp;
        search->costOf.push_back(cost);
        search->open.push_back({cost + std::sqrt(DistanceSquared3(at, goalPoint)), index});
        std::push_heap(search->open.begin(), search->open.end(), std::greater<>());
        return index;
    };
    add(start, startPoint, SearchTree::kNoParent, 0.0f);
    const float limit = request->search.searchLength > 0.0f ? request->search.searchLength : FLT_MAX;
    int32_t nearest = 0;
    float nearestLeft = std::sqrt(DistanceSquared3(startPoint, goalPoint));
    while (!search->open.empty()) {
        std::pop_heap(search->open.begin(), search->open.end(), std::greater<>());
        const uint16_t at = search->open.back().second;
        search->open.pop_back();
        SearchNode& node = search->tree.nodes[at];
        if ((node.flags & 1) != 0) continue;  // expanded already, by a cheaper way
        node.flags |= 1;
        const NavPolygon* polygon = PolygonOf(node);
        const Vec4 here{node.x, node.y, node.z, 1.0f};
        if (polygon == goal) return {at, true};
        const float left = std::sqrt(DistanceSquared3(here, goalPoint));
        if (left < nearestLeft) {
            nearest = at;
            nearestLeft = left;
        }
        const float cost = search->costOf[at];
        if (cost > limit) continue;
        // Every step from here lies in the region of here: its frame is looked up once.
        const Transform* frame = handler != nullptr ? StepFrame(here) : nullptr;
        const NavMesh* mesh = polygon->mesh;
        const int32_t index = static_cast<int32_t>(PolygonIndex(polygon));
        const int32_t column = index % mesh->columns;
        const int32_t row = index / mesh->columns;
        const NavPolygon* next[9];
        int32_t nextCount = 0;
        for (int32_t dz = -1; dz <= 1; ++dz) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t c = column + dx;
                const int32_t r = row + dz;
                if ((dx == 0 && dz == 0) || c < 0 || r < 0 || c >= mesh->columns || r >= mesh->rows) continue;
                next[nextCount++] = &mesh->polygons[static_cast<size_t>(r) * mesh->columns + c];
            }
        }
        NavPolygon* linked = const_cast<NavPolygon*>(polygon);
        NavMesh* linkedMesh = nullptr;
        if (NavPolygon::IsLink(polygon) && NavPolygon::ResolveLink(&linked, &linkedMesh))
            next[nextCount++] = linked;
        for (int32_t i = 0; i < nextCount; ++i) {
            const NavPolygon* neighbour = next[i];
            const Vec4 to = neighbour == goal ? goalPoint : CentreOf(neighbour);
            const float through = cost + StepCost(handler, context, frame, here, to);
            const int32_t known = NodeOf(search, neighbour);
            if (known >= 0) {
                if ((search->tree.nodes[known].flags & 1) != 0 || through >= search->costOf[known]) continue;
                search->tree.nodes[known].parent = at;
                search->costOf[known] = through;
                search->open.push_back(
                    {through + std::sqrt(DistanceSquared3(to, goalPoint)), static_cast<uint16_t>(known)});
                std::push_heap(search->open.begin(), search->open.end(), std::greater<>());
                continue;
            }
            if (add(neighbour, to, at, through) == SearchTree::kNoParent) break;
        }
    }
    if (request->extend == 0) return {-1, false};
    return {nearest, false};
}

void ClearPath(PathObject* path) {
    path->count = 0;
    path->length = 0.0f;
    path->flags = static_cast<uint8_t>(path->flags & ~PathObject::kPathFlagMask);
}

// The tree's way from its root to the route's end, with a point per turn, into the path.
void FillPath(Search* search, const Route& route, const Vec4& goalPoint, NamedPathCostHandler handler,
              const void* context, PathObject* path) {
    std::vector<std::pair<Vec4, uint64_t>>& way = search->way;
    way.clear();
    for (int32_t at = route.end; at != SearchTree::kNoParent; at = search->tree.nodes[at].parent) {
        const SearchNode& node = search->tree.nodes[at];
        way.push_back({{node.x, node.y, node.z, 1.0f}, PolygonOf(node)->ref});
    }
    std::reverse(way.begin(), way.end());
    // A goal on the start's own node is a step of its own.
    if (route.reachedGoal && way.size() == 1) way.push_back({goalPoint, way.front().second});
    // From each kept point, straight on to the farthest later point of the same mesh (a box, so
    // the straight step stays on it) whose straight step costs no more than its length: a step
    // the cost callback prices higher (one passing an avoided volume) keeps the turns between.
    size_t kept = 1;
    for (size_t from = 0; from + 1 < way.size();) {
        const NavMesh* mesh = NavPolygon::GetMesh(way[from].second);
        size_t last = from + 1;
        while (last + 1 < way.size() && NavPolygon::GetMesh(way[last + 1].second) == mesh) ++last;
        const Transform* frame = handler != nullptr ? StepFrame(way[from].first) : nullptr;
        // The farthest first: on open ground the first look goes straight to the end.
        size_t to = from + 1;
        for (size_t next = last; next > from + 1; --next) {
            const float length = std::sqrt(DistanceSquared3(way[from].first, way[next].first));
            if (StepCost(handler, context, frame, way[from].first, way[next].first) >
                length + kStraightenSlack)
                continue;
            to = next;
            break;
        }
        way[kept++] = way[to];
        from = to;
    }
    bool cut = false;
    if (kept > static_cast<size_t>(PathObject::kPointCapacity)) {
        kept = PathObject::kPointCapacity;
        cut = true;
    }
    ClearPath(path);
    path->count = static_cast<int32_t>(kept);
    for (size_t i = 0; i < kept; ++i) {
        path->points[i] = way[i].first;
        path->entries[i] = {{way[i].second, 0}};
        if (i > 0) path->length += std::sqrt(DistanceSquared3(way[i - 1].first, way[i].first));
    }
    path->flags |= PathService::kProduced;
    path->time = GetEntityClock()->now;
    if (cut || !route.reachedGoal) path->flags |= PathService::kShortOfGoal;
}

const NavPolygon* NodeUnder(const NavLocation& location) {
    if (const NavPolygon* node = LocationRef::FindNode(&location, 0)) return node;
    return LocationRef::FindBaseNode(&location);
}

}  // namespace

uint8_t GetPathRequestClass() {
    return kRequestClass;
}

PathService* PathService::Get() {
    static PathService service;
    return &service;
}

int32_t PathService::FindPath(PathService* /*service*/, int32_t agentId, const PathRequest* request,
                              const NavLocation& goal, PathObject* path) {
    const int32_t index = static_cast<int16_t>(agentId & 0xffff);
    ServiceState& state = State();
    const void* context = nullptr;
    {
        const std::lock_guard hold(state.lock);
        ++state.stats.searches;
        state.stats.lastAgentId = agentId;
        state.stats.lastRequest = *request;
        if (index >= 0 && index < NavAgentRegistry::kCapacity) context = state.contexts[index];
    }
    ClearPath(path);
    const WorldEntity* owner = index >= 0 ? NavAgentRegistry::OwnerOf(index).Resolve() : nullptr;
    if (owner == nullptr) return kNoPath;
    NavLocation from;
    owner->GetProbeLocation(&from);
    const NavPolygon* start = NodeUnder(from);
    const NavPolygon* end = NodeUnder(goal);
    Search& search = Scratch();
    if (start == nullptr || end == nullptr) return kNoPath;
    Prepare(&search);
    const NamedPathCostHandler handler = NamedCallbackRegistry::Find(kPathSearchCostKey);
    const Route route =
        SearchWay(&search, start, from.position, end, goal.position, request, handler, context);
    if (route.end < 0) return kNoPath;
    FillPath(&search, route, goal.position, handler, context, path);
    const std::lock_guard hold(state.lock);
    ++state.stats.found;
    return 0;
}

void PathService::SetCostContext(PathService* /*service*/, int32_t agentId, const void* context) {
    const int32_t index = static_cast<int16_t>(agentId & 0xffff);
    if (index < 0 || index >= NavAgentRegistry::kCapacity) return;
    ServiceState& state = State();
    const std::lock_guard hold(state.lock);
    state.contexts[index] = context;
}

PathService::Stats PathService::GetStats(const PathService* /*service*/) {
    ServiceState& state = State();
    const std::lock_guard hold(state.lock);
    return state.stats;
}

void PathService::Reset(PathService* /*service*/) {
    ServiceState& state = State();
    const std::lock_guard hold(state.lock);
    for (const void*& context : state.contexts) context = nullptr;
    state.stats = Stats{};
}
