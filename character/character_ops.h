#pragma once

#include "character/character_fwd.h"

// The class's own operations that several folders call, as free functions, so that a caller
// that only calls them does not include the whole class. Each forwards to the operation it
// names; code with the class in front may call either.

class ActionRequestHolder;
struct CharacterAttachedRecord;
struct CharacterBody;
struct CharacterTypeRecord;
struct CharacterTypeRef;
struct CharacterWeaponRecord;
struct ControllerRequest;
struct EntityHandle;
struct HandleRecord;
class Inventory;
class InventoryItem;
struct LocationRef;
struct NavAgentRecord;
struct NavAgentSettings;
struct NavigationQuery;
class OverrideSource;
struct ParameterSet;
class PathObject;
class PointSequence;
struct PooledRecord;
struct TargetSlots;
struct TuningRecord;

// Motion and navigation.

// out := the character's velocity (Character::GetVelocity); returns out.
Vec4* VelocityOf(const Character* character, Vec4* out);
// The handle of the character carrying this one (empty while it walks).
const EntityHandle* CarrierHandleOf(const Character* character);
// Whether the character is mounted.
bool IsCharacterMounted(const Character* character);
// The character's body record (the entity it is linked to and its speeds).
CharacterBody* BodyOf(Character* character);
const CharacterBody* BodyOf(const Character* character);
// How the character pursues (bit 2: it keeps no path).
uint8_t MoveFlagsOf(const Character* character);
// The path the character moves along, or null.
const PointSequence* MovementPathOf(const Character* character);
// The path object the character moves along.
PathObject* PathOf(Character* character);
const PathObject* PathOf(const Character* character);
// Whether the character's body would be blocked at the point (Character::IsPointBlocked).
bool IsCharacterPointBlocked(const Character* character, const Vec4& point, float radius);
// The character's navigation agent record.
NavAgentRecord* NavAgentOf(Character* character);
const NavAgentRecord* NavAgentOf(const Character* character);
// The character's registered navigation agent, or null (Character::GetNavigationAgent).
NavAgentRecord* NavigationAgentOf(Character* character);
// The navigation settings of the character's agent.
const NavAgentSettings* NavAgentSettingsOf(const Character* character);
// Character::IsNavAgentRegistered.
bool IsNavAgentRegisteredFor(const Character* character);
// Character::SetNavAgentMode and ResetNavAgentMode (back to its default mode).
void SetNavAgentModeOf(Character* character, int32_t mode);
void ResetNavAgentModeOf(Character* character);
// The mode of the character's agent in the world's navigation.
int32_t& NavAgentModeOf(Character* character);
int32_t NavAgentModeOf(const Character* character);
// The character's navigation flags (bit 2: its reference is locked; bit 7: the navigation flag).
uint8_t& NavigationFlagsOf(Character* character);
uint8_t NavigationFlagsOf(const Character* character);
// The query the character's navigation projects its points with.
const NavigationQuery* NavigationQueryOf(const Character* character);
// Whether the character's navigation projects its points (Character::HasNavigationProjection).
bool HasNavigationProjectionOf(const Character* character);
// Where the character stands as its navigation locates it.
const LocationRef& NavigationLocationOf(const Character* character);
// The location of `point` as the character's navigation resolves it.
LocationRef ResolveLocationOf(const Character* character, const Vec4& point);
// Character::NavTestPoint: whether the character's agent can reach the point; false while unbound.
bool NavTestPointOf(const Character* character, const Vec4& point, int32_t flag);
// Character::NavTryDistanceTo: *out := the navigation distance to `point`; whether there is one.
bool NavTryDistanceOf(const Character* character, const Vec4& point, float* out);
// The navigation distance from the character to the location or the point (negative when there
// is no path; Character::NavDistanceTo).
float NavDistanceOf(const Character* character, const LocationRef& location);
float NavDistanceOf(const Character* character, const Vec4& point);

// Looking, aiming and points.

// out := the direction the character looks in, and the transform it probes from; returns out.
Vec4* ViewDirectionOf(const Character* character, Vec4* out);
Transform* ProbeTransformOf(const Character* character, Transform* out);
// The direction the character aims in.
Vec4 AimDirectionOf(const Character* character);
// out := where the character aims from, and the point its target gives; returns out.
Vec4* AimOriginOf(const Character* character, Vec4* out);
Vec4* TargetPointValueOf(const Character* character, Vec4* out);
// out := the character's named point `name`; whether it has one (out unchanged without).
bool CharacterNamedPointOf(const Character* character, uint64_t name, Vec4* out);
// The named points of the character's body, or null (not owned).
ParameterSet* SocketSetOf(const Character* character);
// Whether the character's marked point projects through view 0 inside the screen inset by `margin`.
bool IsCharacterMarkedPointOnScreen(const Character* character, float margin);
// Character::ComputeLookAheadPoint.
bool ComputeLookAheadPointOf(const Character* character);
// Character::SetBehaviourTarget: the behaviour's target point (its w a scatter radius).
void SetBehaviourTargetOf(Character* character, const Vec4& point, float followRate, float dwellTime);

// What the character tracks, knows and is linked to.

