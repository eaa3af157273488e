#pragma once

// A character's navigation agent and the global navigation service that answers for it.
// The walkable surface is a set of boxes; a box is a region, and an agent reaches what lies
// in the region that holds it.

#include <cstdint>

#include "engine/world/transform.h"

struct NavAgentRecord {
    Vec4 position{};
    int64_t referenceTime = 0;  // the time of the agent's last step
    uint32_t steps = 0;
    uint8_t stepRequested = 0;  // set: the agent asks its owner for a step
};

namespace NavigationService {

constexpr int32_t kMaxAreas = 32;

// A walkable box; returns its index, or -1 when the service holds kMaxAreas already.
int32_t AddWalkableArea(const Vec4& min, const Vec4& max);
// True when the point lies in a walkable box that also holds the agent's position.
bool TestPoint(const NavAgentRecord* agent, const Vec4& point, int32_t flag);
// Brings the agent to `position` at `now` and answers its step request.
void StepAgent(NavAgentRecord* agent, const Vec4& position, int64_t now);
void Reset();

}  // namespace NavigationService
