#pragma once

// The table of every point trail: 64 records, the first N of them active (N from service 0),
// with one stamp per team of when its members were last re-stamped by a sighting. The world
// update job ends every frame with OwnerTable::Update.

#include <atomic>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/sync/sync.h"
#include "gameplay/trails/point_trail.h"

class Character;

// The keyed setting table and key of the switch that pauses every trail while true.
constexpr uint64_t kTrailSettingTable = 0x7fb43557b54149ce;
constexpr uint64_t kTrailPauseKey = 0xfed62372d327dc5c;
// How long members of a team stay stamped past a broadcast sighting.
constexpr GameTime kTeamStampHold = GameTime{1500} << 32;

struct OwnerTable {
    static constexpr int32_t kRecordCount = 64;
    static constexpr int32_t kTeamCount = 15;

    PointTrail records[kRecordCount];
    std::atomic<GameTime> teamStamps[kTeamCount];
    std::atomic<uint8_t> running{0};
    // Serialises the search for a free record when trails are started.
    Mutex startMutex;

    OwnerTable();

    static void Update(OwnerTable* table);
    // How many records are active now: service 0's count, at most 64.
    static int32_t ActiveCount();
    // The first active trail whose live owner has that script id, else null.
    static PointTrail* FindByEntityId(OwnerTable* table, uint64_t scriptId);
    // Starts a trail on the first active record without a live owner; nothing when all are taken.
    static void StartTrail(OwnerTable* table, const EntityHandle& owner, GameTime interval);
    static void ResetAll(OwnerTable* table);
    static void DebugDrawAll(OwnerTable* table);
    static int32_t CollectFollowPoints(OwnerTable* table, Character* follower, TrailPointEntry* out,
                                       int32_t max, const GameTime* threshold);
    // Raises the team's stamp to `time` and, when it rose, stamps the team's active members
    // (but the one with `excludedId`) to hold past it. Team indices from 15 up name no stamp.
    static void BroadcastTeamStamp(OwnerTable* table, uint32_t team, const GameTime* time,
                                   uint64_t excludedId);
    // The team's stamp; the never time for a team index from 15 up.
    static GameTime GetTeamStamp(const OwnerTable* table, uint32_t team);
};

// The game's one table.
OwnerTable* GetOwnerTable();
