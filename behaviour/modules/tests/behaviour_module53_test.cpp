#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module53.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "character/class/override_source.h"
#include "character/class/pose_values.h"
#include "components/table_parts.h"
#include "engine/actors/sight_world.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/clip_key_tracks.h"
#include "engine/animation/graph_record_types.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/guide_route.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/nav_query.h"
#include "engine/navigation/point_sequence.h"
#include "engine/players/play_mode.h"
#include "engine/render/debug_draw.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/tick/tick_scheduler.h"
#include "engine/world/entity.h"
#include "engine/world/entity_keyed_records.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "knowledge/event_tracker.h"
#include "knowledge/gait_range.h"
#include "knowledge/route_visit_log.h"
#include "targeting/look/target_request.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/taskd828.h"

namespace {

using Module = BehaviourModule53;

constexpr uint64_t kRouteKey = 0x5301;
constexpr uint64_t kOtherRouteKey = 0x5302;
constexpr uint64_t kSettingsKey = 0x5303;

GameTime g_now = 0;
GameTime Now() {
    return g_now;
}

class Guide : public Character {
public:
    float NavigationDistance(const Vec4& point) const override {
        const bool blocked = point.z >= unreachableFromZ && point.z <= unreachableToZ;
        return reachable && !blocked ? Distance3(point, transform.position) : kNoNavDistance;
    }
    bool IsSlowed() const override { return slowed; }
    void* GetCurrentTarget() const override { return currentTarget; }
    const PointSequence* GetMovementPath() const override { return path; }
    float GetRemainingPathLength() const override { return remainingPath; }
    bool IsSequenceOverridden() const override { return sequenceAtEnd; }
    // Takes controller requests in slot 1 only, and notes the slot it was asked about.
    bool CanUseControllerSlot(int32_t slot, const ControllerRequest& /*request*/) const override {
        askedSlot = slot;
        return slot == 1;
    }
    bool reachable = true;
    // Route points from this z to that are out of the guide's reach.
    float unreachableFromZ = FLT_MAX;
    float unreachableToZ = FLT_MAX;
    bool sequenceAtEnd = false;
    mutable int32_t askedSlot = -1;
    bool slowed = false;
    void* currentTarget = nullptr;
    const PointSequence* path = nullptr;
    float remainingPath = 0.0f;
};

// A path of fixed points in the guide's frame.
class FixedPath : public PointSequence {
public:
    Vec4* GetPoint(uint32_t i, Vec4* out) const override {
        *out = i < count ? points[i] : Vec4{};
        return out;
    }
    Vec4 points[4] = {};
};

class Follower : public Character {
public:
    Vec4* GetMotionVector(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    Vec4* GetProbePosition(Vec4* out) const override {
        *out = transform.position + probeOffset;
        return out;
    }
    Vec4 velocity{};
    Vec4 probeOffset{};
};

Transform At(float x, float z) {
    Transform point;
    Transform::InitIdentity(&point);
    point.position = Vec4{x, 0.0f, z, 1.0f};
    return point;
}

// A guide on the first point of a straight route along +z, its follower beside it, and the
// request, settings and gait table that bind the module.
class RouteGuideTest : public ::testing::Test {
protected:
    void SetUp() override {
        SeedRandom(53);
        g_now = SecondsToWorldTime(1000);
        clock_.now = g_now;
        TickScheduler::SetClock(&Now);
        guide_.clock = &clock_;
        follower_.clock = &clock_;
        follower_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
        guide_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        route_.info.id = 0x77;
        for (int32_t i = 0; i < 5; ++i) Route::AddPoint(&route_, At(0.0f, 10.0f * static_cast<float>(i)));
        NavGraph::FileNode(NavGraph::GlobalRoutes(), kRouteKey, &route_);
        settings_.leadOffset = 3.0f;
        settings_.leadBandFrontOffset = 5.0f;
        settings_.leadBandBackOffset = 1.0f;
        settings_.gaitCeilingValue = 2;
        settings_.idleRate = 0.5f;
        settings_.raiseDwell[0] = settings_.raiseDwell[1] = 20.0f;
        settings_.lowerDwell[0] = settings_.lowerDwell[1] = 20.0f;
        for (int32_t g = 0; g < 3; ++g) {
            settings_.moveSets[g] = &sets_[g];
            settings_.paceScaleMin[g] = 0.5f;
            settings_.paceScaleMax[g] = 2.0f;
        }
        NameRegistry::RegisterInGroup(Module::kGuideSettingsGroup, kSettingsKey, &settings_);
        guide_.requestSlot = CreateRequestHolder<ActionRequestHolder>(guide_.GetHandle());
        Request(kRouteKey);
        module_ = static_cast<Module*>(BuildBehaviourModule(53));
        ASSERT_NE(module_, nullptr);
        module_->owner = &guide_;
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
    }
    void TearDown() override {
        delete module_;
        NavGraph::Clear(NavGraph::GlobalRoutes());
        NameRegistry::RegisterInGroup(Module::kGuideSettingsGroup, kSettingsKey, nullptr);
        NavQuery::Reset(NavQuery::Global());
        RouteVisitLog::Reset(RouteVisitLog::Get());
        TickScheduler::SetClock(nullptr);
    }
    void Request(uint64_t routeKey, int32_t equipMode = 0) {
        TypedPayload3419 payload{};
        TypedPayload3419::Construct(&payload, follower_.GetHandle(), reinterpret_cast<void*>(routeKey),
                                    kSettingsKey, equipMode, 0);
        RequestHolder::Assign(guide_.requestSlot, &payload);
    }
    void Advance(double seconds) {
        clock_.elapsed = SecondsToTime(seconds);
        g_now += SecondsToTime(seconds);
        clock_.now = g_now;
    }
    void Activate() {
        uint64_t value = 0;
        ASSERT_TRUE(module_->CanActivate(&guide_, &value));
        module_->Activate(&guide_, value, 0);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, 0, 0};
    Guide guide_;
    Follower follower_;
    GuideRoute route_;
    GaitMoveSet sets_[3] = {{1.0f, 1.0f}, {3.0f, 2.0f}, {6.0f, 3.0f}};
    GuideSettings settings_{};
    Module* module_ = nullptr;
};

TEST_F(RouteGuideTest, ActivationResetsTheGuideStateAndBindsTheRequest) {
    module_->turnSide = 2;
    module_->leadMode = 2;
    guide_.moduleFrameFlags = 0;
    guide_.overrideFlags[0] = 0;
    ASSERT_NE(guide_.controllerSlots, nullptr) << "a character makes its controller slots";
    Activate();
    EXPECT_EQ(module_->turnSide, 0);
    EXPECT_EQ(module_->leadMode, 0);
    EXPECT_EQ(guide_.moduleFrameFlags, Character::kModuleFrameMark);
    EXPECT_EQ(guide_.overrideFlags[0], Module::kOnFootOverride) << "a guide on foot";
    EXPECT_EQ(guide_.askedSlot, 1);
    EXPECT_EQ(guide_.controllerSlots->bankA[1].type, 0xa1b073aa819d8bc9u);
    EXPECT_GT(module_->idleChance.rate, 0.0f) << "the idle pattern is drawn at the settings' rate";
    EXPECT_TRUE(Module::IsBound(module_));
    EXPECT_EQ(module_->followedEntity, &follower_);
    EXPECT_EQ(module_->route, &route_);
    EXPECT_EQ(module_->guideSettings, &settings_);
    EXPECT_EQ(module_->targetPointIndex, -1);
    EXPECT_EQ(module_->furthestPointIndex, -1);
    EXPECT_EQ(module_->arrivedPointIndex, -1);
    EXPECT_EQ(module_->smoothedProgressGap, FLT_MAX);
    EXPECT_EQ(module_->measuredSpeed, -1.0f);
    EXPECT_EQ(module_->paceWanted, -1.0f);
    EXPECT_EQ(module_->lastNearTime, kNeverTime);
    EXPECT_EQ(module_->gaitRaisedTime, kNeverTime);
    EXPECT_EQ(module_->facingOffTime, g_now);
    EXPECT_EQ(module_->moduleFlags & Module::kTableValid, 0);
    EXPECT_EQ(module_->pointCount, 0);
}

TEST_F(RouteGuideTest, AnUnboundRequestDoesNotActivate) {
    uint64_t value = 0;
    Request(0x9999);  // no route under this key
    EXPECT_FALSE(module_->CanActivate(&guide_, &value));
    EXPECT_EQ(module_->followedEntity, &follower_);
    EXPECT_EQ(module_->route, nullptr);
    EXPECT_EQ(module_->guideSettings, nullptr);
    EXPECT_FALSE(module_->Update(&guide_));
}

// Option bits from the route's per-point values: missing stop and wait keys read as on,
// missing top-gait and facing keys as off; a facing that points straight up is dropped.
TEST_F(RouteGuideTest, TheTableReadsEachPointsOptions) {
    RouteInfo* info = &route_.info;
    RouteInfo::SetU64(info, Module::kPointTagKey, 1, 0xabc);
    RouteInfo::SetInt(info, Module::kStopPointKey, 1, 0);
    RouteInfo::SetInt(info, Module::kTopGaitKey, 2, 7);
    RouteInfo::SetInt(info, Module::kHasFacingKey, 2, 1);
    RouteInfo::SetInt(info, Module::kHasFacingKey, 3, 1);
    RouteInfo::SetFloat(info, Module::kOverrideAKey, 3, 0.25f);
    RouteInfo::SetFloat(info, Module::kOverrideBKey, 3, -2.0f);
    // Point 2 faces +x; point 3 looks straight up.
    Quat::FromDirection(&route_.points[2].rotation, Vec4{1.0f, 0.0f, 0.0f, 0.0f},
                        Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    Quat::FromDirection(&route_.points[3].rotation, Vec4{0.0f, 1.0f, 0.0f, 0.0f},
                        Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Quat::kLookAlong);
    Activate();
    ASSERT_TRUE(Module::FillRouteTable(module_));

    const struct {
        int32_t index;
        uint8_t options;
    } cases[] = {
        {0, RoutePointEntry::kStopPoint | RoutePointEntry::kWaitPoint},
        {1, RoutePointEntry::kWaitPoint},
        {2, RoutePointEntry::kStopPoint | RoutePointEntry::kWaitPoint | RoutePointEntry::kTopGait |
                RoutePointEntry::kHasFacing},
        {3, RoutePointEntry::kStopPoint | RoutePointEntry::kWaitPoint | RoutePointEntry::kHasOverrideA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(module_->points[c.index].optionFlags, c.options);
        EXPECT_FLOAT_EQ(module_->points[c.index].alongDistance, 10.0f * static_cast<float>(c.index));
    }
    EXPECT_EQ(module_->points[1].pointTag, 0xabcu);
    EXPECT_NEAR(module_->points[2].facing.x, 1.0f, 1e-5f);
    EXPECT_NEAR(module_->points[2].facing.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(module_->points[3].overrideA, 0.25f);
    EXPECT_EQ(module_->pointCount, 5);
    EXPECT_EQ(module_->routeId, 0x77u);
}

TEST_F(RouteGuideTest, PositionsBeforeTheStartHaveNegativeProgress) {
    EXPECT_FLOAT_EQ(Module::AlongDistanceOf(&route_, Vec4{0.0f, 0.0f, -4.0f, 1.0f}), -4.0f);
    EXPECT_FLOAT_EQ(Module::AlongDistanceOf(&route_, Vec4{2.0f, 0.0f, 15.0f, 1.0f}), 15.0f);
    const Vec4 before = Module::RoutePositionAt(&route_, -10.0f, 3.0f);
    EXPECT_FLOAT_EQ(before.z, -3.0f);
    GuideRoute single;
    Route::AddPoint(&single, At(0.0f, 0.0f));
    // One point: the default direction (+z) stands for the route's.
    EXPECT_FLOAT_EQ(Module::AlongDistanceOf(&single, Vec4{0.0f, 0.0f, -2.0f, 1.0f}), -2.0f);
}

TEST_F(RouteGuideTest, ALongerRouteFillsTheWholeTableAndNoMore) {
    GuideRoute longRoute;
    longRoute.info.id = 0x78;
    for (int32_t i = 0; i < 300; ++i) Route::AddPoint(&longRoute, At(0.0f, static_cast<float>(i)));
    NavGraph::FileNode(NavGraph::GlobalRoutes(), kOtherRouteKey, &longRoute);
    Request(kOtherRouteKey);
    Activate();
    EXPECT_TRUE(module_->Update(&guide_));
    EXPECT_EQ(module_->pointCount, Module::kMaxPoints);
    EXPECT_FLOAT_EQ(module_->points[255].alongDistance, 255.0f);
}

// The table is rebuilt only when the bound route's id changes.
TEST_F(RouteGuideTest, TheTableIsRebuiltOnlyForAnotherRoute) {
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_NE(module_->moduleFlags & Module::kTableValid, 0);
    module_->points[0].pointTag = 0x1234;  // a fill would clear it
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_EQ(module_->points[0].pointTag, 0x1234u);

    GuideRoute other;
    other.info.id = 0x79;
    for (int32_t i = 0; i < 2; ++i) Route::AddPoint(&other, At(5.0f, 7.0f * static_cast<float>(i)));
    NavGraph::FileNode(NavGraph::GlobalRoutes(), kOtherRouteKey, &other);
    Request(kOtherRouteKey);
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_EQ(module_->pointCount, 2);
    EXPECT_EQ(module_->routeId, 0x79u);
    EXPECT_EQ(module_->points[0].pointTag, 0u);
    EXPECT_FLOAT_EQ(module_->points[1].alongDistance, 7.0f);
}

// Path distances: the follower's filed distances and its straight fallback when unreachable,
// the guide's own distance and reach bit, and the nearest point by the follower's path.
TEST_F(RouteGuideTest, TheRefreshMeasuresPathsAndFallsBack) {
    const uint64_t location = static_cast<uint64_t>(static_cast<uint32_t>(follower_.id));
    NavQuery::SetPathDistance(NavQuery::Global(), location, route_.points[1].position, 2.5f);
    NavQuery::SetPathDistance(NavQuery::Global(), location, route_.points[2].position,
                              kUnreachablePathDistance);
    guide_.reachable = false;
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    const RoutePointEntry* p = module_->points;
    EXPECT_FLOAT_EQ(p[1].followedPathDistance, 2.5f);
    EXPECT_NE(p[2].reachFlags & RoutePointEntry::kFollowedReach, 0);
    EXPECT_FLOAT_EQ(p[2].followedPathDistance, p[2].distanceToFollowed * 1.5f);
    EXPECT_EQ(p[0].reachFlags & RoutePointEntry::kGuideReach, 0);
    EXPECT_NE(NavLocationHandle::Resolve(p[0].navLocation), nullptr);
    EXPECT_EQ(module_->nearestPointIndex, 0);  // 1.0 straight from the follower, below 2.5

    guide_.reachable = true;
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_NE(p[3].reachFlags & RoutePointEntry::kGuideReach, 0);
    EXPECT_FLOAT_EQ(p[3].guidePathDistance, 30.0f);
}

// The start cosine divides by the follower's path to the first point and by the first
// segment's length: a follower standing on the point, or a first segment of no length, skips
// the cosine rather than divide by zero.
TEST_F(RouteGuideTest, ZeroLengthsSkipTheStartCosine) {
    const uint64_t location = static_cast<uint64_t>(static_cast<uint32_t>(follower_.id));
    follower_.transform.position = route_.points[0].position;
    NavQuery::SetPathDistance(NavQuery::Global(), location, route_.points[0].position, 0.0f);
    NavQuery::SetPathDistance(NavQuery::Global(), location, route_.points[1].position, 5.0f);
    Activate();
    std::feclearexcept(FE_ALL_EXCEPT);
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO)) << "something was divided by zero";
    EXPECT_FLOAT_EQ(module_->points[0].followedPathDistance, 0.0f);

    // A first segment of no length is skipped the same way.
    GuideRoute doubled;
    doubled.info.id = 0x7a;
    Route::AddPoint(&doubled, At(5.0f, 0.0f));
    Route::AddPoint(&doubled, At(5.0f, 0.0f));
    Route::AddPoint(&doubled, At(5.0f, 10.0f));
    NavGraph::FileNode(NavGraph::GlobalRoutes(), kOtherRouteKey, &doubled);
    follower_.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    Request(kOtherRouteKey);
    std::feclearexcept(FE_ALL_EXCEPT);
    ASSERT_TRUE(module_->Update(&guide_));
    ASSERT_EQ(module_->pointCount, 3);
    EXPECT_GT(module_->points[0].followedPathDistance, 0.0f);
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID)) << "something was divided by zero";
}

TEST_F(RouteGuideTest, RecentVisitsMarkThePointWithTheFollowersPosition) {
    RouteVisitLog::RecordVisit(RouteVisitLog::Get(), follower_.scriptId, guide_.scriptId, 0x77, 2,
                               g_now - SecondsToWorldTime(100));
    RouteVisitLog::RecordVisit(RouteVisitLog::Get(), follower_.scriptId, guide_.scriptId, 0x77, 3,
                               g_now - SecondsToWorldTime(200));
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_NE(module_->points[2].optionFlags & RoutePointEntry::kRecentlyVisited, 0);
    EXPECT_EQ(module_->points[2].visitPosition, follower_.transform.position);
    EXPECT_EQ(module_->points[3].optionFlags & RoutePointEntry::kRecentlyVisited, 0);
    EXPECT_EQ(module_->points[3].visitTime, 800);
}

// The follower's speed: one sample reads its velocity along the route; then the ring of four
// adds the rate of progress, which a frame without a time step leaves out.
TEST_F(RouteGuideTest, TheSampleRingMeasuresTheFollowersProgress) {
    follower_.velocity = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    Activate();
    Advance(1.0);
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_FLOAT_EQ(module_->measuredSpeed, 2.0f);
    EXPECT_FLOAT_EQ(module_->smoothedSpeed, 2.0f);
    EXPECT_EQ(module_->progressSampleCount, 1);

    follower_.transform.position.z += 2.0f;
    Advance(1.0);
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_FLOAT_EQ(module_->measuredSpeed, 2.0f * 0.5f + 2.0f * 0.5f);

    for (int32_t i = 0; i < 4; ++i) {
        follower_.transform.position.z += 2.0f;
        Advance(1.0);
        ASSERT_TRUE(module_->Update(&guide_));
    }
    EXPECT_EQ(module_->progressSampleCount, 4);
    EXPECT_EQ(module_->progressSampleIndex, 2);
    EXPECT_FLOAT_EQ(module_->measuredSpeed, 2.0f);

    follower_.transform.position.z += 2.0f;
    Advance(0.0);
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_FLOAT_EQ(module_->measuredSpeed, 1.0f);
    EXPECT_TRUE(std::isfinite(module_->smoothedSpeed));
}

// A followed entity that is no character is anticipated part of the way toward where its
// body stands; without a body where it stands.
TEST_F(RouteGuideTest, AFollowedEntityThatIsNoCharacterIsAnticipatedTowardItsBody) {
    WorldEntity cart;
    cart.transform.position = Vec4{1.0f, 0.0f, 4.0f, 1.0f};
    AttachedStateB body;
    body.location = LocationRef::At(Vec4{3.0f, 2.0f, 8.0f, 1.0f});
    TypedPayload3419 payload{};
    TypedPayload3419::Construct(&payload, cart.GetHandle(), reinterpret_cast<void*>(kRouteKey), kSettingsKey,
                                0, 0);
    RequestHolder::Assign(guide_.requestSlot, &payload);
    Activate();
    ASSERT_EQ(module_->followedEntity, &cart);
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_EQ(module_->anticipatedPosition, cart.transform.position) << "no body";

    cart.attachedState = &body;
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_FLOAT_EQ(module_->anticipatedPosition.x, 2.0f);
    EXPECT_FLOAT_EQ(module_->anticipatedPosition.y, 0.0f);
    EXPECT_FLOAT_EQ(module_->anticipatedPosition.z, 6.0f);
    cart.attachedState = nullptr;
}

TEST_F(RouteGuideTest, TheFirstEvaluationEntersTheWalkAndPicksAStopPointAhead) {
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(module_->runner.GetCurrentDescriptor(), Module::WalkState());
    EXPECT_EQ(module_->leadMode, 1);
    EXPECT_GT(module_->targetPointIndex, 0);
    EXPECT_EQ(module_->furthestPointIndex, module_->targetPointIndex);
    EXPECT_FLOAT_EQ(module_->gaitSpeeds[1], 3.0f);

    module_->OnSwitchRequest(&guide_, "", "");
    EXPECT_FALSE(module_->Update(&guide_));
}

// Walking onto its target point with the move nearly done, the guide asks the follower to catch
// up; without a move under way it does not.
TEST_F(RouteGuideTest, AGuideAboutToArriveAsksTheFollowerToCatchUp) {
    guide_.reachable = false;
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    TaskControllerBase::CancelCurrent(guide_.taskController);  // the walk's own first leg
    ASSERT_TRUE(module_->Update(&guide_));
    ASSERT_EQ(module_->runner.GetCurrentDescriptor(), Module::WalkState());
    ASSERT_EQ(module_->targetPointIndex, 0);
    EXPECT_EQ(module_->moduleFlags & Module::kCatchUpPosted, 0);

    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.destination = LocationRef::At(route_.points[0].position);
    ASSERT_TRUE(
        TaskControllerBase::Push(guide_.taskController, 2, MoveToTask::kTypeId, &params, sizeof(params)));
    guide_.targetRequest.kind = TargetKind::Idle;  // the leg's own looks have run out
    guide_.targetRequest.priority = 0;
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_NE(module_->moduleFlags & Module::kCatchUpPosted, 0);
    EXPECT_EQ(guide_.targetRequest.kind, TargetKind::Entity);
    EXPECT_EQ(guide_.targetRequest.entity, follower_.GetHandle());
    EXPECT_EQ(guide_.targetRequest.priority, 2);

    guide_.targetRequest.kind = TargetKind::Idle;
    guide_.targetRequest.priority = 0;
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_EQ(guide_.targetRequest.kind, TargetKind::Idle) << "asked once until the next leg";
}

// Moving its target on to a point it reaches, the guide looks ahead to a later point the
// follower visited lately within reach, and a debug line joins the two; with the look-ahead
// limits at 0 it keeps the point it moved on to.
TEST_F(RouteGuideTest, TheTargetLooksAheadToARecentlyVisitedPointWithinReach) {
    RouteVisitLog::RecordVisit(RouteVisitLog::Get(), follower_.scriptId, guide_.scriptId, 0x77, 3,
                               g_now - SecondsToWorldTime(100));
    int32_t movedOnTo = -1;
    for (const float limit : {0.0f, 100.0f}) {
        SCOPED_TRACE(limit);
        settings_.lookAheadStartLimit = limit;
        settings_.lookAheadPointLimit = limit;
        Activate();
        ASSERT_TRUE(module_->Update(&guide_));
        ASSERT_GT(module_->targetPointIndex, 0);
        module_->targetPointIndex = 0;  // a target left behind: the evaluation moves it on
        DebugDraw::Clear();
        ASSERT_TRUE(module_->Update(&guide_));
        if (limit == 0.0f) {
            movedOnTo = module_->targetPointIndex;
            EXPECT_GT(movedOnTo, 0);
            EXPECT_LT(movedOnTo, 3);
            EXPECT_EQ(DebugDraw::LineCount(), 0u);
            continue;
        }
        EXPECT_EQ(module_->targetPointIndex, 3);
        ASSERT_EQ(DebugDraw::LineCount(), 1u);
        const DebugLine line = DebugDraw::LineAt(0);
        EXPECT_EQ(line.from, module_->points[movedOnTo].position);
        EXPECT_EQ(line.to, module_->points[3].position);
    }
    DebugDraw::Clear();
}

// The lead looks ahead to a later point that the follower reaches nearly as directly as its
// place on the route: the furthest such point more than 2 on, and only near the route.
TEST_F(RouteGuideTest, TheLeadLooksAheadToAPointTheFollowerReachesAsDirectly) {
    const uint64_t location = static_cast<uint64_t>(static_cast<uint32_t>(follower_.id));
    const struct {
        const char* what;
        Vec4 follower;
        int32_t shortcutPoint;
        float shortcut;
        float leadProgress;
        float probeAside;  // the follower's navigation probe this far aside of it
    } cases[] = {
        {"a shortcut to point 3", Vec4{2.0f, 0.0f, 5.0f, 1.0f}, 3, 2.0f, 30.0f, 0.0f},
        {"no shortcut", Vec4{2.0f, 0.0f, 5.0f, 1.0f}, 3, 100.0f, 5.0f, 0.0f},
        {"a shortcut 1.45 times the lead distance", Vec4{2.0f, 0.0f, 5.0f, 1.0f}, 3, 2.9f, 30.0f, 0.0f},
        {"a shortcut 1.5 times the lead distance", Vec4{2.0f, 0.0f, 5.0f, 1.0f}, 3, 3.0f, 5.0f, 0.0f},
        {"a shortcut to the last point", Vec4{2.0f, 0.0f, 5.0f, 1.0f}, 4, 2.0f, 40.0f, 0.0f},
        {"from before the start, a shortcut to the first point", Vec4{2.0f, 0.0f, -5.0f, 1.0f}, 0, 2.0f, 0.0f,
         0.0f},
        {"a shortcut of no length", Vec4{2.0f, 0.0f, 5.0f, 1.0f}, 3, 0.0f, 30.0f, 0.0f},
        {"a negative path distance is no shortcut", Vec4{2.0f, 0.0f, 5.0f, 1.0f}, 3, -2.0f, 5.0f, 0.0f},
        {"a point exactly 2 on", Vec4{2.0f, 0.0f, 8.0f, 1.0f}, 1, 2.0f, 8.0f, 0.0f},
        {"a point a little more than 2 on", Vec4{2.0f, 0.0f, 7.9f, 1.0f}, 1, 2.0f, 10.0f, 0.0f},
        {"the follower exactly 3 off the route", Vec4{3.0f, 0.0f, 5.0f, 1.0f}, 3, 2.0f, 30.0f, 0.0f},
        {"the follower farther than 3 off the route", Vec4{3.5f, 0.0f, 5.0f, 1.0f}, 3, 2.0f, 5.0f, 0.0f},
        // the follower 3 off the route, point 1 2.1875 on: 3.5 is exactly 1.6 times that
        {"a shortcut 1.6 times the way along the route", Vec4{3.0f, 0.0f, 7.8125f, 1.0f}, 1, 3.5f, 7.8125f,
         0.0f},
        {"a shortcut 1.3 times the lead distance, 2.2 on", Vec4{2.0f, 0.0f, 7.8f, 1.0f}, 1, 2.6f, 7.8f, 0.0f},
        {"a shortcut 0.75 over the lead distance, 4 times that on", Vec4{2.0f, 0.0f, 7.0f, 1.0f}, 1, 2.75f,
         7.0f, 0.0f},
        // 3.75 / 3 = 1.25 and 2.5 on: only the middle band takes it (4 x 0.75 = 3 is more than 2.5)
        {"a shortcut 1.25 times the lead distance, 2.5 on", Vec4{3.0f, 0.0f, 7.5f, 1.0f}, 1, 3.75f, 10.0f,
         0.0f},
        {"a shortcut measured from a probe 1 aside counts 1 longer", Vec4{2.0f, 0.0f, 5.0f, 1.0f}, 3, 2.0f,
         5.0f, 1.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        NavQuery::Reset(NavQuery::Global());
        follower_.transform.position = k.follower;
        follower_.probeOffset = Vec4{k.probeAside, 0.0f, 0.0f, 0.0f};
        NavQuery::SetPathDistance(NavQuery::Global(), location, route_.points[k.shortcutPoint].position,
                                  k.shortcut);
        Activate();
        ASSERT_TRUE(module_->Update(&guide_));
        ASSERT_TRUE(module_->Update(&guide_));
        EXPECT_EQ(module_->leadMode, 1);
        EXPECT_FLOAT_EQ(module_->leadProgress, k.leadProgress);
        EXPECT_EQ((module_->moduleFlags & Module::kLookAheadTaken) != 0, k.leadProgress != k.follower.z);
    }
    follower_.probeOffset = Vec4{};
}

// From the target on, each point counts a little further (here the follower has been apart
// too long): a goal 2 short of the target point keeps it, one nearer moves the target on.
TEST_F(RouteGuideTest, TheTargetMovesOnOnceTheGoalIsWithinItsStepOfTheTargetPoint) {
    const struct {
        float followerZ;  // the goal lies 4 further on
        int32_t target;
    } cases[] = {{14.0f, 2}, {15.0f, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.followerZ);
        follower_.transform.position = Vec4{1.0f, 0.0f, k.followerZ, 1.0f};
        Activate();
        ASSERT_TRUE(module_->Update(&guide_));
        module_->targetPointIndex = 2;
        ASSERT_TRUE(module_->Update(&guide_));
        EXPECT_FLOAT_EQ(module_->goalProgress, k.followerZ + 4.0f);
        EXPECT_EQ(module_->targetPointIndex, k.target);
    }
}

// A wanted point the guide cannot reach (point 3 here) gives way to the next reachable stop
// point ahead, else to the nearest one behind, else to the first point.
TEST_F(RouteGuideTest, AnUnreachableWantedPointGivesWayToTheNextReachableOneAheadThenBehind) {
    follower_.transform.position = Vec4{1.0f, 0.0f, 15.0f, 1.0f};
    const struct {
        const char* what;
        float blockedFromZ;
        float blockedToZ;
        int32_t target;
    } cases[] = {
        {"point 4 ahead", 30.0f, 30.0f, 4},
        {"nothing ahead: the target point behind", 30.0f, 40.0f, 2},
        {"nothing ahead and the target out of reach: point 1", 20.0f, 40.0f, 1},
        {"nothing in reach: the first point", 0.0f, 40.0f, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        guide_.unreachableFromZ = k.blockedFromZ;
        guide_.unreachableToZ = k.blockedToZ;
        Activate();
        ASSERT_TRUE(module_->Update(&guide_));
        module_->targetPointIndex = 2;
        ASSERT_TRUE(module_->Update(&guide_));
        EXPECT_EQ(module_->targetPointIndex, k.target);
    }
}

// Raising waits 240 s after the walk began and lowering 300 s; then the settings' dwell
// after the last change the other way rules.
TEST_F(RouteGuideTest, TheDwellGatesHoldTheGait) {
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    module_->smoothedProgressGap = 20.0f;  // far behind the band: wants the top gait
    module_->measuredSpeed = 6.0f;
    module_->smoothedSpeed = 6.0f;

    const struct {
        double after;  // seconds since the walk began
        int32_t gait;
    } raises[] = {{240.0, 0}, {241.0, 2}};
    const GameTime walkStart = g_now;
    for (const auto& c : raises) {
        g_now = walkStart + SecondsToTime(c.after);
        clock_.now = g_now;
        Module::SelectPace(module_, &guide_);
        EXPECT_EQ(module_->gait, c.gait) << c.after;
    }
    EXPECT_EQ(module_->gaitRaisedTime, g_now);

    module_->smoothedProgressGap = -20.0f;  // far ahead: wants gait 0
    module_->measuredSpeed = 0.0f;
    module_->smoothedSpeed = 0.0f;
    const struct {
        double after;
        int32_t gait;
    } lowers[] = {{250.0, 2}, {300.0, 2}, {301.0, 0}};
    for (const auto& c : lowers) {
        g_now = walkStart + SecondsToTime(c.after);
        clock_.now = g_now;
        Module::SelectPace(module_, &guide_);
        EXPECT_EQ(module_->gait, c.gait) << c.after;
    }
    EXPECT_EQ(module_->gaitLoweredTime, g_now);
    EXPECT_EQ(module_->gaitMoveSet, &sets_[0]);

    // Raising again waits the settings' 20 s after that lowering.
    module_->smoothedProgressGap = 20.0f;
    module_->measuredSpeed = 6.0f;
    module_->smoothedSpeed = 6.0f;
    const GameTime lowered = g_now;
    const struct {
        double after;  // seconds since the lowering
        int32_t gait;
    } again[] = {{19.0, 0}, {20.0, 2}};
    for (const auto& c : again) {
        g_now = lowered + SecondsToTime(c.after);
        clock_.now = g_now;
        Module::SelectPace(module_, &guide_);
        EXPECT_EQ(module_->gait, c.gait) << c.after;
    }
}

// A slowed guide that is under way takes the middle gait where it would drop to the slowest.
TEST_F(RouteGuideTest, ASlowedGuideDoesNotDropToTheSlowestGait) {
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    g_now += SecondsToTime(1000.0);  // past every dwell
    clock_.now = g_now;
    const struct {
        bool slowed;
        int32_t from, gait;
    } cases[] = {{false, 1, 0}, {true, 1, 1}, {true, 2, 1}, {true, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slowed " << c.slowed << " from " << c.from);
        guide_.slowed = c.slowed;
        module_->gait = c.from;
        module_->smoothedProgressGap = -20.0f;  // far ahead: wants gait 0
        module_->measuredSpeed = 0.0f;
        module_->smoothedSpeed = 0.0f;
        Module::SelectPace(module_, &guide_);
        EXPECT_EQ(module_->gait, c.gait);
    }
}

// With the developer switch on, each evaluation tells the listeners which guide it is.
TEST_F(RouteGuideTest, TheDeveloperSwitchAnnouncesEachEvaluation) {
    struct Heard {
        int32_t count = 0;
        EntityHandle sender;
    } heard;
    const NamedMessageListener listener = [](void* context, NamedMessage* message) {
        auto* into = static_cast<Heard*>(context);
        ++into->count;
        into->sender = message->sender;
    };
    RegisterNamedMessageListener(Module::kDebugAnnounceMessage, listener, &heard);
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_EQ(heard.count, 0) << "the switch is off";
    Module::debugAnnounce = 1;
    ASSERT_TRUE(module_->Update(&guide_));
    Module::debugAnnounce = 0;
    UnregisterNamedMessageListener(Module::kDebugAnnounceMessage, listener, &heard);
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(heard.sender, guide_.GetHandle());
}

// A follower held from its equipment draws the goal less far ahead of the lead.
TEST_F(RouteGuideTest, ABlockedFollowerKeepsTheGoalNearer) {
    follower_.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    follower_.velocity = Vec4{0.0f, 0.0f, 3.0f, 0.0f};
    float goals[2] = {};
    for (const uint8_t blocked : {0, 1}) {
        follower_.equipBlocked = blocked;
        Activate();
        ASSERT_TRUE(module_->Update(&guide_));
        ASSERT_NE(module_->leadMode, 0);
        goals[blocked] = module_->goalProgress - module_->targetProgress;
    }
    EXPECT_GT(goals[0], 0.0f);
    EXPECT_LT(goals[1], goals[0]);
}

// A followed entity that is no character keeps the goal nearer when it is of the blocked kind,
// can be mounted or is a vehicle.
TEST_F(RouteGuideTest, AFollowedEntityOfABlockingKindKeepsTheGoalNearer) {
    WorldEntity cart;
    ActorSightObjects sight;
    const struct {
        const char* what;
        uint64_t kind;
        bool mountable, vehicle, blocked;
    } cases[] = {
        {"free", 0, false, false, false},
        {"another kind", 0x1234, false, false, false},
        {"the blocked kind", Module::kBlockedFollowedKind, false, false, true},
        {"mountable", 0, true, false, true},
        {"a vehicle", 0, false, true, true},
    };
    float free = 0.0f;
    for (const auto& k : cases) {
        cart.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
        Entity::SetKeyedRecordId(&cart, Module::kFollowedKindKey, k.kind);
        Entity::SetMountable(&cart, k.mountable);
        sight.mountedVehicle = k.vehicle ? 1 : 0;
        cart.sight.actorObjects = &sight;
        TypedPayload3419 payload{};
        TypedPayload3419::Construct(&payload, cart.GetHandle(), reinterpret_cast<void*>(kRouteKey),
                                    kSettingsKey, 0, 0);
        RequestHolder::Assign(guide_.requestSlot, &payload);
        Activate();
        ASSERT_TRUE(module_->Update(&guide_));
        cart.transform.position = Vec4{3.0f, 0.0f, 3.0f, 1.0f};
        Advance(1.0);
        ASSERT_TRUE(module_->Update(&guide_));
        ASSERT_NE(module_->leadMode, 0) << k.what;
        const float goal = module_->goalProgress - module_->targetProgress;
        if (&k == &cases[0]) {
            free = goal;
            EXPECT_GT(free, 0.0f);
        } else if (k.blocked) {
            EXPECT_LT(goal, free * 0.5f) << k.what;
        } else {
            // The follower's smoothed speed carries over from the case before.
            EXPECT_NEAR(goal, free, 0.05f) << k.what;
        }
    }
    cart.sight.actorObjects = nullptr;
    Entity::ResetKeyedRecords();
}

class CountingComponentA : public CharacterComponentA {
public:
    bool QueryA() override {
        ++queries;
        return true;
    }
    int32_t queries = 0;
};

// Each evaluation marks the guide for this frame and as guiding on foot, and asks its first
// component when the settings want it.
TEST_F(RouteGuideTest, EachEvaluationMarksTheGuideAndAsksItsComponent) {
    CountingComponentA component;
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    table->componentA = &component;
    guide_.componentTable = table;
    settings_.componentFlag = 1;
    Activate();
    guide_.moduleFrameFlags = 0;
    guide_.overrideFlags[0] = 0;
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_EQ(guide_.moduleFrameFlags, Character::kModuleFrameMark);
    EXPECT_EQ(guide_.overrideFlags[0], Module::kGuidingOverride | Module::kOnFootOverride);
    EXPECT_EQ(component.queries, 1);
    settings_.componentFlag = 0;
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_EQ(component.queries, 1);
    table->componentA = nullptr;
}

// The guide takes up the request's equip mode (5: the item put away) with the equip only once
// its tracker and its item have been quiet long enough and nothing holds its equipment back.
TEST_F(RouteGuideTest, TheGuideEquipsForTheRequestOnlyWhenLeftAlone) {
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    table->equipment = ComponentBase::Create<EquipmentComponent>(&guide_);
    guide_.componentTable = table;
    EventTracker tracker;
    guide_.eventTracker = &tracker;
    Request(kRouteKey, 5);
    Activate();
    const struct {
        const char* name;
        GameTime trackerStamp;
        GameTime itemStamp;
        uint8_t blocked;
        uint8_t canEquip;
        bool equips;
    } cases[] = {
        {"all quiet", kNeverTime, kNeverTime, 0, 1, true},
        {"tracker stamped lately", g_now - SecondsToWorldTime(3000), kNeverTime, 0, 1, false},
        {"tracker quiet exactly 3150 s", g_now - SecondsToWorldTime(3150), kNeverTime, 0, 1, false},
        {"item changed lately", kNeverTime, g_now - SecondsToWorldTime(700), 0, 1, false},
        {"equipping blocked", kNeverTime, kNeverTime, 1, 1, false},
        {"equipment busy", kNeverTime, kNeverTime, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tracker.stampC = c.trackerStamp;
        guide_.itemStamp = c.itemStamp;
        guide_.equipBlocked = c.blocked;
        table->equipment->canEquip = c.canEquip;
        guide_.headingEquipMode = -1;
        guide_.requestedItem = 7;
        ASSERT_TRUE(module_->Update(&guide_));
        EXPECT_EQ(guide_.headingEquipMode, 1);
        EXPECT_EQ(guide_.requestedItem, c.equips ? 0 : 7);
    }

    SetPlayMode(3);
    guide_.headingEquipMode = -1;
    ASSERT_TRUE(module_->Update(&guide_));
    SetPlayMode(0);
    EXPECT_EQ(guide_.modeCode, 2);
    EXPECT_EQ(guide_.headingEquipMode, -1) << "the play mode equips without an equip mode";

    guide_.eventTracker = nullptr;
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_EQ(guide_.headingEquipMode, -1) << "no tracker: nothing";
}

class FixedOverrideSource : public OverrideSource {
public:
    const OverrideSourceEntry* GetCurrent() const override { return &entry; }
    OverrideSourceEntry entry{0x99, 1, 1.0f, 1.0f};
};

// A guide far ahead of its lead takes up its source's override and evaluates its selection set
// anew, each frame it stays ahead.
TEST_F(RouteGuideTest, AGuideFarAheadTakesItsOverrideAndChoosesAnew) {
    FixedOverrideSource source;
    guide_.overrideSource = &source;
    guide_.transform.position = Vec4{0.0f, 0.0f, 30.0f, 1.0f};
    settings_.farAheadSwitch = 1;
    settings_.farAheadDistance = 5.0f;
    Activate();
    guide_.selectionSkip = 1;
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_NE(module_->moduleFlags & Module::kFarAhead, 0);
    EXPECT_EQ(guide_.overrideId, 0x99u);
    EXPECT_EQ(guide_.selectionSkip, 0) << "the evaluation ran";

    settings_.farAheadSwitch = 0;
    guide_.selectionSkip = 1;
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_EQ(module_->moduleFlags & Module::kFarAhead, 0);
    EXPECT_EQ(guide_.selectionSkip, 1);
    guide_.overrideSource = nullptr;
}

}  // namespace

// The walk posts a leg-start event with the guide, the route, the point's tag and its index,
// and on a finished move the arrival event with the same four, then waits at the point.
TEST_F(RouteGuideTest, ALegStartsWithItsEventAndAFinishedMoveArrivesAtThePoint) {
    GetGlobalMessageQueue()->Clear();
    guide_.scriptId = 0x53;
    struct Heard {
        uint64_t event;
        uint64_t values[4];
    };
    std::vector<Heard> heard;
    const NamedMessageListener listen = [](void* context, NamedMessage* message) {
        Heard h{message->id, {}};
        for (int32_t i = 0; i < 4; ++i) EventArg::GetInt(message->Arg(i), &h.values[i], 0);
        static_cast<std::vector<Heard>*>(context)->push_back(h);
    };
    RegisterNamedMessageListener(0xed67409151e9d3df, listen, &heard);
    RegisterNamedMessageListener(0x92f1ef566a21c523, listen, &heard);

    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    ASSERT_EQ(module_->runner.GetCurrentDescriptor(), Module::WalkState());
    GetGlobalMessageQueue()->Pump();
    const int32_t target = module_->targetPointIndex;
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].event, 0xed67409151e9d3dfu);
    EXPECT_EQ(heard[0].values[0], 0x53u);
    EXPECT_EQ(heard[0].values[1], 0x77u);
    EXPECT_EQ(heard[0].values[3], static_cast<uint64_t>(target));
    EXPECT_EQ(module_->arrivedPointIndex, target);
    TaskNode* move = Character::GetCurrentMoveToTask(&guide_);
    ASSERT_NE(move, nullptr) << "the leg's move";

    move->status = kTaskCompleted;
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    GetGlobalMessageQueue()->Pump();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].event, 0x92f1ef566a21c523u);
    EXPECT_EQ(heard[1].values[3], static_cast<uint64_t>(target));
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::AtPointState());

    UnregisterNamedMessageListener(0xed67409151e9d3df, listen, &heard);
    UnregisterNamedMessageListener(0x92f1ef566a21c523, listen, &heard);
}

