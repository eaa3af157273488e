#pragma once

// The engine's world queries that the game's lookups, dispatchers and world controller make:
// the message suppression switch, handle-copy release, the reference position, the query
// constants and what picking reads. Each keeps the state a caller could observe, so tests can
// set it.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// The engine's global switch that suppresses world-wide messages.
extern uint8_t WorldMessageSuppression;

// Releases the engine's hold through a copy of an entity handle. Our handles hold nothing,
// so only the number of releases is kept; the copy itself stays as it was, so a pool record
// released this way can still be found and freed when its entity leaves.
namespace Handle16 {
void Release(const EntityHandle* handle);
int32_t ReleasedCount();
}  // namespace Handle16

// The reference position held by service 11 (the listener's place in the world).
Vec4 GetReferencePosition();
void SetReferencePosition(const Vec4& position);

namespace WorldQuery {
// The team value that matches every team.
constexpr uint8_t kAnyTeam = 255;
// The distance limit of a proximity query given no maximum.
constexpr float kDefaultLimit = 100.0f;
}  // namespace WorldQuery

// What the world controller hands to and reads from the engine.
struct WorldControllerEngine {
    uint32_t eventsRecorded;     // world events handed to the engine's event record
    uint8_t notificationSwitch;  // set: a player notification event signals the object
    uint32_t notifications;      // times the notification object was signalled
    uint32_t callbackCount;      // entries of the callback list the manager's Init filled
    uint32_t pickingFlags;       // bit 1: picking is blocked
    uint8_t pickingSwitch;       // the developer picking switch
    float pickingRange;
    Vec4 cameraOrigin;
    Vec4 cameraDirection;    // unit length
    uint8_t additiveSelect;  // the engine's input test: keep the current selection
    uint32_t engineSteps;    // the two engine steps of the controller's update
};

WorldControllerEngine* GetWorldControllerEngine();
// Returns every stand-in above to its start state.
void ResetWorldQueries();
