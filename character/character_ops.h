#pragma once

#include "character/character_fwd.h"

// The class's own operations that several folders call, as free functions, so that a caller
// that only calls them does not include the whole class. Each forwards to the operation it
// names; code with the class in front may call either.

class PointSequence;
struct NavAgentRecord;
struct PooledRecord;

// The interaction point the character holds (Character::GetInteractionRecord).
InteractionRecord* InteractionRecordOf(Character* character);
const InteractionRecord* InteractionRecordOf(const Character* character);
// Character::IsInteractionPointInRange: the held point is within `range`.
bool IsInteractionPointInRangeFor(const Character* character, float range);
// The character's registered navigation agent, or null (Character::GetNavigationAgent).
NavAgentRecord* NavigationAgentOf(Character* character);
// Character::SetNavAgentMode and ResetNavAgentMode (back to its default mode).
void SetNavAgentModeOf(Character* character, int32_t mode);
void ResetNavAgentModeOf(Character* character);
// The path the character moves along, or null.
const PointSequence* MovementPathOf(const Character* character);
// Whether the character is in its idle state.
bool IsCharacterIdle(const Character* character);
// Character::PassesTeamRule.
uint8_t PassesTeamRuleOf(const Character* character);
// The character's mode code.
int32_t ModeCodeOf(const Character* character);
// The index of the character's active behaviour module (Character::GetActiveModuleIndex).
int32_t ActiveModuleIndexOf(const Character* character);
// The character's active request: start one, read it (null without one), release it.
void StartRequestOf(Character* character, uint64_t value, int32_t kind);
PooledRecord* ActiveRequestOf(const Character* character);
void ReleaseActiveRequestOf(Character* character);
// The character equips its first item of kind 4; whether it did.
bool EquipFirstItemOfKind4Of(Character* character, int32_t flag);
// Character::SetBehaviourTarget: the behaviour's target point (its w a scatter radius).
void SetBehaviourTargetOf(Character* character, const Vec4& point, float followRate, float dwellTime);
// The entity the character falls back to tracking, resolved (Character::ResolveFallbackTrackedEntity).
WorldEntity* ResolveFallbackTrackedEntityOf(const Character* character);
// Character::ComputeLookAheadPoint.
bool ComputeLookAheadPointOf(const Character* character);
// Character::NavTryDistanceTo: *out := the navigation distance to `point`; whether there is one.
bool NavTryDistanceOf(const Character* character, const Vec4& point, float* out);
// out := where the character aims from, and the point its target gives; returns out.
Vec4* AimOriginOf(const Character* character, Vec4* out);
Vec4* TargetPointValueOf(const Character* character, Vec4* out);
struct CharacterWeaponRecord;
struct LocationRef;

// The direction the character aims in, in its own frame (Character::GetAimDirection).
Vec4 AimDirectionOf(const Character* character);
// The character's world flag byte.
uint8_t WorldFlagsOf(const Character* character);
// Where the character stands as its navigation locates it.
const LocationRef& NavigationLocationOf(const Character* character);
// The reach of the character's weapon, or null while it has none (Character::GetWeaponRecord).
const CharacterWeaponRecord* WeaponRecordOf(const Character* character);
struct NavigationQuery;

// The query the character's navigation projects its points with.
const NavigationQuery* NavigationQueryOf(const Character* character);