// With the chance pattern always true the idle goes straight to facing, then alternates
// between the route look and facing, each step waiting for its time.
TEST_F(RouteGuideTest, TheIdleAtAPointStepsFromFacingToTheRouteLookAndBack) {
    settings_.idleRate = 1.0f;
    settings_.facingIdleMin = settings_.facingIdleMax = 5.0f;
    settings_.secondIdleMin = settings_.secondIdleMax = 7.0f;
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    module_->arrivedPointIndex = module_->targetPointIndex;
    Module::SwitchToAtPointState(module_);
    StateRunner::Sync(&module_->runner);
    ASSERT_EQ(module_->runner.GetCurrentDescriptor(), Module::AtPointState());
    EXPECT_EQ(module_->waitStep, 0);

    std::vector<int32_t> steps;
    for (int32_t i = 0; i < 4; ++i) {
        guide_.targetRequest.kind = TargetKind::Idle;
        guide_.targetRequest.priority = 0;
        EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
        steps.push_back(module_->waitStep);
        // The facing idle also has the guide look at the follower; the route look does not.
        if (module_->waitStep == 2) {
            EXPECT_EQ(guide_.targetRequest.kind, TargetKind::Entity);
            EXPECT_EQ(guide_.targetRequest.entity, follower_.GetHandle());
            EXPECT_EQ(guide_.targetRequest.priority, 3);
        } else {
            EXPECT_EQ(guide_.targetRequest.kind, TargetKind::Idle);
        }
        Advance(1.0);
        EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
        EXPECT_EQ(module_->waitStep, steps.back()) << "the step waits for its time";
        Advance(10.0);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{2, 3, 2, 3}));
    // The route look faces along the route (+z), not toward the follower (+x).
    TaskNode* look = TaskControllerBase::GetCurrentState(guide_.taskController);
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(look, Task3382::StaticType()));
    EXPECT_NEAR(static_cast<Task3382*>(look)->params.faceDirection.z, 1.0f, 1e-4f);
    EXPECT_NEAR(static_cast<Task3382*>(look)->params.faceDirection.x, 0.0f, 1e-4f);
}

