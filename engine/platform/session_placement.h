#pragma once

// How a character entering the world meets the session: one the session placed is handed its
// placement, any other is registered with it; and the placements the engine stored for script
// ids, which an entering character takes over. Offline nothing is placed by the session and
// nothing is stored, so every character is registered; the stand-in counts what it was told.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

namespace SessionPlacement {

void PlaceCharacter(const void* placement, const void* tuning, const WorldEntity* character);
void RegisterCharacter(const WorldEntity* character, uint64_t definitionKey);
// The session forgets the character of the script id as it leaves the world.
void RemoveCharacter(uint64_t scriptId);
// The session hears of a character's end, with its first player's record (null without one).
void EndCharacter(const void* firstPlayerRecord, const WorldEntity* character);
int32_t PlacedCount();
int32_t RegisteredCount();
int32_t RemovedCount();
int32_t EndedCount();
// The character and the player record the last end call named.
const WorldEntity* LastEnded();
const void* LastEndedPlayerRecord();
void Reset();

}  // namespace SessionPlacement

// A placement the engine keeps for a script id: where the entity stands and what it knew.
struct StoredPlacement {
    static constexpr int32_t kMaxTargets = 4;

    Transform transform;
    float value = 0.0f;
    int32_t targetIndex = -1;
    Vec4 point{};
    uint8_t pointFlag = 0;
    uint8_t eventFlag = 0;
    int32_t count = 0;
    GameTime time = 0;
    // The target requests the entity had running, evaluated again as it comes back.
    uint64_t targets[kMaxTargets] = {};
    int32_t targetCount = 0;
    // What a class that boards a carrier kept of its boarding: the carrier, a spare word and
    // the slot.
    struct VariantRecord {
        uint64_t carrierId = 0;
        uint64_t word = 0;
        int32_t slot = 0;
    };
    uint8_t hasVariantRecord = 0;
    VariantRecord variant;
};

// What the engine knew of the players where a placement was stored: whether player m had
// noticed the entity (the first test) or had it in sight (the second), and the notices it
// gives a player as the entity comes back. Offline no player knows anything unless a test says so.
namespace PlacementPlayers {

// The index the session gives the player character (offline the one local player, 0 unless a
// test sets another, which may be negative: not yet joined).
int32_t PlayerIndex(const WorldEntity* player);
void SetPlayerIndex(int32_t playerIndex);
bool HasNoticed(int32_t playerIndex);
bool HasInSight(int32_t playerIndex);
void Set(int32_t playerIndex, bool noticed, bool inSight);
void Notice(int32_t playerIndex);
int32_t NoticeCount();
int32_t LastNoticed();
void Reset();

}  // namespace PlacementPlayers

namespace StoredPlacements {

constexpr int32_t kCapacity = 32;

// False when the store is full; a script id stored again is replaced.
bool Store(uint64_t scriptId, const StoredPlacement& placement);
// A copy of the placement of the script id; false when none is stored.
bool Find(uint64_t scriptId, StoredPlacement* out);
// Drops the script id's placement (the last one takes its place); false when none is stored.
bool Remove(uint64_t scriptId);
void Reset();

}  // namespace StoredPlacements
