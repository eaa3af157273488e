#pragma once

// The route guide of table slot 53: while active, its character (the guide) leads another
// entity (the followed entity) along a route of at most 256 points, keeping a lead over it and
// choosing one of three gaits. The module keeps a table of the route's points with their
// options, nav locations and distances, refreshed every evaluation and rebuilt when the route
// changes.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "character/variants/chance_pattern.h"
#include "engine/core/game_time.h"
#include "engine/navigation/nav_location.h"
#include "engine/world/transform.h"

class Character;
class WorldEntity;
struct GaitMoveSet;
struct TargetLimits;
struct GuideRoute;
struct TypedPayload3419;
struct Task3382Params;
class RequestHolder;
struct ProfileRecord;

// The guide settings record (group kGuideSettingsGroup of the name registry).
struct GuideSettings {
    float firstValue;
    float arrivalValue;  // handed to every leg's move-to task
    float leadBandBackOffset;
    float leadOffset;  // also bounds the extrapolation before the route start
    float leadBandFrontOffset;
    int32_t gaitFloorValue;  // pace enumeration values
    int32_t gaitCeilingValue;
    const GaitMoveSet* moveSets[3];
    float lowerDwell[2];  // before lowering from gait 1, from gait 2 (seconds)
    float raiseDwell[2];  // before raising from gait 0, from gait 1 (seconds)
    uint8_t componentFlag;
    float idleRate;
    float approachBlendLimit;
    float freeAngle;
    float waitMin, waitMax;
    float facingIdleMin, facingIdleMax;
    float secondIdleMin, secondIdleMax;
    float paceScaleMin[3];
    float paceScaleMax[3];
    uint8_t waitAtWaitPoints;
    float waitFollowerDistanceLimit;
    float waitPaceLimit;
    float waitLeadMargin;
    int32_t pastTargetCeilingValue;
    float pastTargetBlendLimit;
    uint8_t farAheadSwitch;
    float farAheadDistance;  // kFarAheadByCeiling: chosen by the gait ceiling value
    float lookAheadStartLimit;
    float lookAheadPointLimit;
    uint8_t progressGate;
};

struct RoutePointEntry {
    // Bits of optionFlags.
    static constexpr uint8_t kStopPoint = 0x01;
    static constexpr uint8_t kWaitPoint = 0x02;
    static constexpr uint8_t kTopGait = 0x04;
    static constexpr uint8_t kHasFacing = 0x08;
    static constexpr uint8_t kHasOverrideA = 0x10;
    static constexpr uint8_t kHasOverrideB = 0x20;
    static constexpr uint8_t kRecentlyVisited = 0x40;
    static constexpr uint8_t kGuidePathReached = 0x80;
    // Bits of reachFlags.
    static constexpr uint8_t kFollowedReach = 0x01;
    static constexpr uint8_t kGuideReach = 0x02;

    Vec4 position{};
    Vec4 facing{};
    uint64_t pointTag = 0;
    float alongDistance = 0.0f;
    float overrideA = 0.0f;
    float overrideB = 0.0f;
    NavLocationHandle navLocation{};
    float distanceToFollowed = 0.0f;
    float distanceToGuide = 0.0f;
    float followedPathDistance = 0.0f;
    float guidePathDistance = 0.0f;
    int32_t visitTime = 0;
    Vec4 visitPosition{};
    uint8_t optionFlags = 0;
    uint8_t reachFlags = 0;
};

class BehaviourModule53 : public BehaviourModule {
public:
    // The module's name text; its hash is the module's id unless the module sets its own.
    static constexpr const char* kName = "BehaviourModule53";
    static constexpr int32_t kMaxPoints = 256;
    static constexpr int32_t kSampleCount = 4;
    static constexpr uint64_t kGuideSettingsGroup = 0x89c3b07b545891f;
    // The far-ahead distance that leaves the choice to the gait ceiling value.
    static constexpr float kFarAheadByCeiling = -1.0f;

