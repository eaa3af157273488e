/*
 * Leads a followed entity along a route by keeping the guide a set distance ahead of it. Update
 * binds the request again, refreshes a table of route points, estimates how far along the route
 * the follower is, places a goal ahead of that and picks a target point. Three runner states act
 * on the result: one walks a leg, one idles at a point and one engages for a stored id. They share
 * the module's fields, and a difference between targetPointIndex and arrivedPointIndex tells a
 * state that a new leg is due. The steps of the evaluation read each other's results, so their
 * order in Update must be kept.
 */
#include "behaviour/modules/behaviour_module53.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "character/class/override_source.h"
#include "character/class/pose_values.h"
#include "character/variants/character_variants.h"
#include "components/table_parts.h"
#include "engine/actors/sight_world.h"
#include "engine/animation/animation.h"
#include "engine/animation/clip_key_tracks.h"
#include "engine/animation/graph_record_types.h"
#include "engine/core/random.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/guide_route.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/nav_query.h"
#include "engine/navigation/point_sequence.h"
#include "engine/players/play_mode.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/line_tests.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity.h"
#include "engine/world/entity_keyed_records.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/location_ref.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/event_tracker.h"
#include "knowledge/gait_range.h"
#include "knowledge/route_visit_log.h"
#include "options/frame_state.h"
#include "options/spring_damper.h"
#include "targeting/look/target_request.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/taskd828.h"
#include "world/attached_state.h"

namespace {

// ---- the table's constants ----
constexpr float kVerticalFactor = 2.0f;  // a climb counts double in the straight distances
constexpr float kFallbackFactor = 1.5f;  // a follower's unreachable path: its straight distance, longer
// Compared with a squared length, so a vector of length 0.001 or less counts as having no
// direction.
constexpr float kDirectionEpsilon = 1.0e-6f;
constexpr Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
// The guide's leg: its controller, navigation mode and events.
constexpr uint64_t kGuideControllerType = 0xa1b073aa819d8bc9;
constexpr float kGuideControllerSeconds = 2.0f;
constexpr int32_t kGuideNavAgentMode = 5;
constexpr uint64_t kLegStartEvent = 0xed67409151e9d3df;
constexpr uint64_t kArrivalEvent = 0x92f1ef566a21c523;
// The route is complete once the guide is this many gait values from the last point.
constexpr float kLastPointReach = 1.0f;
// The idle at a point faces the followed entity this long.
constexpr GameTime kFacingIdleTime = GameTime{1200} << 32;
// Meanwhile the guide looks at the followed entity for (r + 1) times this many seconds.
constexpr double kIdleLookSeconds = 2.0;
constexpr int32_t kIdleLookPriority = 3;
constexpr TargetLimits kIdleLookTarget{20.0f, 0.0f, 180.0f};
// The wait at a point after which a stored id engages the guide without its flag.
constexpr GameTime kEngageAfterWait = GameTime{600} << 32;
// The leg's looks: at the follower for (r + 1) times kIdleLookSeconds, then along the path
// ahead for r times the spread plus the base (seconds).
constexpr TargetLimits kLegLookTarget{25.0f, 0.0f, 180.0f};
constexpr TargetLimits kPathLookTarget{15.0f, 0.0f, 120.0f};
constexpr int32_t kLegLookPriority = 2;
constexpr int32_t kPathLookPriority = 3;
constexpr double kPathLookSpread = 2.0;  // K2
constexpr double kPathLookBase = 3.0;    // K3
// While walking and looking back the guide first walks on this long before it turns its move.
constexpr GameTime kFacingSettle = GameTime{600} << 32;
// Facing counts as recent this long after it was turned off.
constexpr GameTime kFacingRecent = GameTime{660} << 32;
// The follower counts as apart after this long out of reach, and as only just back before this.
constexpr GameTime kContactLong = GameTime{300} << 32;
constexpr GameTime kContactShort = GameTime{150} << 32;
// The turn from the arrival direction toward the reference (degrees): the caps on foot and
// riding, the fixed turn that carries the last leg's side over, and the blend's terms.
constexpr float kTurnCapOnFoot = 90.0f;
constexpr float kTurnCapRiding = 45.0f;
constexpr float kSideTurn = 0.2f;  // radians
constexpr float kTurnBackDistance = 2.0f;
constexpr float kArrivalLookAhead = 2.0f;
constexpr float kBlendSineLimit = 0.05f;
constexpr float kArrivalBlend = 0.5f;  // the share of the route just past the point
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kFacingThreshold = 1.0e-3f;
// Settings that use this default are taken only when zero or above, so a negative value means
// absent and an explicit 0 still counts.
constexpr float kMissingFloat = -1.0f;
// An unlikely integer instead of 0, because ReadOptionBits has to tell a key that is absent from
// one that was set to 0.
constexpr int32_t kMissingInt = static_cast<int32_t>(0xdeafbabeu);
constexpr float kVisitUnitFactor = 1.0f;  // visit times in whole seconds
// A point never visited: the never stamp in the visit unit.
constexpr int32_t kInitialVisitTime = -(1 << 30);
constexpr GameTime kRecentVisit = SecondsToWorldTime(150);
constexpr float kNavLocationRadius = 1.0f;
constexpr float kNavLocationHeight = 2.0f;
constexpr int32_t kNavLayerRecord = 0;  // the fixed record of the nav layer

// ---- the evaluation's constants ----
constexpr float kKnownSeconds = 3.0f;
constexpr float kGoalLookAhead = 1.0f;
constexpr Vec4 kAnticipationLimit{4.0f, 1.0f, 4.0f, 0.0f};
// A followed entity that is no character is anticipated this share of the way to its body.
constexpr Vec4 kBodyAnticipation{0.5f, 0.0f, 0.5f, 0.0f};
constexpr float kRouteMarginExtra = 1.0f;
constexpr float kLeadCosineLimit = 0.9f;
constexpr float kLeadDistanceD1 = 6.0f;
constexpr float kLeadDistanceD2 = 12.0f;
constexpr float kLeadProgressJump = 8.0f;
constexpr float kDetourAtD2 = 4.0f;
constexpr float kDetourFarDistance = 30.0f;
constexpr float kDetourAtFar = 12.0f;
constexpr float kVelocityWeight = 0.5f;  // F3
constexpr float kRateWeight = 0.5f;      // F4
constexpr float kRateCapOnFoot = 6.0f;
constexpr float kRateCapCarried = 15.0f;
constexpr float kSpeedOmega = 4.0f;
constexpr float kGapOmega = 3.0f;
constexpr float kLookAheadOffRoute = 3.0f;
constexpr float kSmallLength = 1.0e-3f;
constexpr float kLargeRatio = 1.0e6f;
constexpr float kRatioR = 1.6f;
constexpr float kAheadA0 = 2.0f;
constexpr float kRatioR1 = 1.1f, kGapG1 = 2.0f;
constexpr float kRatioR2 = 1.3f, kSlopeS2 = 2.0f, kGapG2 = 6.0f;
constexpr float kRatioR3 = 1.5f, kSlopeS3 = 4.0f, kGapG3 = 12.0f;
constexpr float kLeadShrinkStart = 1.0f;  // C1
constexpr float kLeadShrinkScale = 1.0f;  // S1
constexpr float kLeadShrinkLimit = 4.0f;  // V
constexpr float kGoalNearDistance = 2.0f;
constexpr float kGoalNearBonus = 2.0f;  // the tuning value of the near end
constexpr float kGoalSpeedCapOnFoot = 6.0f;
constexpr float kGoalSpeedCapCarried = 12.0f;
constexpr float kGoalReachFree = 4.0f;       // B0
constexpr float kGoalReachBlocked = 2.0f;    // B1
constexpr float kWalkGaitWeight = 1.5f;      // K1
constexpr float kUnreachedExtra = 2.0f;      // K2
constexpr float kHeadingAway = -0.5f;        // K3
constexpr float kHeadingOn = 1.0f;           // K4
constexpr float kHeadingAwayFactor = 0.25f;  // the tuning value A
constexpr float kHeadingOnFactor = 1.0f;     // the tuning value B
constexpr float kFarTravel = 3.0f;           // K5
constexpr float kNearFactor = 0.5f;          // K6
constexpr float kArrivedPull = -1.0f;        // K7
constexpr float kTargetDetour = 1.0f;
constexpr float kAtPointPull = 2.0f;         // K10
constexpr float kAtPointPullSeconds = 3.0f;  // K11
constexpr float kWantedReachStep = 1.0f;
constexpr float kWantedVisitStep = 2.0f;
constexpr GameTime kApartTooLong = SecondsToWorldTime(300);
constexpr float kWaitActivitySeconds = 10.0f;
constexpr float kWaitAtPointSeconds = 5.0f;
constexpr float kWaitBackMargin = 1.0f;
// Indexed by the result of GaitOfPace, which lies between 0 and 2, so the array must keep one
// entry for each gait.
constexpr float kFarAheadByGait[3] = {10.0f, 15.0f, 25.0f};

// ---- the equipment's and the look requests' constants ----
constexpr int32_t kEquipPlayMode = 3;
constexpr int32_t kEquipModeCode = 2;
// The upper 32 bits hold the whole part of a time: 0xc4e is 3150, and 0x2d0 in the next constant
// is 720.
constexpr GameTime kTrackerQuiet = 0xc4e00000000;  // 3150 s since the tracker's third stamp
constexpr GameTime kItemSettled = 0x2d000000000;   // 720 s since the current item changed
constexpr float kCatchUpSpread = 2.0f;             // K8
constexpr float kCatchUpBase = 1.0f;               // K9

// ---- the gait choice's constants ----
constexpr float kOffRouteDistance = 5.0f;
constexpr float kPaceScaleUpper = 1.5f;
constexpr float kLeadOffsetExtra = 1.0f;
constexpr float kDeadZone = 0.5f;
constexpr float kOffRouteCap = 4.0f;
constexpr float kOffRouteScale = 1.0f;
constexpr float kPastSpeedAt = 2.0f, kPastFactorAt = 0.5f, kPastScale = 1.0f;  // k1, k2, k3
constexpr float kGapLow = -1.0f, kGapLowFactor = 0.5f;                         // k4, k5
constexpr float kLeadWeight = 1.0f, kNoLeadWeight = 0.5f;                      // k6, k7
constexpr float kPaceLimitOnFoot = 4.0f;
constexpr float kPaceLimitCarried = 8.0f;
constexpr float kBlendBelowTop = 0.6f, kBlendAtTop = 0.4f;
constexpr float kBlendAtLow = 0.6f, kBlendAboveLow = 0.4f;
constexpr float kPaceScaleFloor = 0.5f, kPaceScaleCeiling = 2.0f;  // c1, c2
constexpr GameTime kRaiseSettle = SecondsToWorldTime(240);
constexpr GameTime kLowerSettle = SecondsToWorldTime(300);
constexpr float kSlowSpeedFactor = 0.25f;  // k of the gait-0 value

Vec4 Horizontal(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

// The length is tested before the division, so a zero vector gives the fallback instead of a
// division by zero. Callers that want no direction to count as nothing pass a zero vector as the
// fallback, as WalkCorrection does.
Vec4 NormalisedOr(const Vec4& v, const Vec4& fallback) {
    const float squared = Dot3(v, v);
    if (squared <= kDirectionEpsilon) return fallback;
    return v * (1.0f / std::sqrt(squared));
}

// The vertical part of the difference counts more than the horizontal one.
float ScaledDistance(const Vec4& a, const Vec4& b) {
    // A point 3 away across and 2 up measures 5, not 3.6: the climb doubles to 4 and the root of 9
    // + 16 is 5.
    Vec4 d = a - b;
    d.y *= kVerticalFactor;
    return Length3(d);
}

float FrameSeconds(const BehaviourModule53* module) {
    return static_cast<float>(TimeToSeconds(BehaviourModule::GetOwnerClock(module)->elapsed));
}

// Without a current state the answer is 0, the same as for a state entered just now.
float SecondsInState(const BehaviourModule53* module) {
    const RunnerState* state = module->runner.GetCurrent();
    if (state == nullptr) return 0.0f;
    return static_cast<float>(TimeToSeconds(ModuleSteps::Now(module) - state->entryTime));
}

// States are told apart by the address of their descriptor, so the constants below must stay the
// single instances that both the switches and the accessors use. The current state is tested
// first, since a runner may have none.
bool InState(const BehaviourModule53* module, const StateDescriptor* descriptor) {
    return module->runner.GetCurrent() != nullptr && module->runner.GetCurrentDescriptor() == descriptor;
}

// A pace enumeration value as a gait index: walk, run and sprint are themselves; the values the
// locomotion cannot carry out count as the top gait.
int32_t GaitOfPace(int32_t value) {
    // Both ends are clamped, so -1 becomes 0 and 5 becomes 2. The result is used directly as an
    // index into arrays of three gaits, which makes the clamp a bounds check as well.
    return std::clamp(value, 0, 2);
}

// The guide request's route key travels in the payload's object word.
uint64_t RouteKeyOf(const TypedPayload3419* request) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(request->object));
}

uint64_t RouteIdOf(const GuideRoute* route) {
    return Route::Info(route)->id;
}

// Progress before the start is negative and is read as 0 here, so a place ahead of the first point
// gets the direction of the route's first stretch. A segment without length yields the default
// direction.
Vec4 RouteDirectionAt(const GuideRoute* route, float s) {
    const RouteSegmentPos place = Route::SegmentAt(route, std::max(0.0f, s));
    return NormalisedOr(Route::SegmentDirection(route, place.segment, 0.0f), kDefaultDirection);
}

// The cast through 32 bits keeps the upper half zero, so an id of -1 becomes 0xffffffff rather
// than a value with all 64 bits set. The same key has to be used to prepare the location and to
// query paths from it.
uint64_t LocationIdOf(const WorldEntity* entity) {
    return static_cast<uint64_t>(static_cast<uint32_t>(entity->id));
}

// A character supplies its own probe position for the navigation query; other entities are probed
// at their transform.
Vec4 ProbePositionOf(WorldEntity* entity) {
    if (Character* character = Character::CastAny(entity)) {
        Vec4 probe{};
        character->GetProbePosition(&probe);
        return probe;
    }
    return entity->transform.position;
}

// An entity that is no character reports zero velocity. MeasureLeadSpeed then gets nothing from
// its velocity term and works from the change in route progress alone.
Vec4 VelocityOf(WorldEntity* entity) {
    Vec4 velocity{};
    if (Character* character = Character::CastAny(entity)) character->GetVelocity(&velocity);
    return velocity;
}

// Two different values stand for a missing path, and both must be tested. A negative stored
// distance means something else, that no distance has been set yet, and callers check for it
// separately.
bool IsUnreachable(float distance) {
    return distance >= kUnreachablePathDistance || distance == kNoNavDistance;
}

