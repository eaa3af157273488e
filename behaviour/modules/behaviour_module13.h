#pragma once

// Module 13: the character roams between interaction points of kind 74. It walks to a free
// point and pauses there or uses it, by the point's sub-kind, then moves on to the next free
// one; without a free point it wanders to a point of kind 75; started outside its area it
// waits for a point; now and then it meets another member of its coordinator group at a spot
// on both their paths; it reports each change of point and each completed zone visit. Others
// ask it by message whether it may meet and whether it is free.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/interaction/interaction.h"
#include "engine/spatial/zone_tracker.h"

class Character;
class PointSequence;
struct BehaviourStateRecord;
struct StateDescriptor;

class BehaviourModule13 : public BehaviourModule {
public:
    static constexpr const char* kName = "point roaming";
    // Bits of roamFlags.
    static constexpr uint8_t kSwitchRequested = 0x01;
    static constexpr uint8_t kPointChosen = 0x02;
    static constexpr uint8_t kToldPostureFive = 0x04;

    static constexpr int32_t kRoamKind = 74;
    static constexpr int32_t kWanderKind = 75;
    static constexpr uint8_t kStartEntryKind = 67;  // where a roam that starts at a reference enters
    // The area record's flag that lets its characters roam, and the behaviour-state record's
    // roam-start request (bit 1 of its second flag byte).
    static constexpr uint8_t kRoamingArea = 0x20;
    static constexpr uint32_t kRoamStartRequest = 0x200;
    static constexpr uint64_t kUsingType = 0xe0b75b19922bd249;
    static constexpr uint64_t kMeetRequest = 0x1cd7d39e06758d92;
    static constexpr uint64_t kMeetRelease = 0x8509336fa5fbaef7;
    static constexpr uint64_t kMayMeetQuery = 0xd0a42daec238aeb;
    static constexpr uint64_t kIsFreeQuery = 0xb0f0131b88f551ec;
    static constexpr uint64_t kPointUsedEvent = 0x9d8be6aa20a2e649;
    static constexpr uint64_t kPointChangedEvent = 0xc9d998d5cb13a9eb;
    static constexpr uint64_t kZoneVisitedEvent = 0xee67dc711d1f1b73;
    static constexpr uint64_t kMeetingEvent = 0xe16082279c064e78;
    static constexpr uint64_t kPointIdKey = 0xd9971290b83be4c6;
    static constexpr uint64_t kZoneDataKey = 0xc755a623f50a24dd;
    static constexpr uint64_t kUseTask = 0x4dbd38d0af826c2e;
    static constexpr uint64_t kFaceTask = 0x5e3e0c49262ead4;
    static constexpr uint64_t kWalkController = 0x176112caa3b9e8c;
    static constexpr uint64_t kWanderController = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kNoRoamKeyA = 0x14c637317ceaa726;
    static constexpr uint64_t kNoRoamKeyB = 0xbec56a70b44ecd76;

    static constexpr GameTime kHoldSpan = 0x25800000000;     // 600 s
    static constexpr GameTime kPartnerSpan = 0x25800000000;  // 600 s
    static constexpr GameTime kMeetWait = 0x4b00000000;      // 75 s
    static constexpr GameTime kUseStart = 0xbb800000000;     // 3000 s

    static constexpr float kUnit = 1.0f;
    static constexpr float kDefaultBlendTime = 0.5f;
    static constexpr float kArriveRadius = 1.0f;
    static constexpr uint64_t kRoamMoveKey = 0x13a0a1b2c3d4e5f6;
    static constexpr float kAreaRadiusMax = 40.0f;
    static constexpr float kAreaMargin = 2.0f;
    static constexpr float kUseNear = 1.5f;
    static constexpr float kMeetNear = 4.0f;
    static constexpr float kDivertNearSq = 4.0f;
    static constexpr float kMeetStep = 2.0f;
    static constexpr float kMeetBack = 1.5f;
    static constexpr float kAgeNone = 1.0e6f;
    static constexpr float kAgeReady = 2.0f;
    static constexpr float kArriveSlow = 3.0f;
    static constexpr float kArriveNear = 0.5f;
    static constexpr float kPauseExtra = 1.0f;

    // What a switch into MeetPartner passes.
    struct MeetArgument {
        EntityHandle partner;
        Vec4 meetingSpot;
        uint8_t spotFlags;  // bit 0: the character stands at the spot already
    };

    BehaviourModule13();

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    size_t GetLargestStateSize() const override;
    size_t GetLargestArgumentSize() const override { return sizeof(MeetArgument); }

    static const StateDescriptor kPointPauseState;
    static const StateDescriptor kSeekPointState;
    static const StateDescriptor kAwaitPointState;
    static const StateDescriptor kWalkToPointState;
    static const StateDescriptor kPointUseState;
    static const StateDescriptor kMeetPartnerState;
    bool IsIn(const StateDescriptor* state) const;

    // The meeting request and release: the new count for a release (0 at count 0), the message
    // id otherwise.
    uint64_t CountMeeting(uint64_t message);
    bool GetZoneSnapshot(ZoneRef* out, float* seconds) const;
    static bool IsOutsideArea(const Character* character);
    static bool CanRoam(Character* character);
    static const PointSequence* GetMovementObject(const Character* character);
    bool FindNextPoint(Character* character);
    void GoToPointState(Character* character, bool fallback);
    void StartAtReferencePoint(Character* character, const BehaviourStateRecord* state);
    void UpdateZone(Character* character);
    void TrySeekMeeting(Character* character);
    // A request that names an object with a free roaming point sends the character there,
    // keeping the point it was going to as the next one unless the two lie close together.
    void DivertToEventPoint(Character* character);
    // The wait before a paused character resumes: its pool index n gives (-3n mod 8) steps.
    static int32_t PauseSteps(int32_t index);
    void SwitchTo(const StateDescriptor* state, const void* argument = nullptr, size_t size = 0);
    GameTime Now() const;

    int32_t savedPostureMode = 0;
    InteractionRecord currentPoint;
    InteractionRecord nextPoint;
    ZoneRef zone{0};
    GameTime zoneStamp = 0;
    uint8_t meetCount = 0;
    uint8_t roamFlags = 0;
};