    // Keys of the per-point values of the route's info record.
    static constexpr uint64_t kPointTagKey = 0xdd4199ea69076b90;
    static constexpr uint64_t kStopPointKey = 0x4b886ed4eb5d8827;
    static constexpr uint64_t kWaitPointKey = 0xccb8022a8d58e048;
    static constexpr uint64_t kTopGaitKey = 0x6d3429d364189044;
    static constexpr uint64_t kHasFacingKey = 0xee4f1021ce497b0e;
    static constexpr uint64_t kOverrideAKey = 0xe5f36f2d97705ff1;
    static constexpr uint64_t kOverrideBKey = 0x5b041a3a04a9e9a9;

    // Bits the evaluation sets in the guide's override flag byte.
    static constexpr uint8_t kGuidingOverride = 0x20;
    static constexpr uint8_t kOnFootOverride = 0x10;
    // The look target of the catch-up request on the follower.
    static const TargetLimits kCatchUpTarget;

    // Bits of moduleFlags.
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint8_t kTableValid = 0x04;
    static constexpr uint8_t kLookAheadTaken = 0x08;
    static constexpr uint8_t kPastTarget = 0x10;
    static constexpr uint8_t kFarAhead = 0x20;
    static constexpr uint8_t kFacingMode = 0x40;
    static constexpr uint8_t kCatchUpPosted = 0x80;

    BehaviourModule53();
    ~BehaviourModule53() override;

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    // The per-frame evaluation: table refresh, progress, lead, target point and gait table.
    bool Update(Character* character) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static void BindGuideRequest(BehaviourModule53* module, Character* character);
    static bool IsBound(const BehaviourModule53* module);
    // Fills the table from the bound route (at most kMaxPoints points); true.
    static bool FillRouteTable(BehaviourModule53* module);
    static RoutePointEntry* GetPointEntry(BehaviourModule53* module, int32_t index) {
        return &module->points[index];
    }
    // The along-route distance of a position: negative before the route start.
    static float AlongDistanceOf(const GuideRoute* route, const Vec4& position);
    static Vec4 RoutePositionAt(const GuideRoute* route, float s, float margin);
    // The location the handle names, made anew when it names none, followed when replaced.
    static void EnsureNavLocation(NavLocationHandle* handle, const Vec4& position);
    // The per-point refresh of one evaluation (M followed position, P guide position).
    static void RefreshPoints(BehaviourModule53* module, Character* guide, uint64_t followedLocation,
                              bool prepared, const Vec4& followed, const Vec4& guidePosition);
    static void SelectPace(BehaviourModule53* module, Character* guide);
    static float GaitValueAtSpeed(const BehaviourModule53* module, const Character* character);
    static bool CanProceed(const BehaviourModule53* module);
    // How far the character still travels to `point`: along its path when it has one.
    static float EstimateTravelDistance(const Character* character, const Vec4& point);

    // Takes up the request's equip mode once the character has been left alone long enough;
    // nothing for a character without an event tracker.
    static void ApplyEquipment(const BehaviourModule53* module, Character* character);
    // Has the character look at the followed entity: as the distinguished character when it is
    // that one, else as an entity.
    static void RequestTargetOnFollowed(const BehaviourModule53* module, Character* character,
                                        GameTime duration, int32_t priority, const TargetLimits* key,
                                        uint8_t flag);

    // Carrier routines.
    static Character* GetCarrierOf(Character* character);
    static Character* GetOwnOccupantOrSelf(Character* character);
    static WorldEntity* GetFollowedRider(const BehaviourModule53* module);
    static Character* GetFollowedCarrier(const BehaviourModule53* module);

    static void SwitchToAtPointState(BehaviourModule53* module);
    static void SwitchToWalkState(BehaviourModule53* module);
    static void SwitchToEngageState(BehaviourModule53* module);
    static const StateDescriptor* AtPointState();
    static const StateDescriptor* WalkState();
    static const StateDescriptor* EngageState();