// ---- the three states ----
class GuideState : public RunnerState {
public:
    // The module's evaluation decides whether the guide goes on; each state keeps working.
    bool IsIdle() const override { return true; }

protected:
    BehaviourModule53* Module() const { return static_cast<BehaviourModule53*>(owner); }
    Character* Guide() const { return Module()->owner; }
};
// Entering stamps the start of the wait and rewinds the idle sequence to step 0. Leaving cancels
// the idle task, so it does not compete with the task of the next state, and clears the stamp that
// DescribeState reads while this state is current.
class GuideAtPointState : public GuideState {
public:
    void Enter(const void* /*argument*/) override {
        Module()->waitStartTime = ModuleSteps::Now(Module());
        Module()->waitStep = 0;
    }
    bool Tick() override { return BehaviourModule53::AtPointTick(Module(), Module()->waitStartTime); }
    void Exit() override {
        ModuleSteps::CancelTask(Guide());
        Module()->waitStartTime = kNeverTime;
    }
};
// The result of StartLeg is ignored on entry because WalkTick calls it again when no move task
// runs and the target differs from the point last set off for. Leaving puts the pose scalar back
// to one, since SelectPace's scale is applied to the entity during the walk.
class GuideWalkState : public GuideState {
public:
    void Enter(const void* /*argument*/) override { BehaviourModule53::StartLeg(Module()); }
    bool Tick() override { return BehaviourModule53::WalkTick(Module()); }
    void Exit() override {
        SetEntityPoseScalarOne(Guide());
        ModuleSteps::CancelTask(Guide());
    }
};
// Entering does the work of a tick at once, so the engage task does not wait for the next one.
// EngageTick can switch back to the walk, but WalkTick and AtPointTick both test SessionId before
// they switch here.
class GuideEngageState : public GuideState {
public:
    void Enter(const void* /*argument*/) override { BehaviourModule53::EngageTick(Module()); }
    bool Tick() override {
        BehaviourModule53::EngageTick(Module());
        return true;
    }
    void Exit() override { ModuleSteps::CancelTask(Guide()); }
};

constexpr StateDescriptor kAtPointState =
    MakeStateDescriptor<GuideAtPointState>("BehaviourModule53::AtPointState");
constexpr StateDescriptor kWalkState = MakeStateDescriptor<GuideWalkState>("BehaviourModule53::WalkState");
constexpr StateDescriptor kEngageState =
    MakeStateDescriptor<GuideEngageState>("BehaviourModule53::EngageState");

}  // namespace

BehaviourModule53::BehaviourModule53() : BehaviourModule(kName) {
    ChancePattern::Reset(&idleChance);
    // FillEntry destroys an entry's old navigation location before it writes the new data, so the
    // entries have to start with a reset handle.
    for (RoutePointEntry& entry : points) entry = RoutePointEntry{};
    moduleFlags &= static_cast<uint8_t>(~(kStopRequested | kTableValid));
}

BehaviourModule53::~BehaviourModule53() {
    // The loop covers the whole array, not just pointCount entries. A refill for a shorter route
    // leaves the later entries untouched, and those may still own locations made for a longer one.
    for (RoutePointEntry& entry : points)
        NavLocationService::Destroy(NavLocationHandle::Resolve(entry.navLocation));
}

const StateDescriptor* BehaviourModule53::AtPointState() {
    return &kAtPointState;
}
const StateDescriptor* BehaviourModule53::WalkState() {
    return &kWalkState;
}
const StateDescriptor* BehaviourModule53::EngageState() {
    return &kEngageState;
}

void BehaviourModule53::SwitchToAtPointState(BehaviourModule53* module) {
    StateRunner::SwitchTo(&module->runner, &kAtPointState);
}
void BehaviourModule53::SwitchToWalkState(BehaviourModule53* module) {
    StateRunner::SwitchTo(&module->runner, &kWalkState);
}
void BehaviourModule53::SwitchToEngageState(BehaviourModule53* module) {
    StateRunner::SwitchTo(&module->runner, &kEngageState);
}

// The result covers the three states named here; a new state class must be added to the list or
// its size is not taken into account.
size_t BehaviourModule53::GetLargestStateSize() const {
    return std::max({sizeof(GuideAtPointState), sizeof(GuideWalkState), sizeof(GuideEngageState)});
}

// ---- binding ----

void BehaviourModule53::BindGuideRequest(BehaviourModule53* module, Character* character) {
    // All four pointers are cleared first, so any early return below leaves at least one of them
    // null and IsBound answers false. Update repeats the binding on each call, which means a
    // request or entity that has gone is noticed there rather than used through an old pointer.
    module->guideRequest = nullptr;
    module->followedEntity = nullptr;
    module->guideSettings = nullptr;
    module->route = nullptr;
    if (character->requestSlot == nullptr) return;
    module->guideRequest = TypedPayload3419::Cast(character->requestSlot);
    if (module->guideRequest == nullptr) return;
    WorldEntity* followed = module->guideRequest->target.Resolve();
    if (followed == nullptr) return;
    module->followedEntity = followed;
    module->route = NavGraph::FindNode(NavGraph::GlobalRoutes(), RouteKeyOf(module->guideRequest), 0);
    if (module->route == nullptr) return;
    module->guideSettings = static_cast<const GuideSettings*>(
        NameRegistry::GetGroup(kGuideSettingsGroup, module->guideRequest->definitionName, 0));
}

// All four are needed because the binding can stop part way: with a followed entity found but no
// route under the request's key, the request and entity are set while the route and settings stay
// null.
bool BehaviourModule53::IsBound(const BehaviourModule53* module) {
    return module->guideRequest != nullptr && module->followedEntity != nullptr &&
           module->guideSettings != nullptr && module->route != nullptr;
}

// ---- the route-point table ----

float BehaviourModule53::AlongDistanceOf(const GuideRoute* route, const Vec4& position) {
    const float along = Route::DistanceAlong(route, position);
    if (along > 0.0f || Route::PointCount(route) == 0) return along;
    // DistanceAlong gives nothing positive before the start, so the position is projected on the
    // line of the first segment instead. A position 3 in front of point 0 gets -3, which lets the
    // evaluation tell how far short of the route someone is.
    const Vec4 direction = NormalisedOr(Route::SegmentDirection(route, 0, 0.0f), kDefaultDirection);
    return Dot3(direction, position - Route::PointPosition(route, 0));
}

Vec4 BehaviourModule53::RoutePositionAt(const GuideRoute* route, float s, float margin) {
    if (Route::PointCount(route) == 0) return kNoPosition;
    if (s >= 0.0f) return Route::PositionOnSegment(route, Route::SegmentAt(route, s));
    // The mirror of AlongDistanceOf for negative progress: the route is extended backwards in a
    // straight line, but no further than the margin. With a margin of 4, progress -10 gives the
    // place 4 before point 0.
    const Vec4 direction = NormalisedOr(Route::SegmentDirection(route, 0, 0.0f), kDefaultDirection);
    return Route::PointPosition(route, 0) + direction * std::max(s, -margin);
}

void BehaviourModule53::EnsureNavLocation(NavLocationHandle* handle, const Vec4& position) {
    NavLocationObject* location = NavLocationHandle::Resolve(*handle);
    // A handle that no longer resolves is treated like one that was never made, and a new location
    // is created at the point. This lets RefreshPoints call the method on each evaluation without
    // tracking which entries already have one.
    if (location == nullptr) {
        const NavLocationRequest request{
            position, kNavLocationRadius, kNavLocationHeight, &kNavLayerRecord, 127, 1, kNoPosition};
        *handle = NavLocationHandle::Make(NavLocationService::Create(request));
        return;
    }
    // A location flagged as replaced is followed to its successor. When no successor is returned
    // the old handle stays, and the next evaluation looks again.
    if ((location->flags & NavLocationObject::kReplaced) == 0) return;
    if (NavLocationObject* replacement = NavLocationObject::GetReplacement(location))
        *handle = NavLocationHandle::Make(replacement);
}

namespace {

// Option bits 0 to 3: bits 0 and 1 default to on, bits 2 and 3 to off.
uint8_t ReadOptionBits(const RouteInfo* info, int32_t index) {
    struct Option {
        uint64_t key;
        uint8_t bit;
        bool missingOn;
    };
    static constexpr Option kOptions[] = {
        {BehaviourModule53::kStopPointKey, RoutePointEntry::kStopPoint, true},
        {BehaviourModule53::kWaitPointKey, RoutePointEntry::kWaitPoint, true},
        {BehaviourModule53::kTopGaitKey, RoutePointEntry::kTopGait, false},
        {BehaviourModule53::kHasFacingKey, RoutePointEntry::kHasFacing, false},
    };
    uint8_t bits = 0;
    for (const Option& option : kOptions) {
        // An absent key takes the option's default, while an explicit value decides by being
        // nonzero. A point without the stop key is therefore a stop point, and one with the value
        // 0 is not.
        const int32_t value = RouteInfo::GetInt(info, option.key, index, kMissingInt);
        const bool on = value == kMissingInt ? option.missingOn : value != 0;
        if (on) bits |= option.bit;
    }
    return bits;
}

void FillEntry(RoutePointEntry* entry, const GuideRoute* route, int32_t index) {
    const RouteInfo* info = Route::Info(route);
    entry->position = Route::PointPosition(route, index);
    entry->alongDistance = BehaviourModule53::AlongDistanceOf(route, entry->position);
    // A negative distance means no path has been measured yet. RefreshPoints uses it to decide on
    // its fallback, and the searches over the table skip entries that still hold it.
    entry->followedPathDistance = -1.0f;
    entry->visitTime = kInitialVisitTime;
    entry->visitPosition = kNoPosition;
    entry->reachFlags = 0;
    // The table owns the locations it made; a refill starts with none.
    NavLocationService::Destroy(NavLocationHandle::Resolve(entry->navLocation));
    entry->navLocation = NavLocationHandle::Make(nullptr);
    entry->pointTag = RouteInfo::GetU64(info, BehaviourModule53::kPointTagKey, index, 0);
    // This assignment replaces the whole byte and so drops the override, visit and reach bits of
    // an earlier fill. The facing and override steps below change single bits and must come after
    // it.
    entry->optionFlags = ReadOptionBits(info, index);

    if ((entry->optionFlags & RoutePointEntry::kHasFacing) != 0) {
        const Transform transform = Route::PointTransform(route, index);
        const Vec4 facing = Horizontal(Transform::Rotate(&transform, kForwardAxis));
        const float length = Length3(facing);
        // A point whose forward axis is nearly vertical has no usable horizontal facing. The
        // option bit is then removed, so that readers which test the bit never use a facing that
        // was not written.
        if (length > kFacingThreshold) {
            entry->facing = facing * (1.0f / length);
        } else {
            entry->optionFlags &= static_cast<uint8_t>(~RoutePointEntry::kHasFacing);
        }
    }
    // An override of exactly 0 is accepted and flagged. The flag rather than the value tells
    // ComputeMoveDirection to prefer it over the setting.
    const float overrideA = RouteInfo::GetFloat(info, BehaviourModule53::kOverrideAKey, index, kMissingFloat);
    if (overrideA >= 0.0f) {
        entry->overrideA = overrideA;
        entry->optionFlags |= RoutePointEntry::kHasOverrideA;
    }
    const float overrideB = RouteInfo::GetFloat(info, BehaviourModule53::kOverrideBKey, index, kMissingFloat);
    if (overrideB >= 0.0f) {
        entry->overrideB = overrideB;
        entry->optionFlags |= RoutePointEntry::kHasOverrideB;
    }
}

}  // namespace

// The module must be bound, as the route is read without a test. Update calls this when the table
// is marked invalid, and the stored routeId is what it later compares to notice that the request
// names another route.
bool BehaviourModule53::FillRouteTable(BehaviourModule53* module) {
    // Routes longer than the table are followed up to its last entry.
    const int32_t count = std::min(Route::PointCount(module->route), kMaxPoints);
    module->pointCount = count;
    // The indices refer to entries of the old table, so they go back to -1 together with the
    // refill. The -1 in arrivedPointIndex also makes WalkTick start a fresh leg.
    module->nearestPointIndex = -1;
    module->followedPointIndex = -1;
    module->targetPointIndex = -1;
    module->furthestPointIndex = -1;
    module->arrivedPointIndex = -1;
    for (int32_t i = 0; i < count; ++i) FillEntry(&module->points[i], module->route, i);
    module->moduleFlags |= kTableValid;
    module->routeId = RouteIdOf(module->route);
    return true;
}

void BehaviourModule53::RefreshPoints(BehaviourModule53* module, Character* guide, uint64_t followedLocation,
                                      bool prepared, const Vec4& followed, const Vec4& guidePosition) {
    const uint64_t followedId = module->followedEntity->scriptId;
    const uint64_t guideId = guide->scriptId;
    const RouteVisitLog* log = RouteVisitLog::Get();
    const GameTime now = ModuleSteps::Now(module);
    for (int32_t i = 0; i < module->pointCount; ++i) {
        RoutePointEntry& entry = module->points[i];
        // The location must exist before NavPoint::Make, which builds the point for the path query
        // from this handle.
        EnsureNavLocation(&entry.navLocation, entry.position);
        entry.distanceToFollowed = ScaledDistance(entry.position, followed);
        entry.distanceToGuide = ScaledDistance(entry.position, guidePosition);

        const NavPoint point = NavPoint::Make(entry.position, entry.navLocation);
        uint8_t reached = 1;
        const float path = NavQuery::PathDistance(NavQuery::Global(), followedLocation, point, &reached);
        // A found path replaces the old distance. Without one, an earlier distance is kept as long
        // as the follower's location was not prepared, so a query that could not be answered
        // properly does not overwrite a good value.
        if (!IsUnreachable(path)) {
            entry.reachFlags = static_cast<uint8_t>((entry.reachFlags & ~RoutePointEntry::kFollowedReach) |
                                                    (reached != 0 ? RoutePointEntry::kFollowedReach : 0));
            entry.followedPathDistance = path;
        } else if (entry.followedPathDistance < 0.0f || prepared) {
            // The straight distance stands in for the missing path: a scaled distance of 10 is
            // stored as 15. The entry is also marked as reached by the follower, so the later
            // steps treat it like a measured one.
            entry.reachFlags |= RoutePointEntry::kFollowedReach;
            entry.followedPathDistance = entry.distanceToFollowed * kFallbackFactor;
        }

        // One answer is stored in two places: kGuidePathReached in the option byte, read by
        // WantedPoint and WalkCorrection, and kGuideReach in the reach byte, read through
        // GuideReaches. They have to change together. The distance is stored even when
        // unreachable, so readers must test the bit before they use it.
        const float guidePath = Character::NavDistanceTo(guide, entry.position, 0);
        const bool guideReached = !IsUnreachable(guidePath);
        entry.guidePathDistance = guidePath;
        entry.optionFlags = static_cast<uint8_t>((entry.optionFlags & ~RoutePointEntry::kGuidePathReached) |
                                                 (guideReached ? RoutePointEntry::kGuidePathReached : 0));
        entry.reachFlags = static_cast<uint8_t>((entry.reachFlags & ~RoutePointEntry::kGuideReach) |
                                                (guideReached ? RoutePointEntry::kGuideReach : 0));

        GameTime visit = kNeverTime;
        RouteVisitLog::GetVisitTime(log, &visit, followedId, guideId, module->routeId, i);
        const double visitUnits = static_cast<double>(visit) * kVisitUnitFactor / 4294967296.0;
        // The time is a fixed-point number with 32 fractional bits, so dividing by 2^32 leaves
        // whole units. The clamp comes before the cast because converting a double outside the
        // range of int32_t is undefined.
        entry.visitTime = static_cast<int32_t>(std::clamp(visitUnits, -2147483648.0, 2147483647.0));
        GameTime since = 0;
        RouteVisitLog::TimeSinceVisit(log, &since, now, followedId, guideId, module->routeId, i);
        if (since < kRecentVisit) {
            entry.optionFlags |= RoutePointEntry::kRecentlyVisited;
            // The follower's place is written on each evaluation within the recent window and left
            // alone afterwards. The entry therefore keeps the last place seen inside that window,
            // which TurnReference can turn the guide toward later.
            entry.visitPosition = followed;
        } else {
            entry.optionFlags &= static_cast<uint8_t>(~RoutePointEntry::kRecentlyVisited);
        }
    }
}