// The entity the character tracks (Character::GetTrackedEntity), or null.
WorldEntity* TrackedEntityOf(const Character* character);
// out := the handle of the entity the character tracks; returns out (Character::GetTrackedHandle).
EntityHandle* TrackedHandleOf(const Character* character, EntityHandle* out);
// The record of the character the character tracks (Character::GetTrackedCharacterRecord), or null.
KnowledgeEntryBase* TrackedCharacterRecordOf(const Character* character);
// The knowledge record the character tracks; null without one.
KnowledgeEntryBase* TrackedKnowledgeRecordOf(const Character* character);
// The entity the character falls back to tracking, resolved (Character::ResolveFallbackTrackedEntity).
WorldEntity* ResolveFallbackTrackedEntityOf(const Character* character);
// Whether the character knows everything, else whether its newest record about `other` was known
// within `seconds` (Character::IsEntityKnownWithin).
bool IsEntityKnownToCharacter(const Character* character, const WorldEntity* other, float seconds);
// The knowledge object's secondary record; null without a knowledge object.
KnowledgeEntryBase* SecondaryKnowledgeRecordOf(const Character* character);
// The character's target slots, or null.
TargetSlots* TargetSlotsOf(const Character* character);
// Whether the character's lookup entry is set (Character::HasDistinguishedLookupEntry for a
// character, not the class's virtual of the same name).
bool HasCharacterLookupEntry(const Character* character);
// The entity the character is linked to, resolved; null without a live link.
WorldEntity* LinkedEntityOf(const Character* character);
// The entity the character is linked to, as its link holds it.
EntityHandle LinkHandleOf(const Character* character);
// The entity the character is attached to, or null.
WorldEntity* LinkedHostEntityOf(const Character* character);

// Items and interaction points.

// The request the character holds for its next item use, or null.
ActionRequestHolder* RequestSlotOf(const Character* character);
// Character::RequestItem.
void RequestItemOf(Character* character, int32_t item, int32_t flags, const void* options);
// The character equips its first item of kind 4; whether it did.
bool EquipFirstItemOfKind4Of(Character* character, int32_t flag);
// The character's inventory, or null while it has none.
Inventory* CharacterInventoryOf(const Character* character);
// The item the character has in hand (Character::GetCurrentItem), or null.
InventoryItem* CurrentItemOf(const Character* character);
// out := the id of the item the character has in hand (Character::GetCurrentItemId); returns out.
uint64_t* CurrentItemIdOf(const Character* character, uint64_t* out);
// The character's ready item of kind 4, and its usable item (Character::FindReadyItemOfKind4,
// FindUsableItem); null for none.
InventoryItem* ReadyItemOfKind4Of(const Character* character);
InventoryItem* UsableItemOf(const Character* character);
// The record attached to what the character holds, or null.
const CharacterAttachedRecord* AttachedRecordOf(const Character* character);
// The trigger object the character holds (its handle record), or null.
HandleRecord* HandleRecordOf(const Character* character);
// The reach of the character's weapon, or null while it has none (Character::GetWeaponRecord).
const CharacterWeaponRecord* WeaponRecordOf(const Character* character);
// The interaction point the character holds (empty when none; Character::GetInteractionRecord),
// and whether it is within `range`.
InteractionRecord* InteractionRecordOf(Character* character);
const InteractionRecord* InteractionRecordOf(const Character* character);
bool IsCharacterInteractionPointInRange(const Character* character, float range);

// Type, state, modules and gates.

// The record of the character's type, or null before its type is resolved.
const CharacterTypeRecord* TypeRecordOf(const Character* character);
// The character's type: its definition, profile and type record.
const CharacterTypeRef* TypeRefOf(const Character* character);
// The character's tuning record, or null while it has none.
const TuningRecord* TuningRecordOf(const Character* character);
// The character's world flag byte (kPlayerTeamFlag and its kin).
uint8_t WorldFlagsOf(const Character* character);
// The character's status flag bytes (kStatusByteCount of them).
uint8_t* StatusFlagsOf(Character* character);
const uint8_t* StatusFlagsOf(const Character* character);
// The character's mode code.
int32_t ModeCodeOf(const Character* character);
// Whether the character is in its idle state.
bool IsCharacterIdle(const Character* character);
// Whether the character is disabled.
bool IsCharacterDisabled(const Character* character);
// Character::MayActGate.
bool MayCharacterActGate(const Character* character);
// Whether the character's first action gate lets an action through.
bool PassesActionGateA(const Character* character);
// Character::PassesTeamRule.
uint8_t PassesTeamRuleOf(const Character* character);
// Character::CanUseFeature, and whether the controller slot may take the request
// (Character::CanUseControllerSlot).
bool CanCharacterUseFeature(const Character* character);
bool CanCharacterUseControllerSlot(const Character* character, int32_t slot,
                                   const ControllerRequest& request);
// The character's override source (Character::GetOverrideSource), or null.
OverrideSource* OverrideSourceOf(const Character* character);
// The character's override priority (kNoOverridePriority for none).
int32_t OverridePriorityOf(const Character* character);
// The index of the character's active behaviour module (Character::GetActiveModuleIndex).
int32_t ActiveModuleIndexOf(const Character* character);
// The index of the behaviour module the character is about to enter (-1 for none).
int32_t PendingModuleIndexOf(const Character* character);
// The character's active request: start one, read it (null without one), release it.
void StartRequestOf(Character* character, uint64_t value, int32_t kind);
PooledRecord* ActiveRequestOf(const Character* character);
void ReleaseActiveRequestOf(Character* character);
