#pragma once

// What the knowledge reads of a character beyond its class's own operations.

#include <cstdint>

class ActionRequestHolder;
class Character;
struct EntityHandle;
struct LocationRef;
struct Transform;

// Whether the character is in its idle state.
bool IsCharacterIdle(const Character* character);
// The stimulus profile table the character perceives with in place of its type's (0: none).
uint64_t StimulusProfileOverrideOf(const Character* character);
// The bit of the knowledge flag word that blocks an alerted owner from following its subject.
constexpr uint32_t kReactionBlockedFlag = 0x01000000;  // bit 0 of the word's fourth byte
bool IsReactionBlocked(const Character* character);
constexpr float kNearRangeDefault = 15.0f;
// How near and how far the character is perceived by `team`: one near range for every
// character (kNearRangeDefault), and the range its class is perceived at as the far one.
float NearRangeFor(const Character* character, uint8_t team);
float FarRangeFor(const Character* character, uint8_t team);
// The knowledge kind of the handle's entity: 1 for an entity that is no character; for a
// character 12 while it is itself alarmed (an entry of its own at the alerted level or above),
// else 2.
int32_t DeriveKindFromHandle(const EntityHandle& handle);
// The navigation distance from the character to the location (negative when there is no path).
float NavDistanceOf(const Character* character, const LocationRef& location);
// The request the character holds for its next item use, or null.
ActionRequestHolder* RequestSlotOf(const Character* character);
// The key the character's knowledge answers for itself (no condition words) into out; returns out.
uint64_t* KnowledgeKeyOf(const Character* character, uint64_t* out);
// The key of the character's primary knowledge record into out; returns out.
uint64_t* PrimaryRecordKeyOf(const Character* character, uint64_t* out);
// The second flag of the character's knowledge set that lets its group share what it knows.
bool IsCharacterKnowledgeSetFlag2(const Character* character);
bool CanCharacterActNow(const Character* character);
bool IsCharacterActionAllowed(const Character* character);
bool IsCharacterCarried(const Character* character);