// ---- carriers ----

Character* BehaviourModule53::GetCarrierOf(Character* character) {
    // A character of the carrier variant counts as its own carrier; others are asked for the one
    // they ride. Null means on foot, and callers rely on that to choose speed caps, turn limits
    // and the on-foot override.
    if (CharacterVariantB::CastAny(character) != nullptr) return character;
    return Character::CastAny(character->carrierHandle.Resolve());
}

// Seat 0 is preferred over seat 1. When the result differs from the argument, the argument is
// itself a carrier with somebody aboard, which is how CanProceed and AtPointTick recognise that
// case.
Character* BehaviourModule53::GetOwnOccupantOrSelf(Character* character) {
    const CharacterVariantB* carrier = CharacterVariantB::CastAny(character);
    if (carrier == nullptr) return character;
    if (Character* first = CharacterVariantB::GetOccupantCharacter(carrier, 0)) return first;
    if (Character* second = CharacterVariantB::GetOccupantCharacter(carrier, 1)) return second;
    return character;
}

WorldEntity* BehaviourModule53::GetFollowedRider(const BehaviourModule53* module) {
    const CharacterVariantB* carrier = CharacterVariantB::CastAny(module->followedEntity);
    if (carrier == nullptr) return module->followedEntity;
    if (Character* first = CharacterVariantB::GetOccupantCharacter(carrier, 0)) return first;
    if (Character* second = CharacterVariantB::GetOccupantCharacter(carrier, 1)) return second;
    return module->followedEntity;
}

// The opposite direction of GetFollowedRider: this goes from rider to carrier, that one from
// carrier to rider. For an entity that is no character the rider is the entity itself and the
// carrier is null.
Character* BehaviourModule53::GetFollowedCarrier(const BehaviourModule53* module) {
    if (CharacterVariantB* carrier = CharacterVariantB::CastAny(module->followedEntity)) return carrier;
    if (Character* character = Character::CastAny(module->followedEntity))
        return Character::CastAny(character->carrierHandle.Resolve());
    return nullptr;
}

// ---- operations ----

bool BehaviourModule53::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    // The test binds for real, so even a refusal changes the module's pointers. Activate does not
    // depend on what is left here; it clears them and binds again.
    BindGuideRequest(this, character);
    return IsBound(this);
}

// Resets the state of the last run, takes up the character's overrides and controller slot, and
// only then binds the request. What is begun on the character here has its counterpart in End, so
// an addition to one usually needs one in the other.
void BehaviourModule53::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    const GameTime now = ModuleSteps::Now(this);
    character->moduleFrameFlags |= Character::kModuleFrameMark;
    if (GetCarrierOf(character) == nullptr) character->overrideFlags[0] |= kOnFootOverride;
    ItemHandler* items = CharacterComponentTable::GetItemHandler(character->GetComponentTable());
    if (items != nullptr) ItemHandler::CommandA(items);
    character->pointHoldingFlags |= Character::kPointHoldingModule;
    guideSettings = nullptr;
    guideRequest = nullptr;
    followedEntity = nullptr;
    route = nullptr;
    turnSide = 0;
    // Marking the table invalid is enough to have it rebuilt: the next Update fills it before
    // anything reads the points. The locations held by old entries are released in that refill or
    // in the destructor.
    moduleFlags &= static_cast<uint8_t>(~(kStopRequested | kTableValid | kFarAhead));
    lastNearTime = kNeverTime;
    lastApartTime = kNeverTime;
    facingOnTime = kNeverTime;
    facingOffTime = now;
    routeId = 0;
    pointCount = 0;
    targetPointIndex = -1;
    furthestPointIndex = -1;
    arrivedPointIndex = -1;
    targetProgress = -1.0f;
    goalProgress = -1.0f;

    for (float& sample : progressSamples) sample = 0.0f;
    progressSampleCount = 0;
    progressSampleIndex = 0;
    moduleFlags &= static_cast<uint8_t>(~(kPastTarget | kCatchUpPosted));
    measuredSpeed = -1.0f;
    // The value -1 marks the smoothed speed as unset, and FLT_MAX does the same for the smoothed
    // gap below. Each smoother then starts from its first measurement instead of creeping up from
    // an arbitrary number.
    smoothedSpeed = -1.0f;
    progressGap = 0.0f;
    smoothedProgressGap = FLT_MAX;
    paceScale = -1.0f;
    gait = 0;
    gaitMoveSet = nullptr;
    leadMode = 0;
    paceBase = -1.0f;
    paceExtra = -1.0f;
    paceWanted = -1.0f;
    gaitLoweredTime = kNeverTime;
    gaitRaisedTime = kNeverTime;

    Character::SetNavAgentMode(character, kGuideNavAgentMode);
    Character::BeginOverrideA(character, 1);  // switches A and B at level 1
    Character::BeginOverrideB(character, 1);
    Character::BeginOverrideC(character);
    if (character->controllerSlots != nullptr) {
        ControllerRequest request;
        request.type = kGuideControllerType;
        if (character->CanUseControllerSlot(1, request))
            ControllerSlots::ActivateInBothBanks(character->controllerSlots, 1, request,
                                                 kGuideControllerSeconds);
    }

    // The pointers were cleared above, so the binding has to be repeated before ApplyEquipment,
    // which does nothing without a request, and before the idle chance is seeded from the
    // settings.
    BindGuideRequest(this, character);
    ApplyEquipment(this, GetOwnOccupantOrSelf(character));
    randomPhase = RandomFloat01();
    if (guideSettings != nullptr) ChancePattern::RandomiseAtRate(&idleChance, guideSettings->idleRate);
}

// Gives back what Activate took: the controller slot, the navigation mode, the point-holding flag
// and the three overrides. The request is completed here as well, so a run that stops short of the
// last point still closes it, and one already done is left as it is.
void BehaviourModule53::End(Character* character) {
    Character::ResetControllerSlot(character, 1);
    if (character->requestSlot != nullptr) MarkRequestDone(character->requestSlot);
    Character::ClearOverrideId(character);
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    Character::ResetNavAgentMode(character);
    character->pointHoldingFlags &= static_cast<uint8_t>(~Character::kPointHoldingModule);
    Character::EndOverrideA(character);
    Character::EndOverrideB(character);
    Character::EndOverrideC(character);
}

const char* BehaviourModule53::DescribeState() const {
    // One buffer per thread: a debug display reads the text before it asks again.
    static thread_local char text[128];
    if (!InState(this, &kAtPointState)) {
        std::snprintf(text, sizeof text, "%s", GetStateName());
        return text;
    }
    const GameTime now = ModuleSteps::Now(this);
    // Both countdowns stop at zero rather than turning negative. The first shows only the time
    // part of the condition, as AtPointTick also needs a stored id before it engages.
    const double engageIn = TimeToSeconds(std::max<GameTime>(0, kEngageAfterWait - (now - waitStartTime)));
    const double nextIn = TimeToSeconds(std::max<GameTime>(0, nextWaitActionTime - now));
    std::snprintf(text, sizeof text, "%s engage in %.0f s, wait step %d, next in %.0f s", GetStateName(),
                  engageIn, static_cast<int32_t>(waitStep), nextIn);
    return text;
}

void BehaviourModule53::MarkRequestDone(RequestHolder* holder) {
    // A request is done once: a second arrival finds the done byte set.
    if (RequestHolder::IsEmpty(holder) || RequestHolder::IsDone(holder)) return;
    RequestHolder::Complete(holder);
}

uint64_t BehaviourModule53::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // The request is only noted. The next Update sees the flag and returns false, and End clears
    // it again.
    moduleFlags |= kStopRequested;
    return 0;
}

const TargetLimits BehaviourModule53::kCatchUpTarget{30.0f, 0.0f, 180.0f};

// The character passed in is the occupant when the guide is a carrier, since Activate and Update
// both go through GetOwnOccupantOrSelf. Update calls this on each evaluation, so the choice
// follows changes in the request, the play mode and the timers below.
void BehaviourModule53::ApplyEquipment(const BehaviourModule53* module, Character* character) {
    const EventTracker* tracker = character->eventTracker;
    if (tracker == nullptr || module->guideRequest == nullptr) return;
    const bool preferUsable = module->guideRequest->byteValue != 0;
    if (GetPlayMode() == kEquipPlayMode) {
        Character::SetModeCode(character, kEquipModeCode);
        if (preferUsable) {
            Character::EquipUsableItem(character, 0);
        } else {
            Character::EquipReadyItemOfKind4(character, 0);
        }
        return;
    }
    const GameTime now = ModuleSteps::Now(module);
    const EquipmentObject* equipment =
        CharacterComponentTable::GetEquipmentObject(character->GetComponentTable());
    // Equipping is allowed only when nothing blocks it, the equipment object agrees, and both the
    // tracker's stamp and the last item change lie far enough back. A failed test does not skip
    // the call; the result is handed on with the requested mode.
    const bool ok = !Character::IsEquipBlocked(character) && equipment != nullptr && equipment->CanEquip() &&
                    EventTracker::TimeSinceC(tracker, now) > kTrackerQuiet &&
                    now - character->itemStamp > kItemSettled;
    Character::SetEquipMode(character, module->guideRequest->value, ok, preferUsable);
}

// The distinguished character is the player's character: the one entity of its class.
void BehaviourModule53::RequestTargetOnFollowed(const BehaviourModule53* module, Character* character,
                                                GameTime duration, int32_t priority, const TargetLimits* key,
                                                uint8_t flag) {
    if (module->followedEntity == nullptr) return;
    if (module->followedEntity == GetPlayerCharacter()) {
        TargetRequest::SetToDistinguishedCharacter(&character->targetRequest, character, &duration, priority,
                                                   key, flag);
        return;
    }
    TargetRequest::SetEntity(&character->targetRequest, character, module->followedEntity, &duration,
                             priority, key, flag);
}

// Answers whether the guide may act on its route at the moment. On false, StartLeg refuses to
// begin, WalkTick leaves the running move as it is, and SelectPace holds the current gait; the
// target choice in Update goes on regardless.
bool BehaviourModule53::CanProceed(const BehaviourModule53* module) {
    Character* guide = module->owner;
    if (guide == nullptr) return true;
    // A carrier whose action sequence has played out waits for the sequence's next order.
    const bool carrier = GetOwnOccupantOrSelf(guide) != guide;
    if (carrier && !Character::IsEquipBlocked(guide) && Character::IsSequenceAtEnd(guide)) return false;
    // With the settings' progress gate on, the guide holds while its gate component answers.
    if (module->guideSettings == nullptr || module->guideSettings->progressGate == 0) return true;
    const CharacterComponentG* gate = CharacterComponentTable::GetComponentG(guide->GetComponentTable());
    return gate == nullptr || !gate->IsGateOpen();
}

// ---- the evaluation ----

