#pragma once

// Module 57 searches for an entity its character has lost. The character's timed status holds
// the search: the report's place, its start and end times and its settings. While the status is
// active the module walks the character to the estimated place and to points around it, pauses
// and looks around, reports the search to the character's group, and ends once the status runs
// out. Its report of a lost search is also sent by module 25 when a stand-in's pair moves.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/world/location_ref.h"

class CharacterVariantA;
struct StateDescriptor;
struct TimedStatus;

// The report's two events: the group has seen the entity or more than one member has yet to
// report, else the stand-in alone lost it.
constexpr uint64_t kSearchLostSeenEvent = 0x3adadf8b1fb50541;
constexpr uint64_t kSearchLostAloneEvent = 0x19f46f571bcd7dcb;
// The coordinator's keyed entity that has seen the searched-for entity.
constexpr uint64_t kSearchSeenKey = 0xbec56a70b44ecd76;
// The keyed values of the report: the reporter's second id, and the seen mark.
constexpr uint64_t kSearchReporterKey = 0xb7417be8e9acb07;
constexpr uint64_t kSearchSeenValueKey = 0xb263e16ac9000116;

// For a stand-in whose bound character is live and whose report byte is set: clears the byte
// and queues the lost-search event about the bound character. Null is ignored.
void ReportSearchLost(CharacterVariantA* character);

// What a search goes to: the report's kind (-1 while it names no place), when it was made and
// where.
struct SearchTarget {
    int32_t mode = 0;
    GameTime time = kNeverTime;
    LocationRef extraLocation;
    LocationRef location;
};

// The record the look-around state enters with.
struct LookAroundArgs {
    int32_t maxMoves;
    float spare;
    float turnSpread;
    float maxDistance;
    int32_t stopWhenSeen;  // non-zero: yes
};

class BehaviourModule57 : public BehaviourModule {
public:
    static constexpr const char* kName = "search";
    // Bits of searchFlags.
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint8_t kRestarted = 0x02;
    static constexpr uint8_t kSearching = 0x04;
    static constexpr uint8_t kNoKnownPosition = 0x08;
    static constexpr uint8_t kQuerySucceeded = 0x10;
    static constexpr uint8_t kLookHandedOver = 0x20;
    static constexpr uint8_t kUrgentSent = 0x40;
    static constexpr uint8_t kReportPending = 0x80;
    static constexpr uint8_t kFinalReportSent = 0x01;  // onceFlags

    // Events of the search: started without a known place, started, ended with the status
    // run out; and of its reports, by type.
    static constexpr uint64_t kNoPositionEvent = 0x5822f38b8b6ecf69;
    static constexpr uint64_t kStartEvent = 0x21174f255c0c4538;
    static constexpr uint64_t kEndEvent = 0x9eabd3a8db6bada2;
    static constexpr uint64_t kPeriodicEvent = 0x42fb58b7c258e183;
    static constexpr uint64_t kUrgentEvent = 0xc569a5bc04409975;
    static constexpr uint64_t kFinalSeenEvent = 0xf3e48fc2c07f6dd;
    static constexpr uint64_t kFinalAloneEvent = 0x370df68f7b102e17;
    // The state whose search goes on while the status is suspended.
    static constexpr uint64_t kSuspendedStateId = 0x662b799e2473d9d;
    // The look-around that follows it walks on to the target at once.
    static constexpr uint64_t kWalkOnStateId = 0x87cb09de43432860;
    static constexpr uint64_t kMoveController = 0x176112caa3b9e8c;
    static constexpr uint64_t kLookMoveController = 0x2118ed24947fa80b;
    static constexpr uint64_t kSearchKey = 0x5ea2c8a3d1b7f057;
    static constexpr int32_t kSearchPointKind = 81;

