#pragma once

// What props ask of an entity's end and its body beyond removal: the placement record whose
// gone bit tells the session's records the entity left, the expiry and finish calls, the
// physics mode, the report of a part's state, the definition hand-over and the value a watcher
// compares with its threshold.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/messages.h"
#include "engine/world/placement_table.h"

namespace Entity {

// Bit of PlacementRecord::flags: the entity the record placed has gone.
constexpr uint8_t kPlacementGoneBit = 0x04;

// The placement record the session keeps for the entity (not owned), or null; null detaches.
PlacementRecord* GetPlacementRecord(const WorldEntity* entity);
void SetPlacementRecord(const WorldEntity* entity, PlacementRecord* record);
// Sets the gone bit of the entity's placement record when it has one.
void MarkPlacementGone(const WorldEntity* entity);

// The entity's time is up: it leaves the world at the next removal flush. Null does nothing.
void Expire(WorldEntity* entity);
// A handler's last word on an entity that is done: it leaves the world, and the answer says the
// message was handled.
TypedValue Finish(WorldEntity* entity);
// How many expiries were asked since the last reset.
int32_t GetExpiryCount();
void ResetExpiryCount();

// The physics mode the entity's body runs in (0 until set) and the argument of the last call.
void SetPhysicsMode(const WorldEntity* entity, int32_t mode, int32_t zero, float argument = 0.0f);
int32_t GetPhysicsMode(const WorldEntity* entity);

// A part of the entity changed state; the record is the class's. How often it was told.
void ReportPartState(const WorldEntity* entity, const void* record);
uint32_t GetPartStateReports(const WorldEntity* entity);

// Hands the entity its definition record.
void SetDefinition(WorldEntity* entity, const EntityDefinition* definition);

// The value a watcher compares with its threshold: the share of its points the entity lost
// (0 unhurt, 1 without points); 0 for null.
float GetWatchedValue(const WorldEntity* entity, int32_t zero, int32_t zero2);

// Forgets everything these calls keep for the entity (it leaves).
void ReleaseLifetime(const WorldEntity* entity);

}  // namespace Entity

// A global engine switch: while set, a watcher reads its target's value directly
// (Entity::GetWatchedValue) instead of asking the target by message.
void SetDirectQueryFlag(bool on);
bool GetDirectQueryFlag();