// With the settings' progress gate on, the guide holds while its gate component answers;
// without the switch, or without the component, it goes on.
TEST_F(RouteGuideTest, TheProgressGateHoldsTheGuideOnlyWhenSwitchedOn) {
    Activate();
    CharacterComponentG gate;
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    guide_.componentTable = table;
    const struct {
        uint8_t gateSwitch;
        bool component;
        uint8_t open;
        bool proceeds;
    } cases[] = {
        {1, true, 1, false},
        {1, true, 0, true},
        {0, true, 1, true},
        {1, false, 1, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.gateSwitch) << k.component << int(k.open));
        settings_.progressGate = k.gateSwitch;
        table->componentG = k.component ? &gate : nullptr;
        gate.open = k.open;
        EXPECT_EQ(Module::CanProceed(module_), k.proceeds);
    }
    table->componentG = nullptr;
    settings_.progressGate = 0;
}

// A leg whose move failed is not an arrival: the guide starts the leg again.
TEST_F(RouteGuideTest, AFailedLegMoveIsNoArrival) {
    GetGlobalMessageQueue()->Clear();
    int32_t arrivals = 0;
    const NamedMessageListener count = [](void* context, NamedMessage*) {
        ++*static_cast<int32_t*>(context);
    };
    RegisterNamedMessageListener(0x92f1ef566a21c523, count, &arrivals);
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    TaskNode* move = Character::GetCurrentMoveToTask(&guide_);
    ASSERT_NE(move, nullptr);
    move->status = kTaskFinished;
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(arrivals, 0);
    EXPECT_NE(module_->runner.GetPendingSwitch(), Module::AtPointState());
    TaskNode* again = Character::GetCurrentMoveToTask(&guide_);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(TaskNode::GetStatus(again) & 2, 0u) << "a fresh move for the leg";
    UnregisterNamedMessageListener(0x92f1ef566a21c523, count, &arrivals);
}

