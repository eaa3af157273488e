#pragma once

// The pool of presence records characters take when they enter the world: each says whose it
// is (its id), how present the character is (a level), where (a vector of its transform), its
// team and when its state last changed. A record goes back to the pool with its character.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"

struct PresencePoolRecord {
    static constexpr uint64_t kTakenBit = 0x1;
    // Word 0: flag bits (kTakenBit while a character holds it); word 1: the holder's id.
    uint64_t words[2];
    GameTime timeWord;
    float level;
    uint8_t team;
    Vec4 vector;
};

namespace PresencePool {

constexpr int32_t kCapacity = 128;

// A free record, taken; null when every record is taken.
PresencePoolRecord* Take();
// The record back to the pool, cleared; null does nothing.
void Give(PresencePoolRecord* record);
int32_t TakenCount();
// The taken record whose words are `words` gets the level, the vector and the team; false,
// changing nothing, when no taken record has them.
bool Refresh(const uint64_t* words, float level, const Vec4& vector, uint8_t team);
void Reset();

}  // namespace PresencePool