namespace {

using Module = BehaviourModule53;

// Where the follower will soon be, and where the guide stands on the route.
void MeasureProgress(Module* module, const Vec4& followed, const Vec4& guidePosition) {
    if (Character* character = Character::CastAny(module->followedEntity)) {
        Transform goal{};
        uint64_t meshRef = 0;
        uint64_t polyRef = 0;
        Character::ComputeGoalPointAndFacing(character, &goal, kGoalLookAhead, &meshRef, &polyRef);
        const Vec4 toGoal = goal.position - followed;
        // Each axis is limited on its own, so a goal 10 ahead in x moves the anticipated place by
        // 4 and a climb counts for at most 1. This keeps a far goal from pulling the lead away
        // from where the follower is now.
        const Vec4 limited{std::clamp(toGoal.x, -kAnticipationLimit.x, kAnticipationLimit.x),
                           std::clamp(toGoal.y, -kAnticipationLimit.y, kAnticipationLimit.y),
                           std::clamp(toGoal.z, -kAnticipationLimit.z, kAnticipationLimit.z), 0.0f};
        module->anticipatedPosition = followed + limited;
    } else if (const AttachedStateB* body = GetAttachedStateB(module->followedEntity);
               body != nullptr && LocationRef::IsValid(body->location)) {
        // Only x and z are moved, each by half the offset, and the height stays the follower's. A
        // body 6 away in x puts the anticipated place 3 away.
        const Vec4 toBody = LocationRef::GetPosition(body->location) - followed;
        module->anticipatedPosition =
            followed + Vec4{kBodyAnticipation.x * toBody.x, kBodyAnticipation.y * toBody.y,
                            kBodyAnticipation.z * toBody.z, 0.0f};
    } else {
        module->anticipatedPosition = followed;
    }
    module->ownProgress = Module::AlongDistanceOf(module->route, guidePosition);
    module->ownSegmentIndex = module->pointCount - 1;
    // Looks for the first point beyond the guide; the segment starts at the one before it. With
    // points at 0, 10 and 20 and the guide at 12, point 2 is the first beyond and the segment is
    // 1. A guide before the start gets segment 0, and one past the end keeps the last index set
    // above.
    for (int32_t i = 1; i < module->pointCount; ++i) {
        if (module->points[i].alongDistance > module->ownProgress) {
            module->ownSegmentIndex = i - 1;
            break;
        }
    }
    if (module->pointCount < 2) module->ownSegmentIndex = module->pointCount - 1;
}

// Describes the place on the route that the guide should stay ahead of. What distance holds
// depends on the choice: the follower's path length when the lead is a table point, or the offset
// from the route when it is the projected place. LookAhead compares further points against it.
struct Lead {
    float progress;
    Vec4 position;
    float distance;
    float routeOffset;  // cw: how far the anticipated position lies off the route
    float anticipated;  // e
    int32_t index;
};

// Entries without a distance or without a path are skipped, and a tie keeps the lower index. The
// result is -1 when no entry qualifies, which ChooseLead has to allow for.
int32_t NearestByFollowedPath(const Module* module) {
    int32_t nearest = -1;
    for (int32_t i = 0; i < module->pointCount; ++i) {
        const float path = module->points[i].followedPathDistance;
        if (path < 0.0f || IsUnreachable(path)) continue;
        if (nearest < 0 || path < module->points[nearest].followedPathDistance) nearest = i;
    }
    return nearest;
}

// The cosine at point 0 between the route and the follower's path to it; false when a length
// is unset, unreachable or zero, so nothing is divided by it.
bool StartCosine(const Module* module, float* out) {
    // The law of cosines on the triangle of point 0, point 1 and the follower. With the points 10
    // apart, a follower 5 from each lies between them and gives (100 + 25 - 25) / 100 = 1, while
    // one 5 from point 0 and 15 from point 1 is behind the start and gives -1.
    const float g = module->points[0].followedPathDistance;
    const float h = module->points[1].followedPathDistance;
    const float l = module->points[1].alongDistance - module->points[0].alongDistance;
    if (g <= 0.0f || h < 0.0f || IsUnreachable(g) || IsUnreachable(h) || l <= 0.0f) return false;
    *out = (l * l + g * g - h * h) / (2.0f * g * l);
    return true;
}

// The nearest point, the follower's route place and the lead reference.
Lead ChooseLead(Module* module, uint64_t followedLocation, const Vec4& navPosition) {
    // Chooses between three leads and records the choice in leadMode. Mode 0 is point 0, while the
    // follower is still far from the start. Mode 1 is the follower's anticipated place projected
    // on the route. Mode 2 is the nearest point by path, used when that projection looks
    // misleading. PlaceGoal and SelectPace treat mode 0 differently from the other two.
    const GuideSettings* settings = module->guideSettings;
    module->nearestPointIndex = NearestByFollowedPath(module);
    float d0 = 0.0f;
    float c = 0.0f;
    if (module->nearestPointIndex >= 0) {
        const RoutePointEntry& nearest = module->points[module->nearestPointIndex];
        module->nearestPointPosition = nearest.position;
        d0 = nearest.alongDistance;
        c = nearest.followedPathDistance;
    }

    const float e = Module::AlongDistanceOf(module->route, module->anticipatedPosition);
    // For a follower before the start, the matching place is extended back by no more than this
    // margin. Beyond it the offset cw grows with the distance, so someone far behind the start
    // counts as off the route.
    module->followedRoutePosition =
        Module::RoutePositionAt(module->route, e, settings->leadOffset + kRouteMarginExtra);
    const float cw = Distance3(module->followedRoutePosition, module->anticipatedPosition);
    int32_t f = module->pointCount - 1;
    // Finds the first point at or beyond the anticipated progress. A progress past the end keeps
    // the last index, and an empty table keeps -1.
    for (int32_t i = 0; i < module->pointCount; ++i) {
        if (e <= module->points[i].alongDistance) {
            f = i;
            break;
        }
    }
    module->followedPointIndex = f;
    // Starts as unreachable, so that without a point the detour test further down is skipped
    // instead of comparing distances that were never measured.
    float cC = kUnreachablePathDistance;
    float cH = 0.0f;
    if (f >= 0) {
        const RoutePointEntry& point = module->points[f];
        uint8_t reached = 1;
        cC = NavQuery::PathDistance(NavQuery::Global(), followedLocation,
                                    NavPoint::Make(point.position, point.navLocation), &reached);
        cH = Length3(Horizontal(point.position - navPosition));
    }

    bool farRuleApplies = true;
    float cosine = 0.0f;
    if (module->pointCount >= 2 && StartCosine(module, &cosine) && cosine > kLeadCosineLimit)
        farRuleApplies = false;

    const int32_t nearestIndex = module->nearestPointIndex;
    // The follower is nearest to the start yet more than the lead offset plus 6 away by path, so
    // the guide leads to point 0 first. The cosine test above lifts this rule for a follower who
    // is already between the first two points, although point 0 may still be the nearest.
    if (farRuleApplies && nearestIndex == 0 && c > settings->leadOffset + kLeadDistanceD1) {
        module->leadMode = 0;
        return Lead{d0, module->nearestPointPosition, c, cw, e, 0};
    }
    if (nearestIndex > 0 && cw > kLeadDistanceD1) {
        bool byNearest = false;
        // The nearest point by path is neither end of the stretch the projection fell on, and
        // their progress differs by more than 8. That happens where the route comes close to
        // itself or runs behind a wall, and the path distance is then the better witness.
        if (nearestIndex != f - 1 && nearestIndex != f && std::fabs(e - d0) > kLeadProgressJump) {
            byNearest = true;
        } else if (cw > kLeadDistanceD2 && !IsUnreachable(cC) &&
                   std::fabs(cH - cC) >
                       RemapClamped(kLeadDistanceD2, kDetourFarDistance, kDetourAtD2, kDetourAtFar, cw)) {
            // The path to the next point is much longer than the straight line to it. The
            // tolerated detour grows with the offset: 4 at an offset of 12, and 12 from an offset
            // of 30 on.
            byNearest = true;
        }
        if (byNearest) {
            module->leadMode = 2;
            return Lead{d0, module->nearestPointPosition, c, cw, e, nearestIndex};
        }
    }
    module->leadMode = 1;
    return Lead{e, module->followedRoutePosition, cw, cw, e, f};
}

// The follower's speed along the route from a ring of four progress samples.
void MeasureLeadSpeed(Module* module, float leadProgress) {
    const Vec4 followed = module->followedEntity->transform.position;
    // Samples use the entity's real position, not the anticipated one, so the rate reflects
    // movement that has taken place.
    const float sample = Module::AlongDistanceOf(module->route, followed);
    module->progressSamples[module->progressSampleIndex] = sample;
    module->progressSampleCount = std::min(module->progressSampleCount + 1, Module::kSampleCount);
    const Vec4 velocity = VelocityOf(module->followedEntity);
    const float dt = FrameSeconds(module);
    const int32_t n = module->progressSampleCount;
    if (n == 1) {
        // One sample gives no rate, so the first estimate is the velocity measured along the
        // route's direction at the lead.
        module->measuredSpeed = Dot3(velocity, RouteDirectionAt(module->route, leadProgress));
    } else {
        // Finds the oldest sample in the ring. With four slots full and the newest in slot 1, (1 -
        // 4 + 1 + 4) % 4 gives slot 2, the one to be overwritten next. Adding the slot count keeps
        // the left side from turning negative.
        const int32_t oldest =
            (module->progressSampleIndex - n + 1 + Module::kSampleCount) % Module::kSampleCount;
        const float span = dt * static_cast<float>(n - 1);
        // A frame without a time step gives no rate: only the velocity term counts.
        float rateTerm = 0.0f;
        if (span > 0.0f) {
            const float rate =
                (module->progressSamples[module->progressSampleIndex] - module->progressSamples[oldest]) /
                span;
            // Progress can jump when the nearest stretch of the route changes, without the
            // follower having moved that far. The cap bounds what such a jump adds to the speed,
            // and is higher for a follower on a carrier.
            const float cap =
                Module::GetFollowedCarrier(module) != nullptr ? kRateCapCarried : kRateCapOnFoot;
            const float sign = rate > 0.0f ? 1.0f : (rate < 0.0f ? -1.0f : 0.0f);
            rateTerm = sign * std::min(std::fabs(rate), cap) * kRateWeight;
        }
        // Velocity counts by its length, the rate with its sign. A follower moving at 3 forward
        // along the route gets 1.5 + 1.5 = 3, and one moving back at 3 gets 1.5 - 1.5 = 0, so
        // going back reads as standing still.
        module->measuredSpeed = Length3(velocity) * kVelocityWeight + rateTerm;
    }
    if (module->smoothedSpeed == -1.0f) {
        module->smoothedSpeed = module->measuredSpeed;
    } else {
        module->smoothedSpeed = SpringDamperStep(&module->speedSpringVelocity, &module->smoothedSpeed,
                                                 &module->measuredSpeed, dt, kSpeedOmega);
    }
    // The slot advances only after the newest sample has been read above. The look-ahead flag is
    // cleared here because LookAhead runs next and may return without touching it.
    module->progressSampleIndex = (module->progressSampleIndex + 1) % Module::kSampleCount;
    module->moduleFlags &= static_cast<uint8_t>(~Module::kLookAheadTaken);
}

// A point further on that the follower reaches nearly as directly as the lead.
void LookAhead(Module* module, Lead* lead, const Vec4& navPosition) {
    if (module->leadMode == 0 || lead->routeOffset > kLookAheadOffRoute) return;
    const Vec4 t = RouteDirectionAt(module->route, lead->progress);
    const float extra =
        module->leadMode == 1 ? Length3(Horizontal(module->anticipatedPosition - navPosition)) : 0.0f;
    // The search runs from the end of the route back to the lead, so the furthest point that
    // qualifies is taken.
    for (int32_t i = module->pointCount - 1; i >= std::max(lead->index, 0); --i) {
        const RoutePointEntry& point = module->points[i];
        if (point.followedPathDistance < 0.0f || IsUnreachable(point.followedPathDistance)) continue;
        const float a = Dot3(t, point.position - lead->position);
        const float b = extra + point.followedPathDistance;
        // A point beside or behind the lead has no forward distance, and the large ratio makes it
        // fail the test below. A lead distance near zero does the same to the second ratio, so a
        // follower right at the lead gets no look-ahead.
        const float r1 = a > kSmallLength ? b / a : kLargeRatio;
        const float r2 = lead->distance > kSmallLength ? b / lead->distance : kLargeRatio;
        const float gap = b - lead->distance;
        const float ahead = point.alongDistance - lead->progress;
        if (!(r1 < kRatioR && ahead > kAheadA0)) continue;
        // The longer the extra way, the more progress it must buy. With a lead distance of 10, a
        // way of 10.5 passes the first tier; one of 12.5 has a ratio of 1.25 and a gap of 2.5, and
        // needs a point more than 5 further along the route.
        const bool taken = (r2 < kRatioR1 && gap < kGapG1) ||
                           (r2 < kRatioR2 && ahead > gap * kSlopeS2 && gap < kGapG2) ||
                           (r2 < kRatioR3 && ahead > gap * kSlopeS3 && gap < kGapG3);
        if (!taken) continue;
        lead->progress = point.alongDistance;
        lead->position = point.position;
        lead->distance = point.followedPathDistance;
        module->moduleFlags |= Module::kLookAheadTaken;
        return;
    }
}

// The target and goal progress and the guide's gap to its lead band.
// In the walk, near its target point the guide's goal moves on by its gait; right
// before arriving it is pulled back and the follower is asked to catch up.
float WalkCorrection(Module* module, Character* guide) {
    // The result is added to the goal's progress. It is 0 without a valid target, for a target
    // whose guide-path bit is set, and while the guide is further than three gait values from the
    // end of its move.
    const int32_t target = module->targetPointIndex;
    if (target < 0 || target >= module->pointCount) return 0.0f;
    const RoutePointEntry& point = module->points[target];
    if ((point.optionFlags & RoutePointEntry::kGuidePathReached) != 0) return 0.0f;
    const float v = Module::GaitValueAtSpeed(module, guide);
    // Stays at the unreachable distance when there is no move task or no valid destination, which
    // makes the range test below return 0.
    float t = kUnreachablePathDistance;
    if (TaskNode* task = Character::GetCurrentMoveToTask(guide)) {
        LocationRef destination;
        static_cast<MoveToTask*>(task)->GetDestination(&destination);
        if (LocationRef::IsValid(destination))
            t = Module::EstimateTravelDistance(guide, LocationRef::GetPosition(destination));
    }
    if (t > v * kFarTravel) return 0.0f;
    const float base = v * kWalkGaitWeight +
                       ((point.reachFlags & RoutePointEntry::kFollowedReach) != 0 ? 0.0f : kUnreachedExtra);
    const Vec4 toPoint = NormalisedOr(Horizontal(point.position - guide->transform.position), Vec4{});
    const Vec4 heading = NormalisedOr(VelocityOf(guide), Vec4{});
    const float f =
        RemapClamped(kHeadingAway, kHeadingOn, kHeadingAwayFactor, kHeadingOnFactor, Dot3(toPoint, heading));
    // The push grows as the guide comes nearer and is weakest when it heads away from the point.
    // With a gait value of 2, a point the follower reaches and a guide heading straight at it,
    // nothing is added at 6 away and 3 is added at 2 away.
    if (t > v) return RemapClamped(v * kFarTravel, v, 0.0f, base * f, t);
    // The flag limits the catch-up look to one for each leg; StartLeg and WalkTick clear it when
    // they set off for a new point.
    if ((module->moduleFlags & Module::kCatchUpPosted) == 0) {
        const double seconds = RandomFloat01() * kCatchUpSpread + kCatchUpBase;
        Module::RequestTargetOnFollowed(module, guide, SecondsToTime(seconds), 2, &Module::kCatchUpTarget, 1);
        module->moduleFlags |= Module::kCatchUpPosted;
    }
    // Inside one gait value the push turns into a pull. With a gait value of 2 and a base of 3 it
    // falls from 1.5 at 2 away to -1 on arrival, so the next point is not chosen at the very
    // moment the guide gets there.
    return RemapClamped(v, 0.0f, base * kNearFactor, kArrivedPull, t);
}

// A follower that cannot take up its equipment keeps the goal nearer; so does another followed
// entity that is of the blocked kind, can be mounted, is kept out of groups or is a vehicle.
bool IsFollowerBlocked(WorldEntity* followed) {
    if (followed == nullptr) return false;
    // A character that passes this cast is judged by its equipment alone, and the tests below are
    // not reached. A blocked follower halves the reach that PlaceGoal works with, from 4 to 2
    // times the speed.
    if (const Character* character = Character::Cast(followed)) return Character::IsEquipBlocked(character);
    if (Entity::GetKeyedRecordId(followed, BehaviourModule53::kFollowedKindKey) ==
        BehaviourModule53::kBlockedFollowedKind)
        return true;
    if (Entity::IsMountable(followed)) return true;
    const Character* other = Character::CastAny(followed);
    if (other != nullptr && other->IsExcludedFromGroup()) return true;
    return Entity::AsMountedVehicle(followed) != nullptr;
}

void PlaceGoal(Module* module, Character* guide, const Lead& lead) {
    const GuideSettings* settings = module->guideSettings;
    module->leadProgress = lead.progress;
    module->leadPosition = lead.position;
    float front = lead.progress;
    float back = lead.progress;
    if (module->leadMode != 0) {
        // The guide leads by less when the follower strays from the route. With a lead offset of 5
        // and a follower 3 off the route, the offset shrinks by 2 and the target lies 3 ahead of
        // the lead. The shrink stops at 4 and never exceeds the lead offset itself.
        const float shrink = std::max(
            0.0f, std::min(settings->leadOffset,
                           std::min(kLeadShrinkLimit, std::max(0.0f, lead.routeOffset - kLeadShrinkStart)) *
                               kLeadShrinkScale));
        module->targetProgress = std::max(0.0f, lead.progress + settings->leadOffset - shrink);
        front = lead.progress + settings->leadBandFrontOffset;
        back = lead.progress + settings->leadBandBackOffset;
    } else {
        module->targetProgress = lead.progress;
    }
    const float margin = settings->leadOffset + kRouteMarginExtra;
    module->targetRoutePosition = Module::RoutePositionAt(module->route, module->targetProgress, margin);
    const float own = module->ownProgress;
    // Zero inside the band, negative when the guide is too far ahead and positive when it is
    // behind. With a band from 8 to 12, a guide at 15 has a gap of -3 and one at 5 has a gap of 3.
    // SelectPace takes the sign as the order to slow down or hurry.
    module->progressGap = (own >= back && own <= front) ? 0.0f : (own >= front ? front - own : back - own);

    float goal = module->targetProgress;
    if (module->leadMode != 0) {
        const float cap =
            Module::GetFollowedCarrier(module) != nullptr ? kGoalSpeedCapCarried : kGoalSpeedCapOnFoot;
        // A follower close to the lead pushes the goal on by up to 2. At a smoothed speed of 3
        // with a free follower the reach is 12: the full 2 is added up to a distance of 2, and
        // nothing from 12 on.
        const float reach = std::min(module->smoothedSpeed, cap) *
                            (IsFollowerBlocked(module->followedEntity) ? kGoalReachBlocked : kGoalReachFree);
        goal += RemapClamped(kGoalNearDistance, reach, kGoalNearBonus, 0.0f, lead.distance);
    }
    if ((module->moduleFlags & Module::kPastTarget) == 0 && module->leadMode != 0) {
        if (InState(module, Module::WalkState())) goal += WalkCorrection(module, guide);
        // Just after arriving the goal is held back by 2, and the pull fades out within 3 seconds.
        // The guide therefore stays at a point briefly even when the follower is right behind it.
        if (InState(module, Module::AtPointState()))
            goal -= RemapClamped(0.0f, kAtPointPullSeconds, kAtPointPull, 0.0f, SecondsInState(module));
    }
    module->goalProgress = goal;
    module->goalPosition = Module::RoutePositionAt(module->route, goal, margin);
    const bool unset = module->smoothedProgressGap == FLT_MAX;
    // While the guide is too far ahead the gap is passed on unsmoothed, so it slows down without
    // lag and eases off as soon as the gap shrinks. A gap that changes sign or asks for more speed
    // goes through the spring.
    const bool bothAhead = module->smoothedProgressGap < 0.0f && module->progressGap < 0.0f;
    if (unset || bothAhead) {
        module->smoothedProgressGap = module->progressGap;
    } else {
        module->smoothedProgressGap =
            SpringDamperStep(&module->gapSpringVelocity, &module->smoothedProgressGap, &module->progressGap,
                             FrameSeconds(module), kGapOmega);
    }
}

// The first point at or beyond the goal, later points counting a little further.
int32_t WantedPoint(const Module* module, GameTime now) {
    if (module->pointCount == 0) return -1;
    const float last = module->points[module->pointCount - 1].alongDistance;
    // The additions below raise this value for good, so they add up from point to point. With
    // points at 0, 10 and 20, a goal of 9.5, target 1 and a follower lost for too long, point 1 is
    // compared with 11.5 and passed over, and point 2 is taken at 13.5.
    float t = module->goalProgress;
    for (int32_t i = 0; i < module->pointCount; ++i) {
        const RoutePointEntry& point = module->points[i];
        if (module->targetPointIndex >= 0 && i >= module->targetPointIndex) {
            if ((point.reachFlags & RoutePointEntry::kFollowedReach) != 0 &&
                (point.optionFlags & RoutePointEntry::kGuidePathReached) == 0)
                t += kWantedReachStep;
            // True at the last recently visited point before one that is not. The extra step makes
            // it easier for the goal to get past ground the follower already knows.
            const bool visitedEdge =
                (point.optionFlags & RoutePointEntry::kRecentlyVisited) != 0 && i + 1 < module->pointCount &&
                (module->points[i + 1].optionFlags & RoutePointEntry::kRecentlyVisited) == 0;
            if (visitedEdge || now - module->lastNearTime > kApartTooLong) t += kWantedVisitStep;
        }
        // The goal is held between 0 and the last point's progress. A goal beyond the end
        // therefore still matches the last point, and -1 is left to the empty table.
        if (std::min(std::max(0.0f, t), last) <= point.alongDistance) return i;
    }
    return -1;
}

bool IsStopPoint(const RoutePointEntry& point) {
    return (point.optionFlags & RoutePointEntry::kStopPoint) != 0;
}

bool GuideReaches(const RoutePointEntry& point) {
    return (point.reachFlags & RoutePointEntry::kGuideReach) != 0;
}

// The stop point the guide should make for.
int32_t CandidateTarget(const Module* module, int32_t wanted) {
    // Nothing is proposed when the current target already lies at or beyond the wanted point;
    // going back is left to GoBackPoint. Otherwise the first stop point from the wanted one on is
    // taken, or failing that the last one before it that is still ahead of the current target.
    if (wanted < 0 || module->targetPointIndex >= wanted) return -1;
    for (int32_t i = wanted; i < module->pointCount; ++i)
        if (IsStopPoint(module->points[i])) return i;
    for (int32_t i = wanted; i > module->targetPointIndex; --i)
        if (IsStopPoint(module->points[i])) return i;
    return -1;
}

// A wait point behind the guide to go back to while the follower lags.
int32_t GoBackPoint(const Module* module, const Character* guide, GameTime now) {
    // The result is -1 unless the settings allow waiting, the current target is a wait point
    // further ahead of the lead than the margin, and the guide has been inactive or at its point
    // long enough. Each test returns early, so later ones can rely on a valid target.
    const GuideSettings* settings = module->guideSettings;
    const int32_t target = module->targetPointIndex;
    if (settings->waitAtWaitPoints == 0 || target < 0) return -1;
    const RoutePointEntry& current = module->points[target];
    if ((current.optionFlags & RoutePointEntry::kWaitPoint) == 0) return -1;
    if (!(settings->waitLeadMargin + module->leadProgress < current.alongDistance)) return -1;
    const float t1 = static_cast<float>(TimeToSeconds(now - guide->activityStamp));
    const float t2 = InState(module, Module::AtPointState()) ? SecondsInState(module) : 0.0f;
    if (!(t1 > kWaitActivitySeconds || t2 > kWaitAtPointSeconds)) return -1;

    // Held in 64 bits because visit times can be near the lowest int32_t value, and the difference
    // taken below would overflow in 32. It starts at the never stamp and looks only from the
    // target onward.
    int64_t newest = kInitialVisitTime;
    for (int32_t i = target; i < module->pointCount; ++i)
        newest = std::max<int64_t>(newest, module->points[i].visitTime);
    // The first qualifying point near the lead ends the walk; else the lowest one further on.
    int32_t found = -1;
    // The walk back ends at the first point that is no wait point, so only an unbroken run of wait
    // points behind the target is considered.
    for (int32_t i = target - 1; i >= 0 && (module->points[i].optionFlags & RoutePointEntry::kWaitPoint) != 0;
         --i) {
        const RoutePointEntry& point = module->points[i];
        const bool qualifies = GuideReaches(point) && newest - point.visitTime < 150 &&
                               point.alongDistance >= module->leadProgress + settings->leadOffset &&
                               point.alongDistance < module->ownProgress - kWaitBackMargin;
        if (!qualifies) continue;
        found = i;
        if (point.alongDistance < module->leadProgress + settings->waitLeadMargin) break;
    }
    if (found < 0) return -1;
    // Either point is gone back to only once the follower has waited longer than its distance
    // allows, or the guide has waited at its point and is still far enough ahead.
    const float apart = static_cast<float>(TimeToSeconds(now - module->lastNearTime));
    // The patience shrinks with distance: a follower right at the found point is given the full
    // pace limit, and one at the distance limit or beyond gets none, so the guide turns back as
    // soon as contact is lost.
    const float allowed = RemapClamped(0.0f, settings->waitFollowerDistanceLimit, settings->waitPaceLimit,
                                       0.0f, module->points[found].distanceToFollowed);
    const float remaining = module->ownProgress - module->points[found].alongDistance;
    if (apart > allowed || (t2 > kWaitAtPointSeconds && remaining > settings->waitLeadMargin)) return found;
    return -1;
}

// The candidate moved onto a point the guide can reach, perhaps further on.
int32_t ReachableTarget(const Module* module, int32_t candidate) {
    int32_t m = candidate;
    // A candidate out of reach is replaced by the nearest reachable stop point further on, then by
    // the nearest one before it. When neither exists point 0 is returned without either test, so
    // the caller cannot assume that the result is reachable.
    if (!GuideReaches(module->points[m])) {
        int32_t found = -1;
        for (int32_t i = candidate + 1; i < module->pointCount && found < 0; ++i)
            if (GuideReaches(module->points[i]) && IsStopPoint(module->points[i])) found = i;
        for (int32_t i = candidate - 1; i >= 0 && found < 0; --i)
            if (GuideReaches(module->points[i]) && IsStopPoint(module->points[i])) found = i;
        m = found >= 0 ? found : 0;
    }
    const GuideSettings* settings = module->guideSettings;
    // Once a first target has been chosen and the new one is close by path, the guide may skip
    // ahead to a stop point the follower visited recently. The first such point within the
    // look-ahead limit wins, which saves a stop on ground already covered.
    if (module->targetPointIndex >= 0 && GuideReaches(module->points[m]) &&
        settings->lookAheadStartLimit > module->points[m].guidePathDistance) {
        for (int32_t i = m + 1; i < module->pointCount; ++i) {
            const RoutePointEntry& point = module->points[i];
            if (GuideReaches(point) && IsStopPoint(point) &&
                (point.optionFlags & RoutePointEntry::kRecentlyVisited) != 0 &&
                point.guidePathDistance < settings->lookAheadPointLimit) {
                DebugDraw::Line(module->points[m].position, point.position, kDebugColourYellow);
                return i;
            }
        }
    }
    return m;
}

// Going back takes precedence over going on. With neither, the old target stays, and as the states
// act on a changed index, a target that is merely confirmed does not restart the leg.
void ChooseTarget(Module* module, const Character* guide, GameTime now) {
    const int32_t wanted = WantedPoint(module, now);
    const int32_t candidate = CandidateTarget(module, wanted);
    int32_t m = GoBackPoint(module, guide, now);
    if (m < 0) {
        if (candidate < 0) return;
        m = ReachableTarget(module, candidate);
    }
    if (m == module->targetPointIndex) return;
    module->targetPointIndex = m;
    // Going back lowers the target but not this index, which keeps the furthest point chosen since
    // the table was filled.
    module->furthestPointIndex = std::max(module->furthestPointIndex, m);
}

// A guide too far ahead of its lead takes up its override and chooses anew. Without
// an override source there is no override to take.
void TestFarAhead(Module* module, Character* guide) {
    // Cleared first, so the flag describes this evaluation only, including when the settings
    // switch the test off.
    module->moduleFlags &= static_cast<uint8_t>(~Module::kFarAhead);
    const GuideSettings* settings = module->guideSettings;
    if (settings->farAheadSwitch == 0) return;
    float limit = settings->farAheadDistance;
    // The special setting takes the limit from the gait ceiling. With a walking ceiling the limit
    // is 10, so a guide at 32 with its lead at 20 is too far ahead, while a running ceiling allows
    // 15 and would still accept it.
    if (limit == Module::kFarAheadByCeiling) limit = kFarAheadByGait[GaitOfPace(settings->gaitCeilingValue)];
    if (!(module->ownProgress - module->leadProgress > limit)) return;
    module->moduleFlags |= Module::kFarAhead;
    if (const OverrideSource* source = Character::GetOverrideSource(guide)) {
        if (const OverrideSourceEntry* entry = source->GetCurrent())
            Character::SetOverrideId(guide, entry->id);
    }
    Character::EvaluateSelectionSet(guide);
}

}  // namespace

