#pragma once

// What threatens each local player: once a frame, every hostile actor that knows where the
// player is adds a unit vector from itself toward where it believes the player to be,
// weighted by its distance; the record keeps the first believed position and the direction
// away from the weighted threats.

#include <cstdint>

#include "engine/players/player_roster.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

// The weight curve: w0 up to d0, w2 from d1 on, falling by f every s in between.
constexpr float ThreatWeightNear = 1.0f;                                    // w0
constexpr float ThreatWeightFar = 0.1f;                                     // w2
constexpr float ThreatNearDistance = 2.0f;                                  // d0
constexpr float ThreatFarDistance = 20.0f;                                  // d1
constexpr float ThreatWeightSpan = ThreatFarDistance - ThreatNearDistance;  // s
constexpr float ThreatWeightFall = ThreatWeightNear - ThreatWeightFar;      // f
// Below this length a sum or an offset has no direction of its own.
constexpr float ThreatTinyLength = 1.0e-4f;
constexpr Vec4 kThreatDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
// Knowledge older than this (32.32) counts only where the coordinator allows it.
constexpr GameTime kThreatKnowledgeWindow = 0x5dc00000000;
constexpr uint64_t kThreatEngageKey = 0x685cb05372a4a120;
constexpr uint64_t kThreatEngageAllowKey = 0xbeba0bd0cbfa9676;
constexpr uint64_t kThreatStaleAllowKey = 0xb17838de607d694;

// When set, no threat record is updated.
extern uint8_t ThreatUpdateSuspended;

// Where a player's threats believe it to be, and which way it would get away.
struct ThreatReading {
    Vec4 position;
    Quat rotation;
};

struct PlayerThreatRecord {
    static constexpr int32_t kCount = PlayerRoster::kMaxPlayers;

    int32_t playerIndex = 0;
    RwLock lock;
    uint8_t valid = 0;
    Vec4 position;
    Vec4 direction = kThreatDefaultDirection;

    // The index-th record; an index outside the records is a failed check.
    static PlayerThreatRecord* ByIndex(int32_t index);
    // The record of the networked player the entity's root plays while a networked game runs;
    // else, and for a null entity, player 0's.
    static PlayerThreatRecord* ForEntity(const WorldEntity* entity);
    static void Init(PlayerThreatRecord* record, int32_t playerIndex);
    static void Reset(PlayerThreatRecord* record);
    // out := the believed position and the rotation facing away from the threats; false, out
    // untouched, while no threat was found.
    static bool Read(PlayerThreatRecord* record, ThreatReading* out);
    // The frame's sum over the hostile actors that know where the player is.
    static void Update(PlayerThreatRecord* record);
};

// The game's set-up: every record initialised with its player index.
void InitPlayerThreatRecords();
// The world's phase-2 step: every local player's record.
void UpdatePlayerThreatRecords();

// Updates run and how many of them found a threat, for the end of the run and tests.
struct ThreatRecordStats {
    uint64_t updates = 0;
    uint64_t valid = 0;
};
ThreatRecordStats GetThreatRecordStats();
void ResetThreatRecordStats();