    // The leg toward the target point: false without a target or while the guide may not go on.
    static bool StartLeg(BehaviourModule53* module);
    // The walk: arrival, a new leg or the target moving on, the pace and the route's end.
    static bool WalkTick(BehaviourModule53* module);
    // The idle sequence at the arrived point.
    static bool AtPointTick(BehaviourModule53* module, GameTime entered);
    static void EngageTick(BehaviourModule53* module);
    // The id the guide's event tracker stored this session, when it holds one.
    static bool SessionId(const Character* guide, uint64_t* id);
    static void StartFacingIdle(BehaviourModule53* module);
    static void PushIdleTask(BehaviourModule53* module, const Task3382Params& params);
    // Marks the guide's request done once.
    static void MarkRequestDone(RequestHolder* holder);
    // The facing the guide takes on its way to and at the arrived point, in the guide's frame:
    // the arrival direction turned toward the follower (or back along the route while the two
    // are apart), at most the limit, by the random phase within the free angle. `turnSide`
    // carries the side of the turn from one leg to the next.
    static Vec4 ComputeMoveDirection(BehaviourModule53* module, Character* guide, int32_t* turnSide);
    // Whether the guide walks while looking back at the followed entity.
    static bool DecideFacingMode(const BehaviourModule53* module);
    // Debug text of the guide's state: the runner state, and at a point how long until the
    // guide engages and where its idle sequence stands. Read only by debug displays.
    const char* DescribeState() const;
    static void SetFacingMode(BehaviourModule53* module, bool on);
    // A fresh random phase, and the idle pattern one step on.
    static void Rearm(BehaviourModule53* module);
    // Facing is on, and was last turned off less than 660 s ago.
    static bool IsFacingRecent(const BehaviourModule53* module, const Character* character);
    // The time since the follower was near, coarsened past 300 s; under that, 150 s while the
    // two parted less than 150 s ago, else 150 s and the smallest step more.
    static GameTime TimeSinceContactBucket(const BehaviourModule53* module, const Character* character);
    // The developer toggle for walking while looking back at the followed entity.
    static uint8_t facingToggle;

    TypedPayload3419* guideRequest = nullptr;
    WorldEntity* followedEntity = nullptr;
    const GuideSettings* guideSettings = nullptr;
    const GuideRoute* route = nullptr;
    ChancePattern idleChance{};
    GameTime lastNearTime = 0;
    GameTime lastApartTime = 0;
    RoutePointEntry points[kMaxPoints];
    uint64_t routeId = 0;
    int32_t pointCount = 0;
    int32_t progressSampleCount = 0;
    float progressSamples[kSampleCount] = {};
    int32_t progressSampleIndex = 0;
    float measuredSpeed = 0.0f;
    float smoothedSpeed = 0.0f;
    float progressGap = 0.0f;
    float smoothedProgressGap = 0.0f;
    float paceBase = 0.0f;
    float paceExtra = 0.0f;
    float paceWanted = 0.0f;
    float randomPhase = 0.0f;
    Vec4 anticipatedPosition{};
    int32_t nearestPointIndex = 0;
    Vec4 nearestPointPosition{};
    int32_t followedPointIndex = 0;
    Vec4 followedRoutePosition{};
    float ownProgress = 0.0f;
    int32_t ownSegmentIndex = 0;
    float leadProgress = 0.0f;
    Vec4 leadPosition{};
    float targetProgress = 0.0f;
    Vec4 targetRoutePosition{};
    float goalProgress = 0.0f;
    Vec4 goalPosition{};
    int32_t targetPointIndex = 0;
    int32_t furthestPointIndex = 0;
    int32_t arrivedPointIndex = 0;
    int32_t leadMode = 0;
    uint8_t waitStep = 0;
    GameTime waitStartTime = kNeverTime;  // the at-point state's entry, never outside it
    GameTime nextWaitActionTime = 0;
    float speedSpringVelocity = 0.0f;
    float gapSpringVelocity = 0.0f;
    int32_t gait = 0;
    GameTime gaitLoweredTime = 0;
    GameTime gaitRaisedTime = 0;
    GameTime facingOnTime = 0;
    GameTime facingOffTime = 0;
    float paceScale = 0.0f;
    const GaitMoveSet* gaitMoveSet = nullptr;
    int32_t turnSide = 0;
    float gaitSpeeds[3] = {};
    float gaitValues[3] = {};
    uint8_t moduleFlags = 0;

    // The calling thread's measure of the evaluations past their stop and binding tests.
    static const ProfileRecord* GetEvaluationProfile();
    // The developer menu's switch: while it is on, every evaluation announces its guide.
    static uint8_t debugAnnounce;
    static constexpr uint64_t kDebugAnnounceMessage = 0xba4edaad22c87523;
};