uint8_t BehaviourModule53::debugAnnounce = 0;

namespace {
// The evaluations of every guide, on whichever worker ticks it.
ProfileRecord g_evaluationProfile{"BehaviourModule53::ShouldContinue"};
}  // namespace

const ProfileRecord* BehaviourModule53::GetEvaluationProfile() {
    return &g_evaluationProfile;
}

bool BehaviourModule53::Update(Character* guide) {
    guide->moduleFrameFlags |= Character::kModuleFrameMark;
    guide->overrideFlags[0] |= kGuidingOverride;
    BindGuideRequest(this, guide);
    // Returning false ends the module's turn, either because a stop was requested or because one
    // of the four bound pointers is missing. Everything below relies on them being set.
    if ((moduleFlags & kStopRequested) != 0 || !IsBound(this)) return false;

    if (GetCarrierOf(guide) == nullptr) guide->overrideFlags[0] |= kOnFootOverride;
    if (guideSettings->componentFlag != 0) {
        if (CharacterComponentA* component =
                CharacterComponentTable::GetComponentA(guide->GetComponentTable()))
            component->QueryA();
    }
    ApplyEquipment(this, GetOwnOccupantOrSelf(guide));

    const ScopedProfile profile(&g_evaluationProfile);
    // A request may come to name another route between two evaluations. The ids are compared
    // before the table is used, so the points and indices never describe a different route from
    // the bound one.
    if ((moduleFlags & kTableValid) != 0 && RouteIdOf(route) != routeId)
        moduleFlags &= static_cast<uint8_t>(~kTableValid);
    if ((moduleFlags & kTableValid) == 0) FillRouteTable(this);

    const GameTime now = ModuleSteps::Now(this);
    // Exactly one of the two stamps moves on each evaluation. The time since lastNearTime is thus
    // how long the two have been apart, and the time since lastApartTime how long they have been
    // together without a break.
    if (Character::IsEntityKnownWithin(GetOwnOccupantOrSelf(guide), GetFollowedRider(this), kKnownSeconds)) {
        lastNearTime = now;
    } else {
        lastApartTime = now;
    }

    const Vec4 followed = followedEntity->transform.position;
    const Vec4 guidePosition = guide->transform.position;
    MeasureProgress(this, followed, guidePosition);

    const uint64_t location = LocationIdOf(followedEntity);
    // The location is prepared before RefreshPoints, whose path queries name the follower by the
    // same id. Whether this worked is passed along, as it decides if an unreachable point may
    // overwrite an older distance.
    const bool prepared =
        NavQuery::PrepareLocation(NavQuery::Global(), location, ProbePositionOf(followedEntity), 0);
    RefreshPoints(this, guide, location, prepared, followed, guidePosition);
    const Vec4 navPosition = NavQuery::Release(NavQuery::Global(), location, kNoPosition);

    // The steps feed each other. The speed is measured at the lead as chosen, before LookAhead may
    // move it on; PlaceGoal needs the final lead and the smoothed speed; ChooseTarget needs the
    // goal; and TestFarAhead needs the lead progress that PlaceGoal stored.
    Lead lead = ChooseLead(this, location, navPosition);
    MeasureLeadSpeed(this, lead.progress);
    LookAhead(this, &lead, navPosition);
    PlaceGoal(this, guide, lead);
    ChooseTarget(this, guide, now);
    TestFarAhead(this, guide);
    if (debugAnnounce != 0) {
        TypedValue answer;
        SendNamedMessage(&answer, EntityHandle{}, kDebugAnnounceMessage, guide->GetHandle());
    }

    // A guide on a carrier moves at the carrier's pace, so the gait speeds are computed for the
    // carrier. A guide that is a carrier itself already is the right owner.
    Character* gaitOwner = guide;
    if (CharacterVariantB::CastAny(guide) == nullptr) {
        if (Character* carrier = GetCarrierOf(guide)) gaitOwner = carrier;
    }
    // Without gait speeds the guide keeps its turn but no state is started, because the walk
    // begins with SelectPace, which reads these arrays at once.
    if (!ComputeTripleRange(gaitOwner, GaitOfPace(guideSettings->gaitFloorValue),
                            GaitOfPace(guideSettings->gaitCeilingValue), guideSettings->moveSets, gaitSpeeds,
                            gaitValues, guideSettings->componentFlag != 0))
        return true;
    if (runner.GetCurrent() == nullptr) SwitchToWalkState(this);
    return BehaviourModule::IsIdle(this);
}

