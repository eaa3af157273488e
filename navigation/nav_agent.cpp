/*
 * Copies agent records and answers whether an agent can reach a point, using walkable boxes held
 * in one file-wide array. AddWalkableArea fills the array and passes the same box to NavMesh, and
 * both queries scan it in insertion order up to the count. They test the agent's stored position,
 * so a move shows in them only once StepAgent or a resync has stored it.
 */
#include "navigation/nav_agent.h"

#include "engine/navigation/nav_mesh.h"
#include "options/frame_state.h"

NavAgentRecord::NavAgentRecord(const NavAgentRecord& other) {
    *this = other;
}

NavAgentRecord& NavAgentRecord::operator=(const NavAgentRecord& other) {
    if (this == &other) return *this;
    index = other.index;
    mode = other.mode;
    extra = other.extra;
    // The member copy above also took the source's storage pointer, which would leave this trail
    // using the other record's slots, and dangling once that record is gone.
    extra.storage = extra.inlineStorage;
    extra.trailCapacity = PositionTrail::kInlineCapacity;
    position = other.position;
    referenceTime = other.referenceTime;
    steps = other.steps;
    stepRequested = other.stepRequested;
    companion = other.companion;
    pathTime = other.pathTime;
    for (int32_t i = 0; i < 3; ++i) extents[i] = other.extents[i];
    filterWord = other.filterWord;
    path = other.path;
    state = other.state;
    resyncs = other.resyncs;
    return *this;
}

namespace {
struct Area {
    Vec4 min;
    Vec4 max;
};
Area g_areas[NavigationService::kMaxAreas];
int32_t g_areaCount = 0;

bool Contains(const Area& area, const Vec4& p) {
    return p.x >= area.min.x && p.x <= area.max.x && p.y >= area.min.y && p.y <= area.max.y &&
           p.z >= area.min.z && p.z <= area.max.z;
}
}  // namespace

namespace NavigationService {

int32_t AddWalkableArea(const Vec4& min, const Vec4& max) {
    if (g_areaCount == kMaxAreas) return -1;
    g_areas[g_areaCount] = {min, max};
    // The navigation surface lies over the same boxes.
    NavMesh::AddArea(min, max);
    return g_areaCount++;
}

bool TestPoint(const NavAgentRecord* agent, const Vec4& point, int32_t /*flag*/) {
    if (agent == nullptr) return false;
    // One box must hold both points: with boxes spanning x 0 to 10 and 10 to 20, an agent at 5
    // does not reach 15, but one at 10 does, since the bounds are inclusive.
    for (int32_t i = 0; i < g_areaCount; ++i)
        if (Contains(g_areas[i], agent->position) && Contains(g_areas[i], point)) return true;
    return false;
}

bool QueryPoint(const NavAgentRecord* agent, const Vec4& point, int32_t* out) {
    if (agent == nullptr) return false;
    for (int32_t i = 0; i < g_areaCount; ++i) {
        if (!Contains(g_areas[i], agent->position) || !Contains(g_areas[i], point)) continue;
        *out = i;
        return true;
    }
    return false;
}

void StepAgent(NavAgentRecord* agent, const Vec4& position, int64_t now) {
    agent->position = position;
    agent->referenceTime = now;
    const FrameState* frame = GetFrameState();
    agent->updateFrame = frame != nullptr ? static_cast<int64_t>(frame->frameCounter) : 0;
    ++agent->steps;
    agent->stepRequested = 0;
}

void Reset() {
    // The old boxes stay in the array, but no loop reads past the count.
    g_areaCount = 0;
    NavMesh::Reset();
}

}  // namespace NavigationService