    static constexpr GameTime kMainWindow = GameTime{30} << 32;
    static constexpr GameTime kStartBack = GameTime{60} << 32;
    static constexpr GameTime kGroupStampAge = GameTime{120} << 32;
    static constexpr GameTime kCueHold = GameTime{150} << 32;
    static constexpr GameTime kWatchTime = GameTime{600} << 32;
    static constexpr GameTime kCueWindow = GameTime{1200} << 32;
    static constexpr GameTime kFinishBack = GameTime{1500} << 32;
    static constexpr GameTime kShortSearchAhead = GameTime{3000} << 32;
    static constexpr GameTime kFoundCap = GameTime{3000} << 32;
    // The first periodic report waits this long after activation (3,741 units).
    static constexpr GameTime kFirstReportDelay = 0xe9d00000000;
    static constexpr GameTime kStampFloor = 0;

    static constexpr float kSearchPose = 0.5f;
    static constexpr float kSearchShortSeconds = 30.0f;
    static constexpr float kSearchLongSeconds = 60.0f;
    static constexpr float kUrgentSeconds = 10.0f;
    static constexpr float kReportWindowSeconds = 30.0f;
    static constexpr float kReportSpread = 10.0f;
    static constexpr float kReportBase = 10.0f;
    static constexpr float kCueSpread = 5.0f;
    static constexpr float kIdleStep = 1.0f / 30.0f;
    static constexpr float kIdleLimit = 3.0f;
    static constexpr float kPauseSpread = 2.0f;
    static constexpr float kPauseTurnSpread = 0.5f;
    static constexpr float kLookSpareValue = 1.0f;
    static constexpr float kLookTurnSpread = 0.7f;
    static constexpr float kLookDistance = 6.0f;
    static constexpr float kLookPointDistance = 4.0f;
    static constexpr float kLookAngleScale = 1.5707964f;
    static constexpr float kNavDistanceInit = 0.0f;
    static constexpr float kDetourFactor = 2.0f;
    static constexpr float kHeightLimit = 2.5f;
    static constexpr float kNearMargin = 2.0f;
    static constexpr float kSearchApproachWeight = 1.0f;
    static constexpr float kTargetDistanceCap = 50.0f;
    static constexpr float kTargetSwitchMargin = 3.0f;
    static constexpr float kDefaultBlendTime = 0.2f;
    static constexpr float kUnit = 1.0f;

    BehaviourModule57() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;
    size_t GetLargestArgumentSize() const override { return sizeof(LookAroundArgs); }

    // lastPoint while it is set, else the status's reported place; false without either.
    bool GetSearchPoint(Vec4* out) const;
    // Back to the main state with everything the search acted on forgotten.
    void Restart();
    bool IsSearchEligible(Character* character) const;
    // out := the status's report, or a later kept one that is clearly nearer by path; nearer
    // (when asked) tells whether the one after that is nearer still. lastPoint := its place.
    void ComputeSearchTarget(SearchTarget* out, Character* character, bool* nearer);
    void FinishSearch();
    // Reports the search to the character's group: 0 lost, 1 periodic, 2 urgent, 3 final.
    void ReportSearch(int32_t type);
    // Shows the status's place and the seconds left of the search.
    void DrawDebug() const;

    static void EnterSearchApproachKnown(BehaviourModule57* module);
    static void EnterSearchWatch(BehaviourModule57* module);
    static void EnterSearchMain(BehaviourModule57* module);
    static void EnterSearchPause(BehaviourModule57* module);
    static void EnterSearchLookAround(BehaviourModule57* module, const LookAroundArgs& args);

    static const StateDescriptor kSearchApproachKnownState;
    static const StateDescriptor kSearchWatchState;
    static const StateDescriptor kSearchMainState;
    static const StateDescriptor kSearchPauseState;
    static const StateDescriptor kSearchLookAroundState;

    TimedStatus* Status() const;
    GameTime Now() const;

    uint8_t searchFlags = 0;
    uint8_t onceFlags = 0;
    GameTime lastStatusTime = 0;
    GameTime nextCueTime = 0;
    GameTime nextReportTime = kNeverTime;
    Vec4 lastPoint = kNoPosition;
    uint64_t spareWords[2] = {};
    Vec4 sparePoint = kNoPosition;
    int32_t savedPostureMode = 0;
    // The state the runner left last (its descriptor), kept by the states' exits.
    const StateDescriptor* leftState = nullptr;
};
