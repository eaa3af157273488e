#pragma once

// The switches and tuning values every participant reads: the developer page's switches, the
// two world-wide response flags and the times and radii of the participant's steps. Also the
// companion definitions a started response names.

#include <cstdint>

#include "engine/core/game_time.h"

// Developer switches (the event service's developer page sets them).
extern uint8_t EventParticipantsHeld;   // no participant is ready
extern uint8_t EventSelectionFilter;    // only selected owners show their companions
extern uint8_t EventAlwaysRoll;         // every chance roll passes
extern uint8_t EventSequentialDetails;  // details are played in order
extern uint8_t EventRandomDetails;      // details are drawn at random
extern uint8_t EventAlwaysAvailable;    // every available detail passes its chance
extern uint8_t EventTextFallbackA;      // the text fallback, for the two kinds of run
extern uint8_t EventTextFallbackB;
// Developer overrides of the response of every start: values 1 to 4 pick an override key,
// A for owners that do not take allied events, B for those that do; the gate bytes let them
// apply to types of 26 and above.
extern int32_t EventOverrideValueA;
extern int32_t EventOverrideValueB;
extern uint8_t EventOverrideGateA;
extern uint8_t EventOverrideGateB;

// Stamps this near count as now.
constexpr GameTime kParticipantTimeTolerance = GameTime{1} << 28;
constexpr double kStartRequestLifetimeSeconds = 10.0;
constexpr double kIdleIntervalSeconds = 45.0;
constexpr double kIdleSpreadSeconds = 30.0;
constexpr float kCompanionRefreshToleranceSeconds = 0.5f;
// A target this near the owner (in a network session the second) needs no approach.
constexpr float kApproachRadius = 2.5f;
constexpr float kNetworkApproachRadius = 4.0f;

// The two world-wide flags the rule list gives: restrict holds back most types, hold keeps
// idle requests from starting. The census is marked dirty each time they are recomputed.
namespace ResponseFlags {
bool Restrict();
bool Hold();
bool CensusDirty();
void ClearCensusDirty();
// Walks the engine's rule list: restrict when any item has flag bit 21, hold for bit 10.
void Update();
}  // namespace ResponseFlags

// The rule list changed: the two flags are recomputed and the census marked dirty.
inline void UpdateResponseFlags() {
    ResponseFlags::Update();
}

// A companion definition of service 0's companion group: the object spawned when a response
// starts, the one spawned when it ends, and bit 0 (placed with placement byte 3).
struct CompanionDefinition {
    uint64_t openingKey;
    uint64_t closingKey;
    uint8_t flags;
};
constexpr uint64_t kCompanionDefinitionGroup = 0x6c0f6f4a2ee7d1b1;
const CompanionDefinition* FindCompanionDefinition(uint64_t key);

// Back to the start: every switch off, both flags clear.
void ResetFamilyBSwitchesForTests();