// The activation commands the guide's item handler and marks the guide as held by the module;
// the end takes the mark off with the overrides.
TEST_F(RouteGuideTest, TheRequestIsMarkedDoneOnceAndTheEndResetsTheGuide) {
    ItemHandler items;
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    table->itemHandler = &items;
    guide_.componentTable = table;
    guide_.pointHoldingFlags = Character::kPointHeld;
    Activate();
    EXPECT_EQ(items.commandACount, 1u);
    EXPECT_EQ(guide_.pointHoldingFlags, Character::kPointHeld | Character::kPointHoldingModule);
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_NE(guide_.engineOverrides, 0);
    EXPECT_EQ(guide_.overrideLevels[0], 1);
    EXPECT_EQ(guide_.overrideLevels[1], 1);
    EXPECT_EQ(guide_.navAgentMode, 5);
    module_->OnSwitchRequest(&guide_, "", "");
    EXPECT_FALSE(module_->Update(&guide_));
    guide_.overrideId = 5;
    module_->End(&guide_);
    EXPECT_TRUE(RequestHolder::IsDone(guide_.requestSlot));
    EXPECT_EQ(guide_.overrideId, 0u);
    EXPECT_EQ(module_->moduleFlags & Module::kStopRequested, 0) << "a later activation may run again";
    EXPECT_EQ(guide_.engineOverrides, 0);
    EXPECT_NE(guide_.navAgentMode, 5);
    EXPECT_EQ(guide_.pointHoldingFlags, Character::kPointHeld) << "only the module's mark goes";
    table->itemHandler = nullptr;
    Module::MarkRequestDone(guide_.requestSlot);
    EXPECT_TRUE(RequestHolder::IsDone(guide_.requestSlot));

    RequestHolder::Clear(guide_.requestSlot);
    Module::MarkRequestDone(guide_.requestSlot);
    EXPECT_FALSE(RequestHolder::IsDone(guide_.requestSlot)) << "an empty holder holds no request to finish";
}

