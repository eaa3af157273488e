#pragma once

// What the components read of a character beyond its class's own operations.

#include <cstdint>

#include "engine/core/game_time.h"

class Character;
struct EntityHandle;
struct CharacterTypeRecord;
class OverrideSource;
class WorldEntity;
struct Vec4;
struct CharacterFootRecord;
class PathObject;

// The path object the character moves along.
PathObject* PathOf(Character* character);
const PathObject* PathOf(const Character* character);
// out := the character's velocity; returns out.
Vec4* VelocityOf(const Character* character, Vec4* out);
// The character's mode code.
int32_t ModeCodeOf(const Character* character);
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
// Character::MayActGate.
bool MayCharacterActGate(const Character* character);
// Character::RequestItem.
void RequestItemOf(Character* character, int32_t item, int32_t flags, const void* options);
// out := the direction the character is made to face, when something overrides its own.
bool FacingOverrideOf(const Character* character, Vec4* out);
// The character's override source (Character::GetOverrideSource), or null.
OverrideSource* OverrideSourceOf(const Character* character);
// Sends the message to the character's active behaviour module (Character::SendToActiveModule).
bool SendToCharacterModule(Character* character, uint64_t messageId);
// The record of the character's type, or null before its type is resolved.
const CharacterTypeRecord* TypeRecordOf(const Character* character);
// The key of the action the character is in (0 for none).
uint64_t CurrentActionKeyOf(const Character* character);
// Whether the character may turn to the heading.
bool CanCharacterHeadTo(const Character* character, float heading);
// The handle of the character carrying this one (empty while it walks).
const EntityHandle* CarrierHandleOf(const Character* character);
// out := the character's clock minus the newest stamp among its knowledge entries, the never
// value without one; returns out.
GameTime* TimeSinceKnowledgeOf(const Character* character, GameTime* out);
// out := the point the character looks at (Character::GetViewPoint); returns out.
Vec4* ViewPointOf(const Character* character, Vec4* out);
// The character's voice value, which its pose variants' names continue.
uint64_t VoiceValueOf(const Character* character);
// The pose-reaction test of the character's ride pose (0: none).
uint8_t PoseReactionsOf(const Character* character);
