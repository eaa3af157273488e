#pragma once

// What the components read of a character beyond its class's own operations.

#include <cstdint>

#include "character/character_ops.h"

#include "engine/core/game_time.h"

class Character;
struct CharacterFootRecord;
struct CharacterTypeRecord;
struct CharacterWeaponDefinition;
struct DirectionOverrideRecord;
struct EntityHandle;
struct HandTargetRecord;
class InventoryItem;
struct ItemDefinitionRecord;
struct MotionController;
class OverrideSource;
class PathObject;
struct PhysicsProxy;
struct SupportObject;
struct Transform;
struct TransitionSettings;
struct TravelContext;
struct Vec4;
class WorldEntity;

// The foot record of the clip for the character, or null.
const CharacterFootRecord* FootRecordOf(const Character* character, uint64_t clip);
// The ride tuning name of `index` (0 main, 1 alternative); 0 takes the ride's default, as does
// any other index.
uint64_t RideTuningNameOf(const Character* character, int32_t index);
// The character refuses to be bumped into a paired reaction, whatever the radius.
bool RefusesBump(const Character* character, float radius);
// Takes the ride attachment value from the character's attach record (0 without one) and asks
// for its attachment to be refreshed from it; nothing for null.
void RefreshRide(Character* character);
// The entity a component is attached to, which is always a character, as that character; null
// for null. Unchecked, as the attach took a character.
Character* OwnerCharacterOf(WorldEntity* entity);
const Character* OwnerCharacterOf(const WorldEntity* entity);
// out := the direction the character is made to face, when something overrides its own.
bool FacingOverrideOf(const Character* character, Vec4* out);
// Sends the message to the character's active behaviour module (Character::SendToActiveModule).
bool SendToCharacterModule(Character* character, uint64_t messageId);
// The key of the action the character is in (0 for none).
uint64_t CurrentActionKeyOf(const Character* character);
// Whether the character may turn to the heading.
bool CanCharacterHeadTo(const Character* character, float heading);
// out := the character's clock minus the newest stamp among its knowledge entries, the never
// value without one; returns out.
GameTime* TimeSinceKnowledgeOf(const Character* character, GameTime* out);
// out := the point the character looks at (Character::GetViewPoint); returns out.
Vec4* ViewPointOf(const Character* character, Vec4* out);
// The character's voice value, which its pose variants' names continue.
uint64_t VoiceValueOf(const Character* character);
// The pose-reaction test of the character's ride pose (0: none).
uint8_t PoseReactionsOf(const Character* character);
// The entity attached to the character (or its helper) named by the key (Character::FindAttachedEntity);
// null for a null character or a zero key.
WorldEntity* AttachedEntityOf(const Character* character, uint64_t key);

// out := the forward direction the debugging tools set for the standing character.
void DirectionOverrideOf(const Character* character, DirectionOverrideRecord* out);
// Whether the character's posture has any of the mask's bits.
bool IsCharacterInPosture(const Character* character, uint32_t mask);
// The object the character's registry holds at the index, or null.
const SupportObject* RegisteredObjectOf(const Character* character, int32_t index);
// The controller that carries the character's motion, by id, or null.
MotionController* MotionControllerOf(const Character* character, uint64_t id);
// The nodes that follow the character's motion, or null.
TravelContext* TravelContextOf(const Character* character);
// The blends and mode a transition of the character hands on, or null.
const TransitionSettings* TransitionSettingsOf(const Character* character);
// The entity when its dynamic type is a character, else null; null for null.
const Character* DynamicCastToCharacter(const WorldEntity* entity);

// The primary item while the character's equipment holds item number 1, else null
// (Character::GetEquippedPrimaryItem).
InventoryItem* EquippedPrimaryItemOf(const Character* character);
// The character's auxiliary flag byte.
uint8_t AuxFlagsOf(const Character* character);
// Character::RefreshEquipState.
void RefreshEquipStateOf(Character* character);
// out := the character's preset key for items of the kind; returns out.
uint64_t* ItemKindPresetKeyOf(const Character* character, uint64_t* out, int32_t kind);
// Whether none of the character's behaviour modules is enabled.
bool HasCharacterNoEnabledModules(const Character* character);
// The character's item clip reached its first (A) or second (B) timed event; defaultTime: the
// clip named no time of its own.
void OnCharacterItemEventA(Character* character, bool defaultTime);
void OnCharacterItemEventB(Character* character, bool defaultTime);
// Character::ApplyPoseKey.
bool ApplyCharacterPoseKey(Character* character, uint64_t key, int32_t flags);
// Whether the character has a pose override of its own.
bool HasCharacterPoseOverride(const Character* character);
// The item definition filed for the character's kind (Character::LookupVirtual733Definition), or null.
const ItemDefinitionRecord* Virtual733DefinitionOf(const Character* character);
// The handle of the character's local target.
const EntityHandle* LocalTargetHandleOf(const Character* character);
// Whether the player tracks the character (Character::IsPlayerTracked).
bool IsCharacterPlayerTracked(const Character* character);

// The character was asked to use a target that is busy (Character::OnBusyUseTarget).
void OnCharacterBusyUseTarget(Character* character);
// out := where the character looks from, relative to its position in its own frame; returns out.
Vec4* ViewOffsetOf(const Character* character, Vec4* out);
// Places the character at the pose (Character::PlaceAt).
void PlaceCharacterAt(Character* character, const Transform& pose);
// Character::QueryComponent19Flag.
bool IsCharacterComponent19Flag(const Character* character);
// Character::ResetInteraction and OnUseStarted.
void ResetCharacterInteraction(Character* character);
void OnCharacterUseStarted(Character* character);
// The character's physics proxy.
PhysicsProxy* PhysicsProxyOf(Character* character);
const PhysicsProxy* PhysicsProxyOf(const Character* character);

// The locomotion mode the character moves in (Character::GetLocomotionMode).
int32_t LocomotionModeOf(const Character* character);
// The vector the character is pushed along, in its own frame.
const Vec4& PushVectorOf(const Character* character);
// The tag of the reaction the character plays while carried.
void SetCharacterReactionTag(Character* character, uint64_t tag);

// The weapon definition filed under the character's weapon key (Character::LookupWeaponDefinition), or null.
const CharacterWeaponDefinition* WeaponDefinitionOf(const Character* character);
// Character::ResetLinkMotion.
void ResetCharacterLinkMotion(Character* character, uint64_t key, bool flag);
// Whether the character's state bits hold the one that lets the link component probe the pose
// at its object (g_linkProbeStateBit).
bool IsCharacterLinkProbeSet(const Character* character);
// The transition the character links through played up to its leave or pose event
// (Character::OnLeaveEvent, OnPoseEvent).
void OnCharacterLeaveEvent(Character* character, bool eventMissing);
void OnCharacterPoseEvent(Character* character, bool eventMissing);
// out := where the character aims (Character::GetAimPoint); returns out.
Vec4* CharacterAimPointOf(const Character* character, Vec4* out);
// The character's hand targets.
const HandTargetRecord* HandTargetsOf(const Character* character);

// Whether the character lets an item pose play (Character::AllowsItemPose).
bool DoesCharacterAllowItemPose(const Character* character);
// Whether the character is in an item action (Character::IsInAction).
bool IsCharacterInAction(const Character* character);
// Character::TestMotionGate.
bool TestCharacterMotionGate(const Character* character, uint32_t word, int32_t mode);
