#pragma once

#include "character/character_fwd.h"

// The class's own operations that several folders call, as free functions, so that a caller
// that only calls them does not include the whole class. Each forwards to the operation it
// names; code with the class in front may call either.

class ActionRequestHolder;

// out := the character's velocity (Character::GetVelocity); returns out.
Vec4* VelocityOf(const Character* character, Vec4* out);
// The request the character holds for its next item use, or null.
ActionRequestHolder* RequestSlotOf(const Character* character);
struct CharacterTypeRecord;

// The record of the character's type, or null before its type is resolved.
const CharacterTypeRecord* TypeRecordOf(const Character* character);
// Character::RequestItem.
void RequestItemOf(Character* character, int32_t item, int32_t flags, const void* options);
// The character's world flag byte (kPlayerTeamFlag and its kin).
uint8_t WorldFlagsOf(const Character* character);
// The character equips its first item of kind 4; whether it did.
bool EquipFirstItemOfKind4Of(Character* character, int32_t flag);
// Character::IsNavAgentRegistered.
bool IsNavAgentRegisteredFor(const Character* character);
class OverrideSource;
struct EntityHandle;

// Character::SetNavAgentMode and ResetNavAgentMode (back to its default mode).
void SetNavAgentModeOf(Character* character, int32_t mode);
void ResetNavAgentModeOf(Character* character);
// The character's override source (Character::GetOverrideSource), or null.
OverrideSource* OverrideSourceOf(const Character* character);
// The handle of the character carrying this one (empty while it walks).
const EntityHandle* CarrierHandleOf(const Character* character);
// Whether the character's navigation projects its points (Character::HasNavigationProjection).
bool HasNavigationProjectionOf(const Character* character);
// The interaction point the character holds (Character::GetInteractionRecord).
InteractionRecord* InteractionRecordOf(Character* character);
const InteractionRecord* InteractionRecordOf(const Character* character);