// Adds up three parts: the way to a world target the character is handling, the rest of its path,
// and the straight line from the path's end to the point. With 6 of the path left that ends 2
// short of the point, the estimate is 8; a world target 3 away adds 3 + 1.
float BehaviourModule53::EstimateTravelDistance(const Character* character, const Vec4& point) {
    Vec4 from = character->transform.position;
    float result = 0.0f;
    const auto* target = static_cast<const EngineObject*>(character->GetCurrentTarget());
    if (target != nullptr && target->kind == EngineObject::kWorldKind) {
        from = target->position;
        result = Distance3(from, character->transform.position) + kTargetDetour;
    }
    const float remaining = character->GetRemainingPathLength();
    if (remaining <= 0.0f) return result + Distance3(point, from);
    const PointSequence* path = character->GetMovementPath();
    if (path == nullptr || path->count < 2) return result;
    Vec4 last{};
    // Path points are relative to the character, so the last one is brought into world space
    // before it is compared with the point.
    path->GetPoint(path->count - 1, &last);
    return result + Distance3(point, Transform::TransformPoint(&character->transform, last)) + remaining;
}

// ---- the gait ----

float BehaviourModule53::GaitValueAtSpeed(const BehaviourModule53* module, const Character* character) {
    Vec4 velocity{};
    character->GetVelocity(&velocity);
    // The values are interpolated over the root of the speed. For gait 0 with a speed of 4 and a
    // value of 2, a character moving at 1 or less gets 0.5 and one moving at 4 or more gets 2. The
    // callers use the result as the distance at which a point counts as near.
    const float root = std::sqrt(Length3(velocity));
    const float* s = module->gaitSpeeds;
    const float* w = module->gaitValues;
    if (module->gait <= 0) {
        return RemapClamped(std::sqrt(std::max(0.0f, kSlowSpeedFactor * s[0])),
                            std::sqrt(std::max(0.0f, s[0])), kSlowSpeedFactor * w[0], w[0], root);
    }
    if (module->gait >= 2) return w[module->gait > 2 ? 2 : module->gait];
    // At the middle gait the real speed picks the pair to blend between: gaits 0 and 1 up to the
    // middle speed, gaits 1 and 2 above it. The top gait returned its fixed value before this.
    const int32_t lo = Length3(velocity) > s[1] ? 1 : 0;
    return RemapClamped(std::sqrt(std::max(0.0f, s[lo])), std::sqrt(std::max(0.0f, s[lo + 1])), w[lo],
                        w[lo + 1], root);
}

namespace {

// Dwell gates: a gait stays a while after entering the walk and after the last change the
// other way.
bool MayRaise(const Module* module, GameTime now) {
    if (InState(module, Module::WalkState()) && now - module->runner.GetCurrent()->entryTime <= kRaiseSettle)
        return false;
    // The top gait cannot be raised, and returning here also keeps it from reading a dwell time of
    // its own.
    if (module->gait >= 2) return true;
    const float dwell = module->guideSettings->raiseDwell[module->gait];
    return now - module->gaitLoweredTime >= SecondsToClockTicks(dwell);
}

bool MayLower(const Module* module, GameTime now) {
    if (InState(module, Module::WalkState()) && now - module->runner.GetCurrent()->entryTime <= kLowerSettle)
        return false;
    if (module->gait <= 0) return true;
    // Gait 0 has no dwell for lowering, so the array is shifted by one: gait 1 reads entry 0 and
    // gait 2 reads entry 1.
    const float dwell = module->guideSettings->lowerDwell[std::min(module->gait, 2) - 1];
    return now - module->gaitRaisedTime >= SecondsToClockTicks(dwell);
}

void StoreGait(Module* module, int32_t gait, float scale, GameTime now) {
    // The old gait must be compared before it is overwritten. The stamps feed the opposite gate: a
    // recent lowering delays the next raise and the other way round, which stops the gait from
    // flickering between two values.
    if (gait < module->gait) module->gaitLoweredTime = now;
    if (gait > module->gait) module->gaitRaisedTime = now;
    module->gait = gait;
    module->gaitMoveSet = module->guideSettings->moveSets[gait];
    module->paceScale = scale;
}

}  // namespace

void BehaviourModule53::SelectPace(BehaviourModule53* module, Character* guide) {
    const GuideSettings* settings = module->guideSettings;
    const GameTime now = ModuleSteps::Now(module);
    const Vec4 onRoute =
        RoutePositionAt(module->route, module->ownProgress, settings->leadOffset + kRouteMarginExtra);
    const float offRoute = Distance3(onRoute, guide->transform.position);
    // A guide still before the start and more than 5 from its matching place on the route hurries
    // there at the top gait. This path skips the dwell gates and the settings' floor and ceiling,
    // and leaves the pace values of the last regular choice in place.
    if (offRoute > kOffRouteDistance && module->ownProgress <= 0.0f) {
        StoreGait(module, 2, std::clamp(settings->paceScaleMax[2], 1.0f, kPaceScaleUpper), now);
        return;
    }

    const float base = module->smoothedSpeed;
    const float q = settings->leadOffset != 0.0f ? settings->leadOffset + kLeadOffsetExtra : 1.0f;
    // The first 0.5 off the route is ignored and the term stops at 4, so a guide 3 off the route
    // gets 2.5.
    const float offTerm = std::min(std::max(0.0f, offRoute - kDeadZone), kOffRouteCap) * kOffRouteScale;
    const float gapSign =
        module->smoothedProgressGap > 0.0f ? 1.0f : (module->smoothedProgressGap < 0.0f ? -1.0f : 0.0f);
    // The larger of the two errors sets the size, the gap alone sets the direction. A guide inside
    // its lead band has a gap of zero, and being off the route then changes nothing.
    const float l = gapSign * std::max(std::fabs(module->smoothedProgressGap), offTerm);
    const bool past = (module->moduleFlags & kPastTarget) != 0;
    float extra = 0.0f;
    if (past) {
        // Past its target the guide has to turn back, so the sign of the error is dropped and the
        // extra only adds speed. The faster the follower comes on, the smaller it gets, down to
        // half.
        extra = std::sqrt(std::fabs(l)) *
                RemapClamped(0.0f, kPastSpeedAt, 1.0f, kPastFactorAt, module->measuredSpeed) * kPastScale / q;
    } else {
        const float limit = GetCarrierOf(guide) != nullptr ? kPaceLimitCarried : kPaceLimitOnFoot;
        const float weight = module->leadMode != 0 ? kLeadWeight : kNoLeadWeight;
        // With a lead offset of 4, a gap of 3 and a follower at 2, the extra is 2 * 3 / 5 = 1.2. A
        // guide 5 too far ahead gets -2, halved to -1 by the first factor. The limit bounds only
        // the speeding up.
        extra = RemapClamped(kGapLow, 1.0f, kGapLowFactor, 1.0f, l) *
                std::min(limit, weight * std::max(kPastScale, module->measuredSpeed) * l / q);
    }
    module->paceExtra = extra;
    module->paceBase = base;
    module->paceWanted = extra + base;

    int32_t floor = GaitOfPace(settings->gaitFloorValue);
    int32_t ceiling = GaitOfPace(settings->gaitCeilingValue);
    if (past) ceiling = std::min(ceiling, GaitOfPace(settings->pastTargetCeilingValue));
    // The dwell gates act by narrowing the range to the current gait: no raise means the ceiling
    // comes down to it, no lowering means the floor comes up to it.
    if (!MayRaise(module, now)) ceiling = std::min(ceiling, module->gait);
    if (!MayLower(module, now)) floor = std::max(floor, module->gait);

    const float* s = module->gaitSpeeds;
    // The thresholds depend on the current gait so that it does not swing around one value. With
    // speeds 1.5, 4 and 7 the top gait is taken above 5.8 and kept down to 5.2; the middle one is
    // taken above 3 and kept down to 2.5.
    const float topBlend = module->gait < 2 ? kBlendBelowTop : kBlendAtTop;
    const float lowBlend = module->gait == 0 ? kBlendAtLow : kBlendAboveLow;
    int32_t wanted = 0;
    if (module->paceWanted > s[1] + (s[2] - s[1]) * topBlend) {
        wanted = 2;
    } else if (module->paceWanted > s[0] + (s[1] - s[0]) * lowBlend) {
        wanted = 1;
    }
    // A slowed guide that is already moving does not drop to the slowest gait.
    if (wanted == 0 && module->gait > 0 && guide->IsSlowed()) wanted = 1;
    // A point can demand the top gait for the stretch that starts at it. It changes only the wish,
    // so the ceiling and the dwell gates below still apply.
    if (module->ownSegmentIndex >= 0 && module->ownSegmentIndex < module->pointCount &&
        (module->points[module->ownSegmentIndex].optionFlags & RoutePointEntry::kTopGait) != 0)
        wanted = 2;

    // The floor is applied last and wins when the two bounds cross, for instance when the
    // past-target ceiling lies below the configured floor.
    int32_t gait = std::max(floor, std::min(wanted, ceiling));
    if (!CanProceed(module)) gait = module->gait;

    float scale = 1.0f;
    if (!past) {
        const float lo = std::max(settings->paceScaleMin[gait], kPaceScaleFloor);
        const float hi = std::min(settings->paceScaleMax[gait], kPaceScaleCeiling);
        scale = s[gait] > 0.0f ? module->paceWanted / s[gait] : 1.0f;
        // std::clamp needs its upper bound to be no lower than its lower one, which settings with
        // crossed limits would break; the inner max prevents that. A wanted pace of 3.2 at a gait
        // speed of 4 gives a scale of 0.8 before the limits.
        scale = std::clamp(scale, lo, std::max(lo, hi));
        // The scale may not work against the gap: a guide too far ahead is never sped up, and one
        // that lags is never slowed, whatever the follower's speed suggests.
        if (module->smoothedProgressGap < 0.0f) scale = std::min(scale, 1.0f);
        if (module->smoothedProgressGap > 0.0f) scale = std::max(scale, 1.0f);
    }
    StoreGait(module, gait, scale, now);
}

// ---- the leg, the walk, the idle at points and the engagement ----

namespace {

// The guide's chance pattern answers at its cursor, and moves on only when asked to.
bool TestAtRate(ChancePattern* pattern, float rate) {
    // Asking does not use up the answer. Repeated calls at the same rate read the same bit, so the
    // turn limit does not change from tick to tick; only Rearm moves the cursor on.
    ChancePattern::SetRate(pattern, rate);
    return ChancePattern::TestBit(pattern->bits, pattern->cursor);
}

void AdvancePattern(ChancePattern* pattern) {
    pattern->cursor =
        static_cast<uint8_t>((pattern->cursor + 1) % static_cast<int32_t>(ChancePattern::kCycle));
}

void PostLegEvent(const BehaviourModule53* module, uint64_t event) {
    // The target index must be valid, as it is used without a test. StartLeg and WalkTick check it
    // before they post.
    const RoutePointEntry& target = module->points[module->targetPointIndex];
    EventQueue::PostNamed(
        GetGlobalMessageQueue(), event, TypedValue::MakeKey(module->owner->scriptId, ValueTag::EntityId),
        TypedValue::MakeKey(module->route != nullptr ? RouteIdOf(module->route) : 0),
        TypedValue::MakeKey(target.pointTag), TypedValue::MakeInt(module->targetPointIndex));
}

bool IsValidTarget(const BehaviourModule53* module) {
    return module->targetPointIndex >= 0 && module->targetPointIndex < module->pointCount;
}

float RandomBetween(float low, float high) {
    return low + (high - low) * RandomFloat01();
}

Vec4 HorizontalUnit(const Vec4& v) {
    return NormalisedOr(Vec4{v.x, 0.0f, v.z, 0.0f}, kDefaultDirection);
}

// The settings' move sets are loaded records: a record's address is its name for the move.
uint64_t MoveSetKeyOf(const GaitMoveSet* moveSet) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(moveSet));
}

GameTime SecondsInStateTime(const BehaviourModule53* module) {
    const RunnerState* state = module->runner.GetCurrent();
    return state == nullptr ? 0 : ModuleSteps::Now(module) - state->entryTime;
}

// The guide's own look along its path ahead, above the look at the follower.
void LookAlongPath(Character* guide) {
    const GameTime duration = SecondsToTime(RandomFloat01() * kPathLookSpread + kPathLookBase);
    TargetRequest::SetPathAhead(&guide->targetRequest, guide, &duration, kPathLookPriority, &kPathLookTarget,
                                1);
}

}  // namespace

// Draws the values that should differ between legs. StartLeg calls it at its end, after computing
// its first direction, so the new phase and chance bit apply from the following WalkTick on. A
// target changed in mid-walk does not draw new ones.
void BehaviourModule53::Rearm(BehaviourModule53* module) {
    module->randomPhase = RandomFloat01();
    AdvancePattern(&module->idleChance);
}

bool BehaviourModule53::IsFacingRecent(const BehaviourModule53* module, const Character* /*character*/) {
    // facingOffTime stands still while the mode is on, so this stays true only for a limited time
    // after switching on. In DecideFacingMode that makes looking back end by itself.
    return (module->moduleFlags & kFacingMode) != 0 &&
           ModuleSteps::Now(module) - module->facingOffTime < kFacingRecent;
}

