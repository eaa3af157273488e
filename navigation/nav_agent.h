#pragma once

// A character's navigation agent and the global navigation service that answers for it.
// The walkable surface is a set of boxes; a box is a region, and an agent reaches what lies
// in the region that holds it.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

// The last positions the character stood at, a ring over its own inline storage.
class NavPath;

struct PositionTrail {
    static constexpr int32_t kInlineCapacity = 4;

    int32_t trailStart = 0;
    int32_t trailWrite = 0;  // the next slot written
    int32_t trailCount = 0;
    Vec4* storage = inlineStorage;
    int32_t trailCapacity = kInlineCapacity;
    Vec4 inlineStorage[kInlineCapacity] = {};
};

struct NavAgentRecord {
    static constexpr int32_t kUnbound = -1;
    static constexpr int32_t kDefaultMode = 13;

    NavAgentRecord() = default;
    // The inline storage moves with the record; a copy points at its own.
    NavAgentRecord(const NavAgentRecord& other);
    NavAgentRecord& operator=(const NavAgentRecord& other);

    int32_t index = kUnbound;  // the navigation service's agent index; unbound until spawn
    int32_t mode = kDefaultMode;
    PositionTrail extra;
    Vec4 position{};
    int64_t referenceTime = 0;  // the time of the agent's last step
    uint32_t steps = 0;
    uint8_t stepRequested = 0;  // set: the agent asks its owner for a step
    // The character the agent travels beside; empty until a module names one.
    EntityHandle companion;
    // When the path the agent's owner follows was planned; never before the first.
    GameTime pathTime = kNeverTime;
    // The agent's size along its three axes, and the filter word its path queries pass.
    float extents[3] = {};
    int32_t filterWord = 0;
    // The filter queries take while the agent was not updated this frame, unless its no-filter
    // flag is set; and the frame of its last update (the clock service's frame counter).
    int32_t fallbackFilterWord = 0;
    uint8_t noFilter = 0;
    int64_t updateFrame = -1;
    // The path the owner follows while one is planned (not owned); null without one.
    const NavPath* path = nullptr;
    // Bit 3: the owner's position comes from an action node, so the agent does not steer it.
    uint8_t state = 0;
    uint32_t resyncs = 0;
};

namespace NavAgent {
constexpr uint8_t kNodeDrivenBit = 1u << 3;
inline void SetPathTime(NavAgentRecord* agent, GameTime time) {
    agent->pathTime = time;
}
// The agent takes the owner's position as its own after the owner was moved without it.
inline void ResyncPosition(NavAgentRecord* agent, const Vec4& position) {
    agent->position = position;
    ++agent->resyncs;
}
}  // namespace NavAgent

namespace NavigationService {

constexpr int32_t kMaxAreas = 32;

// A walkable box; returns its index, or -1 when the service holds kMaxAreas already.
int32_t AddWalkableArea(const Vec4& min, const Vec4& max);
// True when the point lies in a walkable box that also holds the agent's position.
bool TestPoint(const NavAgentRecord* agent, const Vec4& point, int32_t flag);
// The same test, answering the index of the first such box; false without one.
bool QueryPoint(const NavAgentRecord* agent, const Vec4& point, int32_t* out);
// Brings the agent to `position` at `now` and answers its step request.
void StepAgent(NavAgentRecord* agent, const Vec4& position, int64_t now);
void Reset();

}  // namespace NavigationService
