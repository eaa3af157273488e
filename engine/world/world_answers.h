#pragma once

// What the engine answers the world's bulk actions, team queries and snapshot: the reporting
// call of the engine mode, the two entity reactions, the player test, the world query at a
// point for a team and the game mode. Each keeps what a caller could observe, so tests can
// read and set it.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// What an entity reaction is given.
struct EntityReactionRecord {
    uint64_t key;
    float strength;

    // The engine's default reaction record.
    static const EntityReactionRecord* Default();
};

namespace EntityReactions {
// The reporting call: the entity's script id and its owner value.
void Report(uint64_t scriptId, uint64_t ownerValue);
uint32_t ReportCount();
// The first reaction (a mode, a record, a value) and the second (a value, a record or none,
// a mode).
void First(WorldEntity* entity, int32_t mode, const EntityReactionRecord* record, float value);
void Second(WorldEntity* entity, float value, const EntityReactionRecord* record, int32_t mode);
// How many of each the entity had.
uint32_t FirstCount(const WorldEntity* entity);
uint32_t SecondCount(const WorldEntity* entity);
void Reset();
}  // namespace EntityReactions

namespace PlayerTests {
// Whether the entity leaves the player's character be; true unless a test blocked the entity.
bool IsClear(const WorldEntity* entity, const WorldEntity* player);
void SetBlocked(const WorldEntity* entity, bool blocked);
void Reset();
}  // namespace PlayerTests

namespace WorldQuery {
// The engine's world query at a point for a team: whether the point is open to that team
// (true unless a test closed the team); the last point asked about is kept.
bool TestPoint(const Vec4& point, uint8_t team);
void SetPointClosed(uint8_t team, bool closed);
Vec4 LastPoint();
void ResetPointQuery();
// The engine's game mode (0 until set).
int32_t GameMode();
void SetGameMode(int32_t mode);
// The engine's presentation state: 0 while off.
int32_t PresentationState();
void SetPresentationState(int32_t state);
}  // namespace WorldQuery