// With the chance pattern never true the idle first waits a plain while, drawn between the
// settings' bounds, then faces.
TEST_F(RouteGuideTest, WithoutChanceTheIdleWaitsAPlainWhileFirst) {
    settings_.idleRate = 0.0f;
    settings_.waitMin = 2.0f;
    settings_.waitMax = 4.0f;
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    module_->arrivedPointIndex = module_->targetPointIndex;
    Module::SwitchToAtPointState(module_);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_EQ(module_->waitStep, 1);
    const double wait = TimeToSeconds(module_->nextWaitActionTime - g_now);
    EXPECT_GE(wait, 2.0);
    EXPECT_LE(wait, 4.0);
    Advance(wait + 0.1);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_EQ(module_->waitStep, 2);
}

// Walking onto the last point, the guide marks its request done before it arrives.
TEST_F(RouteGuideTest, NearTheLastPointTheWalkMarksTheRequestDone) {
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    ASSERT_NE(Character::GetCurrentMoveToTask(&guide_), nullptr);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_FALSE(RequestHolder::IsDone(guide_.requestSlot)) << "not on the last leg";
    const int32_t last = module_->pointCount - 1;
    module_->targetPointIndex = module_->arrivedPointIndex = last;
    guide_.transform.position = module_->points[last].position;
    // Not while the guide's current target is an object in the world.
    EngineObject object{};
    object.kind = EngineObject::kWorldKind;
    guide_.currentTarget = &object;
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_FALSE(RequestHolder::IsDone(guide_.requestSlot));
    guide_.currentTarget = nullptr;
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_TRUE(RequestHolder::IsDone(guide_.requestSlot));
}

// A stored id of the event tracker's session engages the guide at a point once its flag is set
// or the wait there passes 600 s; the engagement approaches and walks on without an id.
TEST_F(RouteGuideTest, AStoredIdOfTheSessionEngagesTheGuideAtAPoint) {
    EventTracker tracker;
    guide_.eventTracker = &tracker;
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    module_->arrivedPointIndex = module_->targetPointIndex;
    Module::SwitchToAtPointState(module_);
    StateRunner::Sync(&module_->runner);
    EventTracker::StoreId(&tracker, 0x77, 0);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_EQ(module_->runner.GetCurrentDescriptor(), Module::AtPointState()) << "no flag, a short wait";
    const uint64_t approaches = TaskD828::StaticType()->started.load();
    Advance(601.0);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    StateRunner::Sync(&module_->runner);
    ASSERT_EQ(module_->runner.GetCurrentDescriptor(), Module::EngageState());
    EXPECT_EQ(TaskD828::StaticType()->started.load(), approaches + 1) << "the engagement approaches";
    EventTracker::StoreId(&tracker, 0, 0);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    StateRunner::Sync(&module_->runner);
    EXPECT_NE(module_->runner.GetCurrentDescriptor(), Module::EngageState()) << "no id: back to the walk";
    guide_.eventTracker = nullptr;
}