GameTime BehaviourModule53::TimeSinceContactBucket(const BehaviourModule53* module,
                                                   const Character* /*character*/) {
    const GameTime now = ModuleSteps::Now(module);
    const GameTime apart = now - module->lastNearTime;
    // Long separations keep their length, coarsened; short ones fall into two fixed buckets.
    if (apart > kContactLong) return apart & ~GameTime{0xff};
    // These two results are labels rather than measured times; the added 1 merely keeps them
    // apart.
    return now - module->lastApartTime < kContactShort ? kContactShort : kContactShort + 1;
}

namespace {

// A positive angle turns +z toward +x: (0, 0, 1) turned by 90 degrees becomes (1, 0, 0). The sign
// matches the y of the cross product used in ComputeMoveDirection, and the vertical part is
// dropped.
Vec4 TurnAboutUp(const Vec4& v, float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return Vec4{v.x * c + v.z * s, 0.0f, v.z * c - v.x * s, 0.0f};
}

// The horizontal direction the guide's path ends in, in world space; false without a path of
// two points or more.
bool PathEndDirection(const Character* guide, Vec4* out) {
    const PointSequence* path = guide->GetMovementPath();
    if (path == nullptr || path->count < 2) return false;
    Vec4 last{};
    Vec4 before{};
    // Path points are relative to the guide. The difference of the last two is a direction, so it
    // needs the guide's rotation but not its position.
    path->GetPoint(path->count - 1, &last);
    path->GetPoint(path->count - 2, &before);
    *out = HorizontalUnit(Transform::Rotate(&guide->transform, last - before));
    return true;
}

// How far the guide may turn from the arrival direction toward its reference (degrees).
float TurnLimit(BehaviourModule53* module, const RoutePointEntry& point, bool riding) {
    const GuideSettings* settings = module->guideSettings;
    const float cap = riding ? kTurnCapRiding : kTurnCapOnFoot;
    // The full 90 degrees are open only to a guide on foot, at a point without its own facing,
    // when the chance bit allows it. Otherwise the limit comes from the past-target setting, then
    // the point's override, then the approach setting, so a chosen 60 becomes 45 for a rider.
    const bool limited = (point.optionFlags & RoutePointEntry::kHasFacing) != 0 || riding ||
                         !TestAtRate(&module->idleChance, settings->idleRate);
    if (!limited) return kTurnCapOnFoot;
    const float chosen =
        (module->moduleFlags & BehaviourModule53::kPastTarget) != 0 ? settings->pastTargetBlendLimit
        : (point.optionFlags & RoutePointEntry::kHasOverrideB) != 0 ? point.overrideB
                                                                    : settings->approachBlendLimit;
    return std::min(std::max(chosen, 0.0f), cap);
}

// What the guide turns toward: back along the route (or where the follower last passed the
// point) while the two are apart or only just together, else the follower.
Vec4 TurnReference(const BehaviourModule53* module, const Character* guide, const RoutePointEntry& point) {
    const GameTime now = ModuleSteps::Now(module);
    // Just being back in contact is not enough: any evaluation that misses the follower moves
    // lastApartTime, and the guide waits for an unbroken spell of contact before it turns to the
    // follower. This keeps it from swinging around at each short loss.
    const bool apart =
        now - module->lastNearTime > kContactLong || now - module->lastApartTime < kContactShort;
    Vec4 toward{};
    if (!apart && module->followedEntity != nullptr) {
        toward = module->followedEntity->transform.position - guide->transform.position;
    } else if (!(point.visitPosition == kNoPosition)) {
        toward = point.visitPosition - guide->transform.position;
    } else {
        // Looks a little behind the guide's own progress and reverses the route's direction there,
        // so the guide faces where the follower should be coming from. The progress stops at 0
        // near the start.
        const float back = std::max(0.0f, module->ownProgress - kTurnBackDistance);
        toward = RouteDirectionAt(module->route, back) * -1.0f;
    }
    return HorizontalUnit(toward);
}

// The direction the guide arrives in: the point's own facing, else a blend of the route just
// past the point and the end of the guide's path.
Vec4 ArrivalDirection(const BehaviourModule53* module, const Character* guide, const RoutePointEntry& point) {
    if ((point.optionFlags & RoutePointEntry::kHasFacing) != 0) return HorizontalUnit(point.facing);
    const float last = module->points[module->pointCount - 1].alongDistance;
    const Vec4 ahead = HorizontalUnit(
        RouteDirectionAt(module->route, std::min(point.alongDistance + kArrivalLookAhead, last)));
    Vec4 pathEnd{};
    if (!PathEndDirection(guide, &pathEnd))
        pathEnd = HorizontalUnit(RouteDirectionAt(module->route, point.alongDistance));
    const float sine = std::fabs(Cross3(pathEnd, ahead).y);
    // The blend below divides by the sine, so directions that are nearly in line are mixed
    // linearly instead.
    if (sine < kBlendSineLimit)
        return HorizontalUnit(pathEnd * (1.0f - kArrivalBlend) + ahead * kArrivalBlend);
    const float angle = std::atan2(sine, std::clamp(Dot3(pathEnd, ahead), -1.0f, 1.0f));
    // A spherical blend, which turns evenly between the two directions. At a right angle and an
    // even share both weights are sin 45 = 0.707, and the result points halfway with length 1.
    const Vec4 blended = pathEnd * (std::sin((1.0f - kArrivalBlend) * angle) / sine) +
                         ahead * (std::sin(kArrivalBlend * angle) / sine);
    return HorizontalUnit(blended);
}

}  // namespace

Vec4 BehaviourModule53::ComputeMoveDirection(BehaviourModule53* module, Character* guide, int32_t* turnSide) {
    // Needs a valid arrivedPointIndex, which StartLeg sets before it calls this. The index names
    // the point the guide has set off for, not one it has reached.
    const RoutePointEntry& point = module->points[module->arrivedPointIndex];
    const bool riding = GetCarrierOf(guide) != nullptr;
    const float limit = TurnLimit(module, point, riding);
    const float freeAngle = (point.optionFlags & RoutePointEntry::kHasOverrideA) != 0
                                ? point.overrideA
                                : module->guideSettings->freeAngle;
    const Vec4 reference = TurnReference(module, guide, point);
    Vec4 arrival = ArrivalDirection(module, guide, point);
    // The last leg's side carries over, so consecutive legs do not swing back and forth.
    if (*turnSide == 1) arrival = TurnAboutUp(arrival, kSideTurn);
    if (*turnSide == 2) arrival = TurnAboutUp(arrival, -kSideTurn);

    // Positive means the reference lies on the side that a positive TurnAboutUp turns to. The side
    // is handed back through turnSide and tilts the arrival direction at the next call, so a
    // reference almost straight behind does not flip the turn from left to right.
    const float side = Cross3(arrival, reference).y;
    *turnSide = side > 0.0f ? 1 : 2;
    const float sign = side > 0.0f ? 1.0f : side < 0.0f ? -1.0f : 0.0f;
    // An angle of 60 with a free angle of 20 and a phase of 0.5 turns by 40 * 0.5 + 0.5 * 60 = 50
    // degrees. An angle of 10 stays within the free angle and turns by 5. The clamp keeps rounding
    // from pushing the cosine outside the range of acos.
    const float angle =
        std::min(std::acos(std::clamp(Dot3(arrival, reference), -1.0f, 1.0f)) * kDegreesPerRadian, limit);
    // Within the free angle the turn is scaled by the leg's random phase; beyond it in full.
    const float turn =
        (std::max(0.0f, angle - freeAngle) * (1.0f - module->randomPhase) + module->randomPhase * angle) *
        kRadiansPerDegree * sign;
    // The result is relative to the guide, so callers rotate it back by the guide's transform
    // before they give it to the move task.
    return Transform::InverseRotate(&guide->transform, TurnAboutUp(arrival, turn));
}

namespace {

// A guide steps into looking back only at this phase of its stride, give or take the window.
constexpr float kStepPhaseTarget = 0.25f;
// Accepts phases from 0.15 to 0.35. FindStepPhase answers in steps of one thirtieth, so samples 5
// to 10 qualify.
constexpr float kStepPhaseWindow = 0.1f;
constexpr float kFacingGapLimit = 2.0f;
constexpr GameTime kFacingOnAgain = GameTime{1860} << 32;
// The path ahead is straight within this angle between its next two legs and level under this
// rise per horizontal unit.
constexpr float kStraightPathCos = 0.9659258f;  // 15 degrees
constexpr float kLevelPathSlope = 0.15f;

constexpr uint64_t kSteppingGraphRecord = 0x19097f51417c39d2;
constexpr uint64_t kLocomotionClip = 0x509903bb65ac341e;
constexpr uint64_t kLimbTrackA = 0xf2099db117ba20bc;
constexpr uint64_t kLimbTrackB = 0x5a52202ce3f64436;
constexpr int32_t kStepSamples = 30;
constexpr float kNoStepPhase = -1.0f;
constexpr uint32_t kStepColourNear = 0xff00ff00u;
constexpr uint32_t kStepColourFar = 0xffff0000u;

// Channel by channel, the root of the blend of the squares, so a blend of two bright colours
// does not dim through the middle.
uint32_t BlendColourSqrt(uint32_t from, uint32_t to, float t) {
    t = std::min(std::max(t, 0.0f), 1.0f);
    uint32_t out = 0;
    for (int32_t shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((from >> shift) & 0xffu);
        const float b = static_cast<float>((to >> shift) & 0xffu);
        // Halfway between 0 and 255 this gives 180, where a linear blend gives 127. The limit
        // below keeps a full channel at 255 after rounding, so nothing spills into the next
        // channel.
        const float c = std::sqrt(a * a * (1.0f - t) + b * b * t);
        out |= static_cast<uint32_t>(std::min(c + 0.5f, 255.0f)) << shift;
    }
    return out;
}

// The guide's next two path legs bend less than the limit, their line is clear and it climbs
// or falls less than the slope limit.
bool IsPathAheadStraightAndLevel(const Character* guide) {
    const PointSequence* path = guide->GetMovementPath();
    if (path == nullptr || path->count < 2) return false;
    const uint32_t next = path->GetIndex();
    // Two further points are needed, the next one and the one after it; near the end of the path
    // the answer is no.
    if (next + 1 >= path->count) return false;
    Vec4 a{};
    Vec4 b{};
    path->GetPoint(next, &a);
    path->GetPoint(next + 1, &b);
    a = Transform::TransformPoint(&guide->transform, a);
    b = Transform::TransformPoint(&guide->transform, b);
    const Vec4 first = HorizontalUnit(a - guide->transform.position);
    const Vec4 second = HorizontalUnit(b - a);
    if (Dot3(first, first) > 0.0f && Dot3(first, second) < kStraightPathCos) return false;
    const Vec4 leg = b - a;
    const float run = std::sqrt(leg.x * leg.x + leg.z * leg.z);
    // A leg 10 long across may rise or fall by 1.5. One without horizontal length is refused
    // outright, as it has no slope to compare.
    if (run <= 0.0f || std::fabs(leg.y) > kLevelPathSlope * run) return false;
    return LineTests::ClearLine(a, b, guide);
}

}  // namespace

// Steps through the locomotion clip in thirtieths and returns the first place where the two limbs
// are furthest apart, or -1 when the clip or a track is absent or no peak is found. With distances
// 0.2, 0.5 and 0.4 at samples 3, 4 and 5 and no earlier peak, sample 5 reveals it and 4/30 is
// returned.
float BehaviourModule53::FindStepPhase(const Character* character, int32_t side, bool requireSide) {
    const AnimationComponent* animation = Entity::GetAnimationComponent(character);
    const AnimClip* clip = AnimationComponent::GetResource(animation, kLocomotionClip);
    if (clip == nullptr) return kNoStepPhase;
    constexpr float step = 1.0f / static_cast<float>(kStepSamples);
    float before = 0.0f;
    float previous = 0.0f;
    int32_t previousSide = 0;
    for (int32_t i = 0; i < kStepSamples; ++i) {
        Transform limbA{};
        Transform limbB{};
        const float t = static_cast<float>(i) * step;
        if (!ClipKeyTracks::SampleNamedPoint(clip, kLimbTrackA, t, &limbA) ||
            !ClipKeyTracks::SampleNamedPoint(clip, kLimbTrackB, t, &limbB))
            return kNoStepPhase;
        const float distance = Length3(limbA.position - limbB.position);
        // Compared in the character's own space, where z points forward: 0 when the first track's
        // limb leads, 1 when the second one does. The world-space positions below serve only the
        // debug drawing.
        const int32_t leading = limbA.position.z >= limbB.position.z ? 0 : 1;
        const Vec4 a = Transform::TransformPoint(&character->transform, limbA.position);
        const Vec4 b = Transform::TransformPoint(&character->transform, limbB.position);
        const uint32_t colour = BlendColourSqrt(kStepColourNear, kStepColourFar, t);
        DebugDraw::Line(a, b, colour);
        char text[32];
        std::snprintf(text, sizeof text, "%d %.2f", i, static_cast<double>(distance));
        DebugDraw::Text((a + b) * 0.5f, text, colour);
        // Sample i - 1 was the widest of the stride when the distance rose into it and falls after.
        if (i >= 2 && previous > before && distance <= previous && (!requireSide || previousSide == side))
            return static_cast<float>(i - 1) * step;
        // The peak is recognised one sample late, so two distances and the side of the previous
        // sample are kept. A peak at the very first or last sample has no neighbour on one side
        // and is not found.
        before = previous;
        previous = distance;
        previousSide = leading;
    }
    return kNoStepPhase;
}

bool BehaviourModule53::DecideFacingMode(const BehaviourModule53* module) {
    // Walking while looking back waits for the developer toggle.
    if (facingToggle == 0) return false;
    const bool walking = InState(module, &kWalkState);
    Character* guide = module->owner;
    const AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(guide));
    // A new look back can begin only in the walk, with the stepping record present and after the
    // settling time. Outside these conditions a walking guide merely keeps a mode that was
    // switched on recently.
    if (walking && AnimGraphRecordTypes::Has(graph, kSteppingGraphRecord) &&
        SecondsInStateTime(module) > kFacingSettle) {
        const bool on = (module->moduleFlags & kFacingMode) != 0;
        bool toLeft = false;
        if (module->followedEntity != nullptr) {
            const Vec4 local = Transform::InverseRotate(
                &guide->transform, module->followedEntity->transform.position - guide->transform.position);
            toLeft = local.x < 0.0f;
        }
        // The side swaps with the current mode. With the mode off, a follower on the left asks for
        // side 1 and one on the right for side 0; with the mode on it is the reverse.
        const int32_t side = on != toLeft ? 1 : 0;
        const float phase = FindStepPhase(guide, side, true);
        if (phase >= 0.0f && std::fabs(phase - kStepPhaseTarget) <= kStepPhaseWindow) {
            const GameTime now = ModuleSteps::Now(module);
            const CharacterComponentA* component =
                CharacterComponentTable::GetComponentA(guide->GetComponentTable());
            // Here a refusal also ends a look back in progress, as the function returns false
            // without asking IsFacingRecent. The guide must be on its own feet, not busy, at the
            // slowest gait and close to its lead band.
            if (Character::GetHostEntity(guide) != nullptr || CharacterVariantB::CastAny(guide) != nullptr ||
                (component != nullptr && component->IsBusy()) || module->gait != 0 ||
                std::fabs(module->smoothedProgressGap) > kFacingGapLimit)
                return false;
            if (now - module->lastNearTime >= kContactShort && !IsFacingRecent(module, guide)) return false;
            // facingOnTime is renewed each time SetFacingMode is told to switch on, so the pause
            // counts from the last tick of looking back and not from its beginning.
            if (now - module->facingOnTime < kFacingOnAgain) return false;
            return IsPathAheadStraightAndLevel(guide);
        }
    }
    if (walking) return IsFacingRecent(module, guide);
    // Outside the walk the answer is the opposite of the current mode, so successive decisions
    // alternate.
    return (module->moduleFlags & kFacingMode) == 0;
}

