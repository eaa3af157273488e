#pragma once

#include <cstdint>

// What the world's passes read of a character beyond its class's own operations.

class Character;
class PointSequence;
class WorldEntity;
struct CombatRecord;
struct SpawnParameterSet;

// The character takes part in this frame's world steps: bit 5 of its first flag byte, while
// it is active.
bool IsActiveThisFrame(const Character* character);
// True when either of the two block-reporting components of the table reports a block.
bool HasBlockingComponent(const Character* character);
// The path the character moves along, or null.
const PointSequence* MovementPathOf(const Character* character);
// Whether the world draws the character's trace (its trace flag; the developer switch aside).
bool IsTraceFlagged(const Character* character);
// The description a successor of the character is spawned from: its type definition, tick
// profile, movement-mode name, reduced mode, behaviour root and animation component.
void DescribeRespawn(const Character* character, SpawnParameterSet* out);
// The character may be engaged now: its engagement is not blocked and its hold-off has passed.
bool PassesEngagementTest(const Character* character);
// The combat record the character's combat inputs point at, or null.
const CombatRecord* CombatRecordOf(const Character* character);
// The character's distance to whom it tracks, as the tracker last measured it.
float TrackedDistanceOf(const Character* character);
// The entity the character tracks (Character::GetTrackedEntity), or null.
WorldEntity* TrackedEntityOf(const Character* character);
// Whether the character's view can be asked this frame (Character::IsViewReady).
bool IsCharacterViewReady(const Character* character);
// Character::ResetConcealment, run instead of the update while the player's view cannot be asked.
void ResetConcealmentOf(Character* character);
// Character::UpdateConcealment: the character's concealment against the viewer's view.
void UpdateConcealmentOf(Character* character, Character* viewer);
// Whether the character's own held item, or the distinguished character's, is held by it and
// engaged (Character::IsOwnedHeldItemEngaged).
bool IsHeldItemEngaged(const Character* character);
// Whether the character is written to the world's state stream (Character::IsStreamed).
bool IsCharacterStreamed(const Character* character);
// The record of the character's owner, or null.
void* OwnerRecordOf(const Character* character);
// Character::TakeBulkHit: the character takes a hit of `amount` from a bulk action.
void TakeBulkHitOf(Character* character, float amount, int32_t mode, int32_t notify);
// Character::ResetModuleMask: clears the character's module mask.
void ResetModuleMaskOf(Character* character);
// Character::OnDebugAction: the character's answer to the debug action.
void OnDebugActionOf(Character* character);
