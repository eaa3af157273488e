#pragma once

#include <cstdint>

#include "engine/core/game_time.h"

// What the world's passes read of a character beyond its class's own operations.

class Character;
struct CombatRecord;
struct InteractionCandidateList;
struct NavReferenceRecord;
struct NavigationTarget;
struct SpawnParameterSet;
struct Vec4;
class WorldEntity;

// The character takes part in this frame's world steps: bit 5 of its first flag byte, while
// it is active.
bool IsActiveThisFrame(const Character* character);
// True when either of the two block-reporting components of the table reports a block.
bool HasBlockingComponent(const Character* character);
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
// The character's navigation route flags (bit 2: its route is locked).
uint8_t NavFlagsOf(const Character* character);
// The target the character's navigation is sent toward.
NavigationTarget* NavigationTargetOf(Character* character);
// Character::UpdateTargetNavFlag: the navigation flag follows the target just set.
void UpdateTargetNavFlagOf(Character* character);
// Character::RefreshNavigationFlags: the reachability flags follow the navigation reference.
void RefreshNavigationFlagsOf(Character* character);
// The reference record the world's setters change (Character::GetNavigationQueryConst), or null.
NavReferenceRecord* ReferenceRecordOf(const Character* character);
// Character::CollectInteractionCandidates: the interaction refresh's first step for a kind.
bool CollectInteractionCandidatesOf(Character* character, int32_t kind, uint64_t* candidates,
                                    const GameTime* deadline);
// Character::StoreInteractionList: the refresh's completion for a kind.
void StoreInteractionListOf(Character* character, const InteractionCandidateList& list, int32_t kind);
// Character::IsPointInAssignedAreas: false when one of the character's assigned areas does not
// hold the point.
bool IsPointInAssignedAreasOf(const Character* character, const Vec4& point);
// Character::GetTrackedEntityAlt, or null.
WorldEntity* TrackedEntityAltOf(const Character* character);
// The record the character's task controller names (Character::GetDataRecord), or null.
void* DataRecordOf(const Character* character);