// The at-point state stamps the wait's start and clears it on leaving; the debug text says how
// long until the unflagged engagement and where the idle sequence stands.
TEST_F(RouteGuideTest, TheWaitAtAPointIsStampedAndDescribed) {
    settings_.idleRate = 0.0f;
    settings_.waitMin = settings_.waitMax = 30.0f;
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    EXPECT_STREQ(module_->DescribeState(), "BehaviourModule53::WalkState");
    EXPECT_EQ(module_->waitStartTime, kNeverTime);
    module_->arrivedPointIndex = module_->targetPointIndex;
    Module::SwitchToAtPointState(module_);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(module_->waitStartTime, g_now);
    Advance(100.0);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    ASSERT_EQ(module_->waitStep, 1);
    Advance(10.0);
    EXPECT_STREQ(module_->DescribeState(),
                 "BehaviourModule53::AtPointState engage in 490 s, wait step 1, next in 20 s");
    Advance(600.0);
    EXPECT_STREQ(module_->DescribeState(),
                 "BehaviourModule53::AtPointState engage in 0 s, wait step 1, next in 0 s");

    Module::SwitchToWalkState(module_);
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(module_->waitStartTime, kNeverTime);
}

// Where the guide stands on the route: the segment it is on, the last one past the route's end.
TEST_F(RouteGuideTest, TheGuidesSegmentIsTheOneItStandsOn) {
    Activate();
    const struct {
        float z;
        int32_t segment;
    } cases[] = {{15.0f, 1}, {5.0f, 0}, {50.0f, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        guide_.transform.position = Vec4{0.0f, 0.0f, c.z, 1.0f};
        ASSERT_TRUE(module_->Update(&guide_));
        EXPECT_EQ(module_->ownSegmentIndex, c.segment);
    }
}

// A guide that carries no one goes on whatever its action sequence says; the follower that is
// the distinguished character is looked at as that character.
TEST_F(RouteGuideTest, OnFootTheSequenceHoldsNoLegAndThePlayerIsLookedAtAsThePlayer) {
    Activate();
    guide_.sequenceAtEnd = true;
    EXPECT_TRUE(Module::CanProceed(module_));
    guide_.sequenceAtEnd = false;

    SetPlayerCharacter(&follower_);
    Module::RequestTargetOnFollowed(module_, &guide_, SecondsToTime(5.0), 2, &Module::kCatchUpTarget, 1);
    EXPECT_EQ(guide_.targetRequest.kind, TargetKind::DistinguishedCharacter);
    EXPECT_EQ(guide_.targetRequest.entity, follower_.GetHandle());
    SetPlayerCharacter(nullptr);

    // Without a followed entity there is nothing to look at, even with no player either.
    guide_.targetRequest.kind = TargetKind::Idle;
    guide_.targetRequest.priority = 0;
    module_->followedEntity = nullptr;
    Module::RequestTargetOnFollowed(module_, &guide_, SecondsToTime(5.0), 2, &Module::kCatchUpTarget, 1);
    EXPECT_EQ(guide_.targetRequest.kind, TargetKind::Idle);
}

// At a point of the route only the last one marks the request done.
TEST_F(RouteGuideTest, AtAPointOnlyTheLastMarksTheRequestDone) {
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    ASSERT_GT(module_->pointCount, 1);
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last);
        module_->targetPointIndex = last ? module_->pointCount - 1 : 0;
        module_->arrivedPointIndex = module_->targetPointIndex;
        Module::SwitchToAtPointState(module_);
        StateRunner::Sync(&module_->runner);
        ASSERT_EQ(module_->runner.GetCurrentDescriptor(), Module::AtPointState());
        EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
        EXPECT_EQ(RequestHolder::IsDone(guide_.requestSlot), last);
    }
}

namespace {

float DegreesFromX(const Vec4& v) {
    return std::atan2(v.z, v.x) * 57.29578f;
}

}  // namespace

// The leg's direction: the arrival direction (here the point's own facing, +x) turned toward the
// follower (+z) by at most the limit the point, the settings or the past-target rule give, and
// within the free angle only by the random phase's share.
TEST_F(RouteGuideTest, TheLegDirectionTurnsTowardTheFollowerWithinItsLimits) {
    settings_.approachBlendLimit = 30.0f;
    settings_.pastTargetBlendLimit = 50.0f;
    settings_.idleRate = 0.0f;  // the chance pattern never answers: the limit applies
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    follower_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    module_->lastNearTime = g_now;
    module_->lastApartTime = g_now - SecondsToTime(400.0);
    module_->arrivedPointIndex = 2;
    RoutePointEntry* point = Module::GetPointEntry(module_, 2);
    const struct {
        uint8_t options;
        float overrideA, overrideB, freeAngle, phase;
        bool pastTarget;
        float degrees;  // from +x toward +z
    } cases[] = {
        {0, 0.0f, 0.0f, 0.0f, 0.0f, false, 30.0f},   // the settings' limit, in full
        {0, 0.0f, 0.0f, 40.0f, 0.5f, false, 15.0f},  // inside the free angle: scaled
        {0, 0.0f, 0.0f, 10.0f, 0.5f, false, 25.0f},  // beyond it: the rest in full
        {RoutePointEntry::kHasOverrideB, 0.0f, 20.0f, 0.0f, 0.0f, false, 20.0f},  // the point's limit
        {RoutePointEntry::kHasOverrideB, 0.0f, -5.0f, 0.0f, 0.0f, false, 0.0f},   // never below 0
        {RoutePointEntry::kHasOverrideA, 40.0f, 0.0f, 0.0f, 0.5f, false, 15.0f},  // the point's free angle
        {RoutePointEntry::kHasOverrideB, 0.0f, 20.0f, 0.0f, 0.0f, true, 50.0f},   // past the target
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.options) << " " << k.freeAngle << " " << k.phase);
        point->optionFlags = static_cast<uint8_t>(RoutePointEntry::kHasFacing | k.options);
        point->facing = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
        point->overrideA = k.overrideA;
        point->overrideB = k.overrideB;
        settings_.freeAngle = k.freeAngle;
        module_->randomPhase = k.phase;
        module_->moduleFlags =
            static_cast<uint8_t>(k.pastTarget ? module_->moduleFlags | Module::kPastTarget
                                              : module_->moduleFlags & ~Module::kPastTarget);
        int32_t side = 0;
        const Vec4 direction = Module::ComputeMoveDirection(module_, &guide_, &side);
        EXPECT_NEAR(DegreesFromX(direction), k.degrees, 0.05f);
        EXPECT_NEAR(direction.y, 0.0f, 1e-6f);
        EXPECT_EQ(side, 2) << "the follower lies on the side the cross product names";
    }
}

// Apart from the follower the guide turns back along the route, or toward where the follower
// last passed the point; a turn side kept from the last leg first turns the arrival direction.
TEST_F(RouteGuideTest, ApartTheLegDirectionTurnsBackAlongTheRoute) {
    settings_.approachBlendLimit = 30.0f;
    settings_.idleRate = 0.0f;
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    follower_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    module_->lastNearTime = g_now - SecondsToTime(301.0);
    module_->arrivedPointIndex = 2;
    module_->randomPhase = 0.0f;
    RoutePointEntry* point = Module::GetPointEntry(module_, 2);
    point->optionFlags = RoutePointEntry::kHasFacing;
    point->facing = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    point->visitPosition = kNoPosition;
    int32_t side = 0;
    Vec4 direction = Module::ComputeMoveDirection(module_, &guide_, &side);
    EXPECT_NEAR(DegreesFromX(direction), -30.0f, 0.05f) << "back along the route (-z)";
    EXPECT_EQ(side, 1);

    point->visitPosition = Vec4{-10.0f, 0.0f, 1.0f, 1.0f};
    side = 0;
    direction = Module::ComputeMoveDirection(module_, &guide_, &side);
    EXPECT_NEAR(DegreesFromX(direction), 30.0f, 0.05f)
        << "toward the visit (on the +z side), at most the limit";
    EXPECT_EQ(side, 2);

    // Exactly 300 s out of reach is not yet apart: the guide turns toward the follower (+z).
    module_->lastNearTime = g_now - SecondsToTime(300.0);
    module_->lastApartTime = g_now - SecondsToTime(400.0);
    side = 0;
    direction = Module::ComputeMoveDirection(module_, &guide_, &side);
    EXPECT_NEAR(DegreesFromX(direction), 30.0f, 0.05f);
    // A follower straight behind the arrival direction gives no side to turn to.
    follower_.transform.position = Vec4{-10.0f, 0.0f, 0.0f, 1.0f};
    side = 0;
    direction = Module::ComputeMoveDirection(module_, &guide_, &side);
    EXPECT_NEAR(DegreesFromX(direction), 0.0f, 0.05f);
    follower_.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};

    // Just back together (parted less than 150 s ago) still counts as apart.
    module_->lastNearTime = g_now;
    module_->lastApartTime = g_now - SecondsToTime(100.0);
    point->visitPosition = kNoPosition;
    side = 0;
    const Vec4 fresh = Module::ComputeMoveDirection(module_, &guide_, &side);
    EXPECT_NEAR(DegreesFromX(fresh), -30.0f, 0.05f);
    side = 2;
    const Vec4 carried = Module::ComputeMoveDirection(module_, &guide_, &side);
    EXPECT_GT(std::fabs(DegreesFromX(carried) - DegreesFromX(fresh)), 1.0f) << "the kept side turns it first";
}

