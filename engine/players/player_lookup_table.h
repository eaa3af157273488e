#pragma once

// The lookup table the engine keeps for a player character: the lookup ids of the characters
// registered with it. It goes with its owner.

#include <cstdint>

class WorldEntity;

namespace PlayerLookupTable {

// Adds the id to the owner's table once; nothing for a null owner.
void Add(const WorldEntity* owner, uint64_t lookupId);
bool Contains(const WorldEntity* owner, uint64_t lookupId);
int32_t Count(const WorldEntity* owner);
// How prominent the listed character is to the owner (0 to 255); 0 for an id not listed.
void SetProminence(const WorldEntity* owner, uint64_t lookupId, uint8_t prominence);
uint8_t GetProminence(const WorldEntity* owner, uint64_t lookupId);
// The mark the owner keeps beside a listed character: its flag bits and a value; false, with
// both 0, for an id not listed.
void SetMark(const WorldEntity* owner, uint64_t lookupId, uint8_t flags, uint32_t value);
bool GetMark(const WorldEntity* owner, uint64_t lookupId, uint8_t* flags, uint32_t* value);

// The character-lookup update: a character tells the lookup its player's lookup value names
// that it has taken part in an event of that player's; the stand-in counts the updates per
// value and character.
void NoteCharacter(uint64_t lookupValue, const WorldEntity* character);
int32_t NotedCount(uint64_t lookupValue, const WorldEntity* character);
void ResetNotes();

}  // namespace PlayerLookupTable