// Called on each proceeding walk tick, even when nothing changes. The stamp of the active mode
// keeps moving while the other stands still, and IsFacingRecent and the pause between two looks
// back depend on this.
void BehaviourModule53::SetFacingMode(BehaviourModule53* module, bool on) {
    const GameTime now = ModuleSteps::Now(module);
    module->moduleFlags =
        static_cast<uint8_t>(on ? module->moduleFlags | kFacingMode : module->moduleFlags & ~kFacingMode);
    if (on) {
        module->facingOnTime = now;
    } else {
        module->facingOffTime = now;
    }
}

// Picks the pace, pushes a move task for the target and requests the looks. False means that
// nothing was pushed, because there is no valid target or the guide may not proceed;
// arrivedPointIndex is then unchanged, and WalkTick can try again.
bool BehaviourModule53::StartLeg(BehaviourModule53* module) {
    if (!IsValidTarget(module)) return false;
    Character* guide = module->owner;
    const RoutePointEntry& target = module->points[module->targetPointIndex];
    // Recorded before the pace is chosen, because SelectPace and TurnLimit treat a guide that has
    // to walk back to its target differently.
    module->moduleFlags =
        static_cast<uint8_t>(module->ownProgress > target.alongDistance ? module->moduleFlags | kPastTarget
                                                                        : module->moduleFlags & ~kPastTarget);
    if (!CanProceed(module)) return false;
    PostLegEvent(module, kLegStartEvent);
    // Set before the direction is computed, since ComputeMoveDirection reads the point through
    // this index. From here on the leg counts as under way, and a later change of the target shows
    // up as a difference between the two indices.
    module->arrivedPointIndex = module->targetPointIndex;
    SelectPace(module, guide);
    SetEntityPoseScalar(guide, module->paceScale);
    const bool facing = DecideFacingMode(module);
    SetFacingMode(module, facing);

    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.destination = LocationRef::At(target.position);
    params.destinationObject = ObjectId::kNone;
    params.settings.floatSetting =
        module->guideSettings != nullptr ? module->guideSettings->arrivalValue : 0.0f;
    params.settings.moveMode = module->gait;
    params.settings.engineKey = MoveSetKeyOf(module->gaitMoveSet);
    params.settings.flagB = facing ? 1 : 0;
    params.controllerRequest = ControllerRequest{};
    params.controllerRequest.type = kGuideControllerType;
    if (facing && module->followedEntity != nullptr) {
        params.settings.direction =
            HorizontalUnit(module->followedEntity->transform.position - guide->transform.position);
    } else {
        // The first direction of a leg starts without a side; the one found here is kept in the
        // module and passed on by the following walk ticks.
        module->turnSide = 0;
        params.settings.direction =
            Transform::Rotate(&guide->transform, ComputeMoveDirection(module, guide, &module->turnSide));
    }
    params.settings.hasDirection = 1;
    if (guide->taskController != nullptr)
        TaskControllerBase::Push(guide->taskController, 2, MoveToTaskParams::kTypeId, &params, sizeof params);
    // A guide walking normally gets two looks at once: one at the follower at priority 2 and one
    // along the path at priority 3. When it is looking back both are left out, as its facing is
    // already turned to the follower.
    if (!facing) {
        RequestTargetOnFollowed(module, guide, SecondsToTime((RandomFloat01() + 1.0) * kIdleLookSeconds),
                                kLegLookPriority, &kLegLookTarget, 1);
        LookAlongPath(guide);
    }
    module->moduleFlags &= static_cast<uint8_t>(~kCatchUpPosted);
    Rearm(module);
    return true;
}

bool BehaviourModule53::WalkTick(BehaviourModule53* module) {
    Character* guide = module->owner;
    auto* task = static_cast<MoveToTask*>(Character::GetCurrentMoveToTask(guide));
    if (module->arrivedPointIndex == -1 || task == nullptr || (TaskNode::GetStatus(task) & 2) != 0) {
        // A leg counts as finished when its task completed or is gone and the target has not
        // changed in the meantime. A task that ended in another way, or a new target, leads to a
        // new leg instead of an arrival.
        const bool arrived = module->arrivedPointIndex != -1 &&
                             module->arrivedPointIndex == module->targetPointIndex &&
                             (task == nullptr || TaskNode::GetStatus(task) == kTaskCompleted);
        if (arrived && IsValidTarget(module)) {
            PostLegEvent(module, kArrivalEvent);
            SwitchToAtPointState(module);
            return true;
        }
        if (!StartLeg(module)) return true;
        task = static_cast<MoveToTask*>(Character::GetCurrentMoveToTask(guide));
    }
    uint64_t stored = 0;
    // In the walk the stored id engages the guide only together with its flag. AtPointTick accepts
    // the id alone after a long wait.
    if (SessionId(guide, &stored) && EventTracker::GetStoredFlag(guide->eventTracker) != 0) {
        SwitchToEngageState(module);
        return true;
    }
    if (task == nullptr || !IsValidTarget(module)) return true;
    const bool proceed = CanProceed(module);
    if (proceed) {
        // The target changed in mid-walk. The running task is given the new destination rather
        // than replaced, so the guide does not stop; the start event, the past-target flag and the
        // catch-up flag are handled as in StartLeg.
        if (module->targetPointIndex != module->arrivedPointIndex) {
            const RoutePointEntry& next = module->points[module->targetPointIndex];
            module->moduleFlags = static_cast<uint8_t>(module->ownProgress > next.alongDistance
                                                           ? module->moduleFlags | kPastTarget
                                                           : module->moduleFlags & ~kPastTarget);
            PostLegEvent(module, kLegStartEvent);
            module->arrivedPointIndex = module->targetPointIndex;
            task->SetDestination(LocationRef::At(next.position), 3);
            module->moduleFlags &= static_cast<uint8_t>(~kCatchUpPosted);
        }
        SelectPace(module, guide);
        SetEntityPoseScalar(guide, module->paceScale);
        // The task is told of a gait or move set only when it differs, so an unchanged choice does
        // not touch it on each tick.
        if (task->GetMoveMode() != module->gait) task->SetMoveMode(module->gait);
        const uint64_t moveSet = MoveSetKeyOf(module->gaitMoveSet);
        if (task->GetMoveSet() != moveSet) task->SetMoveSet(moveSet);
    }
    const RoutePointEntry& target = module->points[module->targetPointIndex];
    const float left = EstimateTravelDistance(guide, target.position);
    const float reach = GaitValueAtSpeed(module, guide);
    const auto* current = static_cast<const EngineObject*>(guide->GetCurrentTarget());
    // The request is completed as soon as the guide is within one gait value of the last point,
    // without waiting for the move task to end. A guide busy with a target of this kind, or at the
    // end of an action sequence, has to finish first.
    if (module->targetPointIndex == module->pointCount - 1 && left < reach * kLastPointReach &&
        (current == nullptr || current->kind != 1) && !Character::IsSequenceAtEnd(guide) &&
        guide->requestSlot != nullptr)
        MarkRequestDone(guide->requestSlot);
    if (!proceed) return true;
    const bool facing = DecideFacingMode(module);
    SetFacingMode(module, facing);
    task->SetFacingFlag(facing);
    // After the mode is switched on early in the walk, the guide keeps its first direction until
    // the settling time is over.
    if (facing && SecondsInStateTime(module) <= kFacingSettle) return true;
    // Close to the point the direction is left as it is, so the guide does not turn again in its
    // last steps.
    if (left <= reach) return true;
    if (!facing) {
        task->SetDirection(
            Transform::Rotate(&guide->transform, ComputeMoveDirection(module, guide, &module->turnSide)));
        return true;
    }
    LookAlongPath(guide);
    if (module->followedEntity == nullptr) return true;
    task->SetFacingPoint(module->followedEntity->transform.position);
    task->SetDirection(
        HorizontalUnit(module->followedEntity->transform.position - guide->transform.position));
    return true;
}

// Leaves for the walk as soon as Update has chosen another target, engages for a stored id, and
// otherwise works through the idle sequence. The target is checked for a change first, so moving
// on takes precedence over engaging.
bool BehaviourModule53::AtPointTick(BehaviourModule53* module, GameTime entered) {
    Character* guide = module->owner;
    if (module->targetPointIndex != module->arrivedPointIndex) {
        SwitchToWalkState(module);
        return true;
    }
    uint64_t stored = 0;
    if (SessionId(guide, &stored) && (EventTracker::GetStoredFlag(guide->eventTracker) != 0 ||
                                      ModuleSteps::Now(module) - entered > kEngageAfterWait)) {
        SwitchToEngageState(module);
        return true;
    }
    if (!IsValidTarget(module)) return true;
    const RoutePointEntry& target = module->points[module->targetPointIndex];
    // Completes the request a second way, for a guide that arrived without WalkTick having done
    // so. A request already marked done is not affected.
    if (module->targetPointIndex == module->pointCount - 1 && guide->requestSlot != nullptr)
        MarkRequestDone(guide->requestSlot);
    const CharacterComponentA* component = CharacterComponentTable::GetComponentA(guide->GetComponentTable());
    const bool busy = component != nullptr && component->IsBusy();
    // The idles turn the guide, so they are left out where it must keep its arrival facing and
    // where it rides or carries somebody. These guides simply stand until the target changes.
    if ((target.optionFlags & RoutePointEntry::kHasFacing) != 0 || GetCarrierOf(guide) != nullptr ||
        GetOwnOccupantOrSelf(guide) != guide)
        return true;
    const GameTime now = ModuleSteps::Now(module);
    const GuideSettings* settings = module->guideSettings;
    if (settings == nullptr) return true;
    // Step 0 starts with a plain idle or, past the target or by chance, directly with one that
    // faces the follower. After that the steps alternate between facing the follower (2) and
    // facing along the route (3) until the state ends.
    switch (module->waitStep) {
        case 0:
            if ((module->moduleFlags & kPastTarget) != 0 ||
                TestAtRate(&module->idleChance, settings->idleRate)) {
                StartFacingIdle(module);
                module->waitStep = 2;
            } else {
                Task3382Params params;
                Task3382Params::Init(&params);
                module->nextWaitActionTime =
                    now + SecondsToTime(RandomBetween(settings->waitMin, settings->waitMax));
                PushIdleTask(module, params);
                module->waitStep = 1;
            }
            break;
        case 1:
        case 3:
            // A busy component only delays the change. The time stays expired, so the step is
            // taken on the first tick after the component is free.
            if (now >= module->nextWaitActionTime && !busy) {
                StartFacingIdle(module);
                module->waitStep = 2;
            }
            break;
        case 2:
            if (now >= module->nextWaitActionTime && !busy) {
                module->nextWaitActionTime =
                    now + SecondsToTime(RandomBetween(settings->secondIdleMin, settings->secondIdleMax));
                Task3382Params params;
                Task3382Params::Init(&params);
                // Faces the way the route goes on from the guide's own place, as a sign of where
                // the walk will continue.
                params.faceDirection = HorizontalUnit(RouteDirectionAt(module->route, module->ownProgress));
                PushIdleTask(module, params);
                module->waitStep = 3;
            }
            break;
        default:
            break;
    }
    return true;
}

void BehaviourModule53::StartFacingIdle(BehaviourModule53* module) {
    Character* guide = module->owner;
    const GuideSettings* settings = module->guideSettings;
    module->nextWaitActionTime =
        ModuleSteps::Now(module) +
        SecondsToTime(RandomBetween(settings->facingIdleMin, settings->facingIdleMax));
    Task3382Params params;
    Task3382Params::Init(&params);
    // Separate from nextWaitActionTime: this value goes into the idle task itself, while the other
    // decides when AtPointTick replaces that task with the next one.
    params.recheckDelay = kFacingIdleTime;
    if (module->followedEntity != nullptr)
        params.faceDirection =
            HorizontalUnit(module->followedEntity->transform.position - guide->transform.position);
    const double lookSeconds = (RandomFloat01() + 1.0) * kIdleLookSeconds;
    RequestTargetOnFollowed(module, guide, SecondsToTime(lookSeconds), kIdleLookPriority, &kIdleLookTarget,
                            1);
    PushIdleTask(module, params);
}

void BehaviourModule53::PushIdleTask(BehaviourModule53* module, const Task3382Params& params) {
    if (module->owner->taskController != nullptr)
        TaskControllerBase::Push(module->owner->taskController, 2, Task3382Params::kTypeId, &params,
                                 sizeof params);
}

// True only for a nonzero id from the tracker's current session. A missing tracker, an older
// session and an id of 0 all mean that there is nothing to engage for.
bool BehaviourModule53::SessionId(const Character* guide, uint64_t* id) {
    const EventTracker* tracker = guide->eventTracker;
    if (tracker == nullptr || !EventTracker::IsCurrentSession(tracker)) return false;
    return *EventTracker::GetStoredId(tracker, id) != 0;
}

// The guide engages for the id its event tracker stored this session, and walks on without one.
void BehaviourModule53::EngageTick(BehaviourModule53* module) {
    Character* guide = module->owner;
    uint64_t stored = 0;
    if (!SessionId(guide, &stored)) {
        SwitchToWalkState(module);
        return;
    }
    // A running engage task is given the current id rather than being replaced, so repeated ticks
    // do not stack tasks. One that has ended, or a task of another type, leads to a new push.
    TaskNode* task = ModuleSteps::CurrentTask(guide);
    if (task != nullptr && TaskNode::IsOfType(task, TaskD828::StaticType()) &&
        (TaskNode::GetStatus(task) & 2) == 0) {
        TaskD828::SetRecordId(static_cast<TaskD828*>(task), stored);
        return;
    }
    TaskD828Params params;
    TaskD828Params::Init(&params, stored);
    if (guide->taskController != nullptr)
        TaskControllerBase::Push(guide->taskController, 2, TaskD828Params::kTypeId, &params, sizeof params);
}

// While this is zero DecideFacingMode answers false before any other test, so StartLeg and
// WalkTick take the branches that use ComputeMoveDirection.
uint8_t BehaviourModule53::facingToggle = 0;

// Filed under its slot, so a character whose type lists slot 53 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule53>(53);