// Without a facing of its own the point's arrival direction is the route's, and a guide turned
// on its axis gets the direction in its own frame.
TEST_F(RouteGuideTest, TheLegDirectionIsInTheGuidesFrame) {
    settings_.approachBlendLimit = 0.0f;
    settings_.idleRate = 0.0f;
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    module_->arrivedPointIndex = 2;
    Module::GetPointEntry(module_, 2)->optionFlags = 0;
    Quat::FromDirection(&guide_.transform.rotation, Vec4{1.0f, 0.0f, 0.0f, 0.0f},
                        Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    int32_t side = 0;
    const Vec4 local = Module::ComputeMoveDirection(module_, &guide_, &side);
    const Vec4 world = Transform::Rotate(&guide_.transform, local);
    EXPECT_NEAR(world.z, 1.0f, 1e-4f) << "along the route, +z";
    EXPECT_GT(std::fabs(local.z - world.z), 0.5f) << "given in the turned guide's frame";
}

TEST_F(RouteGuideTest, FacingAndContactTimesReadTheirWindows) {
    Activate();
    module_->moduleFlags |= Module::kFacingMode;
    module_->facingOffTime = g_now - SecondsToTime(659.0);
    EXPECT_TRUE(Module::IsFacingRecent(module_, &guide_));
    module_->facingOffTime = g_now - SecondsToTime(660.0);
    EXPECT_FALSE(Module::IsFacingRecent(module_, &guide_));
    module_->facingOffTime = g_now;
    module_->moduleFlags &= static_cast<uint8_t>(~Module::kFacingMode);
    EXPECT_FALSE(Module::IsFacingRecent(module_, &guide_)) << "facing off";

    const GameTime s150 = SecondsToTime(150.0);
    const struct {
        GameTime sinceNear, sinceApart, bucket;
    } cases[] = {
        {SecondsToTime(400.0) + 0x1ff, 0, SecondsToTime(400.0) + 0x100},  // long: coarsened
        {SecondsToTime(300.0), SecondsToTime(10.0), s150},                // 300 s is not yet long
        {SecondsToTime(100.0), SecondsToTime(149.0), s150},
        {SecondsToTime(100.0), s150, s150 + 1},
    };
    for (const auto& k : cases) {
        module_->lastNearTime = g_now - k.sinceNear;
        module_->lastApartTime = g_now - k.sinceApart;
        EXPECT_EQ(Module::TimeSinceContactBucket(module_, &guide_), k.bucket);
    }
}

// Each leg draws a new random phase and moves the idle pattern on, as a re-arm does.
TEST_F(RouteGuideTest, ARearmDrawsAPhaseAndAdvancesTheIdlePattern) {
    Activate();
    const uint8_t cursor = module_->idleChance.cursor;
    SeedRandom(7);
    const float expected = RandomFloat01();
    SeedRandom(7);
    Module::Rearm(module_);
    EXPECT_EQ(module_->randomPhase, expected);
    EXPECT_EQ(module_->idleChance.cursor, (cursor + 1) % static_cast<int32_t>(ChancePattern::kCycle));
}

// A leg's move carries the gait's move set; without facing the guide first looks at the
// follower, then along its path ahead, the higher look.
TEST_F(RouteGuideTest, ALegCarriesItsMoveSetAndLooksAlongThePath) {
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    auto* move = static_cast<MoveToTask*>(Character::GetCurrentMoveToTask(&guide_));
    ASSERT_NE(move, nullptr);
    ASSERT_NE(module_->gaitMoveSet, nullptr);
    EXPECT_EQ(move->GetMoveSet(), reinterpret_cast<uintptr_t>(module_->gaitMoveSet));
    EXPECT_EQ(guide_.targetRequest.kind, TargetKind::PathAhead);
    EXPECT_EQ(guide_.targetRequest.priority, 3);

    // The walk gives a move that lost them its gait and move set back.
    move->SetMoveMode(7);
    move->SetMoveSet(0x1234);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_EQ(move->GetMoveMode(), module_->gait);
    EXPECT_EQ(move->GetMoveSet(), reinterpret_cast<uintptr_t>(module_->gaitMoveSet));
}

// Walking while looking back: the move's facing flag follows the choice; for its first 600 s
// in the walk nothing more, then it faces the follower and looks along its path.
TEST_F(RouteGuideTest, WalkingWhileFacingTurnsTheMoveTowardTheFollower) {
    Module::facingToggle = 1;
    follower_.transform.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    auto* move = static_cast<MoveToTask*>(Character::GetCurrentMoveToTask(&guide_));
    ASSERT_NE(move, nullptr);
    module_->moduleFlags |= Module::kFacingMode;
    module_->facingOffTime = g_now;
    guide_.targetRequest.kind = TargetKind::Idle;
    guide_.targetRequest.priority = 0;
    Vec4 before{};
    ASSERT_FALSE(move->GetFacingPoint(&before));

    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_EQ(move->params.settings.flagB, 1);
    EXPECT_EQ(guide_.targetRequest.kind, TargetKind::Idle) << "not within the first 600 s";
    EXPECT_FALSE(move->GetFacingPoint(&before));

    Advance(601.0);
    module_->facingOffTime = g_now;
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_EQ(guide_.targetRequest.kind, TargetKind::PathAhead);
    Vec4 face{};
    ASSERT_TRUE(move->GetFacingPoint(&face));
    EXPECT_EQ(face, follower_.transform.position);
    EXPECT_NEAR(move->params.settings.direction.x, 1.0f, 1e-4f) << "toward the follower";

    module_->facingOffTime = g_now - SecondsToTime(700.0);  // facing no longer recent
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_EQ(move->params.settings.flagB, 0);
    Module::facingToggle = 0;
}

// The evaluation is measured from its table step on: a stopped guide's answer is not.
TEST_F(RouteGuideTest, TheEvaluationIsProfiledPastItsStopTest) {
    Activate();
    const uint32_t before = Module::GetEvaluationProfile()->count;
    ASSERT_TRUE(module_->Update(&guide_));
    ASSERT_TRUE(module_->Update(&guide_));
    EXPECT_EQ(Module::GetEvaluationProfile()->count, before + 2);
    module_->OnSwitchRequest(&guide_, nullptr, nullptr);
    EXPECT_FALSE(module_->Update(&guide_));
    EXPECT_EQ(Module::GetEvaluationProfile()->count, before + 2);
}

// The way to a point goes by a world object the guide is headed for (one unit of detour), and
// with a path still to walk, along what is left of it and on from its end.
TEST_F(RouteGuideTest, TheTravelEstimateGoesByTheTargetAndAlongWhatIsLeftOfThePath) {
    EngineObject object{};
    object.kind = EngineObject::kWorldKind;
    object.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    FixedPath path;
    path.points[1] = Vec4{0.0f, 0.0f, 4.0f, 1.0f};
    const Vec4 point{0.0f, 0.0f, 10.0f, 1.0f};
    const struct {
        const char* what;
        EngineObject* target;
        float remaining;
        uint32_t pathCount;
        float distance;
    } cases[] = {
        {"straight", nullptr, 0.0f, 2, 10.0f},
        {"by the target", &object, 0.0f, 2, 4.0f + std::sqrt(109.0f)},
        {"along the path and on from its end", nullptr, 6.0f, 2, 12.0f},
        {"a path with no end to go on from", nullptr, 6.0f, 1, 0.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        guide_.currentTarget = k.target;
        guide_.remainingPath = k.remaining;
        path.count = k.pathCount;
        guide_.path = &path;
        EXPECT_NEAR(Module::EstimateTravelDistance(&guide_, point), k.distance, 1e-4f);
    }
    guide_.currentTarget = nullptr;
    guide_.remainingPath = 0.0f;
    guide_.path = nullptr;
}

// Without a facing of its own the arrival direction blends the route just past the point with
// the end of the guide's path: a path ending across the route gives a direction between them,
// one ending nearly along it the straight blend of the two.
TEST_F(RouteGuideTest, TheArrivalDirectionBlendsTheRouteWithThePathsEnd) {
    settings_.approachBlendLimit = 0.0f;  // no turn toward the follower: the arrival itself
    settings_.idleRate = 0.0f;
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    module_->arrivedPointIndex = 2;
    Module::GetPointEntry(module_, 2)->optionFlags = 0;
    FixedPath path;
    path.count = 3;
    path.points[0] = Vec4{5.0f, 0.0f, -7.0f, 1.0f};  // far back: only the last step counts
    guide_.path = &path;
    const struct {
        Vec4 end;  // the path's last step, from its second point (0, 0, 0)
        float degrees;
    } cases[] = {
        {Vec4{1.0f, 0.0f, 0.0f, 1.0f}, 45.0f},    // across the route (+x against +z): half way
        {Vec4{0.02f, 0.0f, 1.0f, 1.0f}, 89.43f},  // nearly along it: the straight blend
    };
    for (const auto& k : cases) {
        path.points[2] = k.end;
        int32_t side = 0;
        const Vec4 direction = Module::ComputeMoveDirection(module_, &guide_, &side);
        EXPECT_NEAR(DegreesFromX(direction), k.degrees, 0.05f);
    }
    guide_.path = nullptr;
}

// The leg hands its pace to the guide's pose, without facing the move's facing flag is clear,
// and while walking a flagged stored id engages the guide and a target that moves on starts
// the next leg on the same move.
TEST_F(RouteGuideTest, TheWalkSetsThePaceFollowsTheTargetAndEngages) {
    Entity::CreateAnimationComponent(&guide_);
    EventTracker tracker;
    guide_.eventTracker = &tracker;
    GetGlobalMessageQueue()->Clear();
    int32_t legs = 0;
    const NamedMessageListener count = [](void* context, NamedMessage*) {
        ++*static_cast<int32_t*>(context);
    };
    RegisterNamedMessageListener(0xed67409151e9d3df, count, &legs);
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    auto* move = static_cast<MoveToTask*>(Character::GetCurrentMoveToTask(&guide_));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->params.settings.flagB, 0);
    float scalar = 0.0f;
    ASSERT_TRUE(GetEntityPoseScalar(&guide_, &scalar));
    EXPECT_EQ(scalar, module_->paceScale);

    SetEntityPoseScalar(&guide_, 0.125f);
    ASSERT_LT(module_->targetPointIndex + 1, module_->pointCount);
    module_->targetPointIndex += 1;
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(legs, 2) << "the target moved on: a new leg";
    EXPECT_EQ(module_->arrivedPointIndex, module_->targetPointIndex);
    LocationRef destination{};
    move->GetDestination(&destination);
    EXPECT_EQ(destination.position, route_.points[module_->targetPointIndex].position);
    ASSERT_TRUE(GetEntityPoseScalar(&guide_, &scalar));
    EXPECT_EQ(scalar, module_->paceScale) << "the walk keeps the pose at the pace";
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(legs, 2) << "the same target: no new leg";

    EventTracker::StoreId(&tracker, 0x77, 1);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_EQ(module_->runner.GetPendingSwitch(), Module::EngageState());
    UnregisterNamedMessageListener(0xed67409151e9d3df, count, &legs);
    guide_.eventTracker = nullptr;
    Entity::ForgetState(&guide_);
}

// Held at its gate the walk keeps its leg and stays; without a target it starts no leg and
// does not engage.
TEST_F(RouteGuideTest, AWalkHeldAtItsGateOrWithoutATargetWaits) {
    EventTracker tracker;
    guide_.eventTracker = &tracker;
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    ASSERT_EQ(module_->runner.GetCurrentDescriptor(), Module::WalkState());
    ASSERT_NE(Character::GetCurrentMoveToTask(&guide_), nullptr);
    CharacterComponentG gate;
    gate.open = 1;
    auto* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    table->componentG = &gate;
    guide_.componentTable = table;
    settings_.progressGate = 1;
    auto* move = static_cast<MoveToTask*>(Character::GetCurrentMoveToTask(&guide_));
    move->changed = 0;
    move->params.settings.hasDirection = 0;
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner)) << "held at the gate, still walking";
    EXPECT_FALSE(module_->runner.HasPendingSwitch());
    EXPECT_EQ(move->changed, 0) << "a held walk leaves its move as it is";
    EXPECT_EQ(move->params.settings.hasDirection, 0);
    settings_.progressGate = 0;
    table->componentG = nullptr;

    EventTracker::StoreId(&tracker, 0x77, 1);
    module_->targetPointIndex = -1;
    TaskControllerBase::CancelCurrent(guide_.taskController);
    EXPECT_TRUE(StateRunner::TickCurrent(&module_->runner));
    EXPECT_FALSE(module_->runner.HasPendingSwitch()) << "no leg, no engagement";
    EXPECT_EQ(Character::GetCurrentMoveToTask(&guide_), nullptr);
    guide_.eventTracker = nullptr;
}

