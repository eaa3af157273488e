#pragma once

// The networked session as the game sees it: the flag that says one runs, the engine's session
// record and authority, and the table of its players, each tied to the entity it plays.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "engine/world/vector_math.h"

// Set by the engine while a networked session runs.
extern uint8_t NetworkSessionFlag;
// Set while a networked session starts its characters without their session player records.
extern uint8_t SessionStartOverrideFlag;
inline bool IsNetworkedSession() {
    return NetworkSessionFlag != 0;
}
// The engine's session mode: 0 offline; 3 and 4 are the modes of a running networked session.
// One value for the whole program; the start-up data and the command line set it.
int32_t GetSessionMode();
void SetSessionMode(int32_t mode);
// Holds the engine keeps on the session while it must not be paused from here.
extern int32_t NetworkHoldCount;
// Set while the running session is paused.
extern uint8_t SessionPausedFlag;
inline bool IsSessionPaused() {
    return SessionPausedFlag != 0;
}

// The local player's record: flag 0x2 and flag 0x4 are read by the frame each frame.
// Flag 0x8 is read by the characters' situation writers, with where the player stands, how
// it moves and the vector it last recorded (the approach it was seen making) with its stamp.
struct LocalPlayerRecord {
    static constexpr uint32_t kSituationFlag = 0x8;
    // Flag 0x10: the player's view is active; it looks from viewPosition along viewDirection
    // (not normalised) with a strength in [0, 1].
    static constexpr uint32_t kViewActive = 0x10;

    uint32_t flags;
    Vec4 position{};
    Vec4 motion{};
    Vec4 recordedVector{};
    GameTime recordedStamp = kNeverTime;
    GameTime activityStamp = kNeverTime;  // when the player last did something
    Vec4 scale{};                         // the player's scale point the view's focus is taken from
    // What characters that step out of the player's way read of it: its marker flags (bit 2
    // and bit 3), its kind, where it stands on the surface, its velocity, the two input
    // directions and two destinations it heads for (each may be unset), the point of its
    // marker transform, whether it counts for others, and its activity value 0.
    static constexpr uint8_t kMarkerNear = 0x04;
    static constexpr uint8_t kMarkerHeld = 0x08;
    uint8_t markerFlags = 0;
    uint64_t kind = 0;
    LocationRef location{};
    Vec4 velocity{};
    Vec4 inputA = kUnsetVector;
    Vec4 inputB = kUnsetVector;
    Vec4 destination = kUnsetVector;
    Vec4 destination2 = kUnsetVector;
    Vec4 markerPoint{};
    uint8_t relevance = 1;
    float activity = 0.0f;
    // The player's index among the local players and the 16-bit value a hand-over records of
    // it as giver.
    int32_t index = 0;
    uint16_t value = 0;
    Vec4 viewPosition{};
    Vec4 viewDirection{};
    float viewStrength = 0.0f;
    EntityHandle character{};  // the player's own character
};
// Null while there is none.
LocalPlayerRecord* GetLocalPlayerRecord();
void SetLocalPlayerRecord(LocalPlayerRecord* record);
// The engine's local-player check: true while a local player plays (its record exists).
bool IsLocalPlayerPresent();

// One player of the session.
class SessionPlayer {
public:
    virtual ~SessionPlayer() = default;
    // The player's 32-bit session id.
    virtual uint32_t GetPlayerId() const { return playerId; }

    // The player's statistic value at the index; 0 outside the record's statistics. The player
    // index and the extra word are the session's own (nothing here reads them).
    static uint16_t GetStatistic(const SessionPlayer* player, int32_t statisticIndex, int32_t playerIndex,
                                 int32_t extra);

    static constexpr int32_t kStatisticCount = 32;
    static constexpr int32_t kRecordReady = 3;  // the record state whose statistics count

    uint32_t playerId = 0;
    EntityHandle entity;  // the entity this player plays
    int32_t recordState = 0;
    uint16_t statistics[kStatisticCount] = {};
    uint8_t refusesActions = 0;  // the player refuses what its character's actions ask of it
};

struct SessionPlayerTable {
    static constexpr int32_t kCapacity = 16;

    SessionPlayer* players[kCapacity];
    int32_t count;

    // Adds a player (not owned); false when full.
    static bool Add(SessionPlayerTable* table, SessionPlayer* player);
    static void Clear(SessionPlayerTable* table);
};

SessionPlayerTable* GetSessionPlayerTable();

namespace Session {
// The player whose entity is `entity`, or null (null for a null table or entity).
SessionPlayer* FindPlayerByEntityId(const SessionPlayerTable* table, const WorldEntity* entity);
// The engine's session record: null while there is no session.
void* GetRecord();
void SetRecord(void* record);
// The session's default player record: what a networked character the session did not place
// starts from (none of the table's players). Null while there is none.
const SessionPlayer* GetDefaultPlayer();
void SetDefaultPlayer(const SessionPlayer* player);
// Whether this machine has authority over the session's world; true with no session.
bool IsAuthority();
void SetAuthority(bool authority);
// Whether this machine hosts the session: its authority (offline: true).
inline bool IsHost() {
    return IsAuthority();
}
// Hands an entity made here to the session for the other machines (-1: every player); the
// number handed over since the last reset.
void ReplicateEntity(const WorldEntity* entity, int32_t player);
int32_t GetReplicatedCount();
void ResetReplicated();
// The phase the networked session is in (0 without one).
int32_t GetPhase();
void SetPhase(int32_t phase);

// What the session was last told about a character's active behaviour module.
struct ModuleIndexReport {
    EntityHandle character;
    int32_t index = -1;
    uint32_t count = 0;  // reports since the last reset
};
// Tells the session which behaviour module the character now runs (-1: none).
void ReportModuleIndex(const WorldEntity* character, int32_t index);
ModuleIndexReport GetLastModuleIndexReport();
void ResetModuleIndexReports();
}  // namespace Session