// Going back for a lagging follower: even the wait point nearest the lead is gone back to only
// once the follower has been away longer than its distance allows; the switch, a wait point as
// the target, the lead margin, the guide's own waiting and the chain of wait points behind it
// gate the rule.
TEST_F(RouteGuideTest, TheGuideGoesBackToAWaitPointOnlyForAFollowerAwayTooLong) {
    follower_.transform.position = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    guide_.transform.position = Vec4{0.0f, 0.0f, 35.0f, 1.0f};
    Activate();
    const struct {
        const char* name;
        double awaySeconds;
        float margin;
        uint8_t waitSwitch;
        double idleSeconds;  // since the guide's last activity
        int32_t notWaitPoint;
        int32_t target;
    } cases[] = {
        {"the follower near: no going back", 0.0, 25.0f, 1, 20.0, -1, 4},
        {"away too long: the point nearest the lead", 1000.0, 25.0f, 1, 20.0, -1, 2},
        {"no near point: the lowest one further on", 1000.0, 0.0f, 1, 20.0, -1, 1},
        {"the switch off", 1000.0, 25.0f, 0, 20.0, -1, 4},
        {"the target no wait point", 1000.0, 25.0f, 1, 20.0, 4, 4},
        {"the lead within the margin of the target", 1000.0, 38.0f, 1, 20.0, -1, 4},
        {"the guide busy until just now", 1000.0, 25.0f, 1, 5.0, -1, 4},
        {"the chain of wait points broken behind the target", 1000.0, 25.0f, 1, 20.0, 3, 4},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        RouteInfo* info = &route_.info;
        for (int32_t i = 0; i < 5; ++i)
            RouteInfo::SetInt(info, Module::kWaitPointKey, i, i == k.notWaitPoint ? 0 : 1);
        settings_.waitAtWaitPoints = k.waitSwitch;
        settings_.waitLeadMargin = k.margin;
        settings_.waitFollowerDistanceLimit = 100.0f;
        settings_.waitPaceLimit = 1000.0f;
        guide_.activityStamp = g_now - SecondsToTime(k.idleSeconds);
        module_->moduleFlags &= static_cast<uint8_t>(~Module::kTableValid);
        ASSERT_TRUE(module_->Update(&guide_));  // the table, with this case's wait points
        module_->targetPointIndex = 4;
        module_->lastNearTime = g_now - SecondsToTime(k.awaySeconds);
        ASSERT_TRUE(module_->Update(&guide_));
        EXPECT_EQ(module_->targetPointIndex, k.target);
    }
}

namespace {

// A stride in which the two limbs are widest apart at samples 7 (the first limb ahead) and 22
// (the second ahead) of the 30 the guide measures.
class SteppingGuideTest : public RouteGuideTest {
protected:
    static constexpr uint64_t kLocomotionClip = 0x509903bb65ac341e;
    static constexpr uint64_t kSteppingRecord = 0x19097f51417c39d2;
    void SetUp() override {
        RouteGuideTest::SetUp();
        for (int32_t i = 0; i <= 30; ++i) {
            const float s = std::cos(2.0f * 3.14159265f * static_cast<float>(i - 7) / 30.0f);
            Transform::InitIdentity(&keysA_[i]);
            Transform::InitIdentity(&keysB_[i]);
            keysA_[i].position = Vec4{0.2f, 0.0f, s, 1.0f};
            keysB_[i].position = Vec4{-0.2f, 0.0f, -s, 1.0f};
        }
        tracks_[0] = AnimKeyTrack{0xf2099db117ba20bc, 31, keysA_};
        tracks_[1] = AnimKeyTrack{0x5a52202ce3f64436, 31, keysB_};
        clip_.key = kLocomotionClip;
        clip_.duration = 1.0f;
        AnimClips::File(&clip_);
        set_ = ClipKeyTrackSet{kLocomotionClip, tracks_, 2};
        ClipKeyTracks::File(&set_);
        Entity::SetAnimationComponent(&guide_, &animation_);
    }
    void TearDown() override {
        Entity::SetAnimationComponent(&guide_, nullptr);
        AnimGraphRecordTypes::Reset();
        ClipKeyTracks::Remove(kLocomotionClip);
        AnimClips::Remove(kLocomotionClip);
        Module::facingToggle = 0;
        RouteGuideTest::TearDown();
    }
    Transform keysA_[31];
    Transform keysB_[31];
    AnimKeyTrack tracks_[2];
    AnimClip clip_{};
    ClipKeyTrackSet set_{};
    AnimationComponent animation_{};
};

TEST_F(SteppingGuideTest, TheStepPhaseIsTheFirstWidestStrideOfTheSideAsked) {
    constexpr float step = 1.0f / 30.0f;
    EXPECT_NEAR(Module::FindStepPhase(&guide_, 1, false), 7.0f * step, 1e-4f);
    EXPECT_NEAR(Module::FindStepPhase(&guide_, 0, true), 7.0f * step, 1e-4f);
    EXPECT_NEAR(Module::FindStepPhase(&guide_, 1, true), 22.0f * step, 1e-4f);
    const size_t lines = DebugDraw::LineCount();
    EXPECT_GT(lines, 0u) << "each sample draws its limbs";

    set_.count = 1;
    ClipKeyTracks::File(&set_);
    EXPECT_EQ(Module::FindStepPhase(&guide_, 0, false), -1.0f) << "one limb track only";
    ClipKeyTracks::Remove(kLocomotionClip);
    EXPECT_EQ(Module::FindStepPhase(&guide_, 0, false), -1.0f) << "no limb tracks";
    Entity::SetAnimationComponent(&guide_, nullptr);
    EXPECT_EQ(Module::FindStepPhase(&guide_, 0, false), -1.0f) << "no animation";
}

// Walking for long enough on a stepping graph, the guide turns to look back at the follower
// only in the stride's window and when nothing else keeps it from it.
TEST_F(SteppingGuideTest, TheGuideTurnsToLookBackOnlyAtItsStepAndOnAStraightLevelPath) {
    FixedPath path;
    path.count = 3;
    path.points[0] = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    path.points[1] = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    path.points[2] = Vec4{0.0f, 0.0f, 9.0f, 1.0f};
    guide_.path = &path;
    Activate();
    ASSERT_TRUE(module_->Update(&guide_));
    StateRunner::Sync(&module_->runner);
    Module::facingToggle = 1;
    const GameTime entered = g_now;
    const auto prepare = [&](double inState) {
        g_now = entered + SecondsToTime(inState);
        clock_.now = g_now;
        AnimGraphRecordTypes::Add(AnimationComponent::GetGraph(&animation_), kSteppingRecord);
        module_->moduleFlags &= static_cast<uint8_t>(~Module::kFacingMode);
        module_->gait = 0;
        module_->smoothedProgressGap = 0.0f;
        module_->lastNearTime = g_now;
        module_->facingOnTime = g_now - SecondsToTime(2000.0);
        follower_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
        path.points[1] = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    };
    prepare(601.0);
    EXPECT_TRUE(Module::DecideFacingMode(module_));
    module_->facingOnTime = g_now - SecondsToTime(1860.0);
    EXPECT_TRUE(Module::DecideFacingMode(module_)) << "turned on exactly 1860 s ago";
    Module::facingToggle = 0;
    EXPECT_FALSE(Module::DecideFacingMode(module_)) << "without the developer toggle";
    Module::facingToggle = 1;

    const struct {
        const char* what;
        void (*change)(Follower*, Module*, FixedPath*);
    } cases[] = {
        {"no stepping record", [](Follower*, Module*, FixedPath*) { AnimGraphRecordTypes::Reset(); }},
        {"not at gait 0", [](Follower*, Module* m, FixedPath*) { m->gait = 1; }},
        {"too far from the follower's pace",
         [](Follower*, Module* m, FixedPath*) { m->smoothedProgressGap = -3.0f; }},
        {"turned on lately",
         [](Follower*, Module* m, FixedPath*) { m->facingOnTime = g_now - SecondsToTime(1000.0); }},
        {"follower long apart",
         [](Follower*, Module* m, FixedPath*) { m->lastNearTime = g_now - SecondsToTime(200.0); }},
        {"follower on the other side",
         [](Follower* f, Module*, FixedPath*) {
             f->transform.position = Vec4{-1.0f, 0.0f, 0.0f, 1.0f};
         }},
        {"path bends",
         [](Follower*, Module*, FixedPath* p) {
             p->points[1] = Vec4{4.0f, 0.0f, 2.0f, 1.0f};
         }},
        {"path climbs",
         [](Follower*, Module*, FixedPath* p) {
             p->points[1] = Vec4{0.0f, 2.0f, 5.0f, 1.0f};
         }},
    };
    for (const auto& k : cases) {
        prepare(601.0);
        k.change(&follower_, module_, &path);
        EXPECT_FALSE(Module::DecideFacingMode(module_)) << k.what;
    }
    prepare(599.0);
    EXPECT_FALSE(Module::DecideFacingMode(module_)) << "not yet 600 s in the walk";
    guide_.path = nullptr;
}

}  // namespace
