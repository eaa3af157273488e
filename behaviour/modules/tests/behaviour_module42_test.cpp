#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/modules/behaviour_module42.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/spatial/probe_filter.h"
#include "engine/world/world.h"
#include "navigation/routes/graph_cache.h"
#include "navigation/routes/route_graph.h"
#include "navigation/routes/route_settings.h"
#include "navigation/routes/tests/route_fixture.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

constexpr uint64_t kNetwork = 0x4e7000000000042;
constexpr uint64_t kFarController = 0xa1b073aa819d8bc9;
constexpr uint64_t kNearController = 0x176112caa3b9e8c;

// A character on a network of two routes: A along +x from the origin (points one unit apart,
// seven of them) and B going on from A's end along +z; module 42 attached, its settings
// record filed under the default key.
class Module42Test : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        GetGraphCache()->Reset();
        a_ =
            routes_.Add({P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0), P(4, 0, 0), P(5, 0, 0), P(6, 0, 0)});
        b_ = routes_.Add({P(6, 0, 0), P(6, 0, 10)});
        routes_.AddNetwork(kNetwork, {a_, b_});
        NameRegistry::Register(BehaviourModule42::kDefaultSettingsKey, &settings_);
        owner_ = Spawn(0.5f);
        owner_->scriptId = 0x4242;
        owner_->behaviourState = &state_;
        state_.routeNetworkKey = kNetwork;
        BehaviourModule::Init(&module_, owner_, 42);
        graph_ = GetGraphCache()->GetOrBuild(kNetwork);
        ASSERT_NE(graph_, nullptr);
        ASSERT_EQ(graph_->routeCount, 4);
    }
    void TearDown() override {
        StateRunner::Destroy(&module_.runner);
        TaskControllerBase::Clear(owner_->taskController);
        owner_->behaviourState = nullptr;
        NameRegistry::Unregister(BehaviourModule42::kDefaultSettingsKey);
        GetGraphCache()->Reset();
        ProbeFilter::Reset();
        PopulationFixture::TearDown();
    }
    // Graph route 0 is A forward, 1 A reversed, 2 B forward.
    const RouteHandle& A() const { return graph_->routes[0]; }
    const RouteHandle& B() const { return graph_->routes[2]; }
    // The segments of A the character holds.
    std::vector<int32_t> HeldOnA() const {
        std::vector<int32_t> held;
        for (int32_t s = 0; s < 6; ++s)
            if (graph_->IsReservedBy(0, s, owner_->scriptId)) held.push_back(s);
        return held;
    }
    MoveToTask* Task() const {
        return dynamic_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(owner_->taskController));
    }

    ScopedAssertThrow assertThrow_;
    TestRoutes routes_;
    const RouteCarrier* a_ = nullptr;
    const RouteCarrier* b_ = nullptr;
    RouteSpeedEntry speeds_[2] = {{2.0f, 1, kNearController, 1, {}}, {20.0f, 3, kFarController, 0, {}}};
    RouteSpeedTable table_{2, speeds_};
    RouteSettings settings_{30.0f, &table_, 1.0f, nullptr};
    BehaviourStateRecord state_;
    Character* owner_ = nullptr;
    RouteGraph* graph_ = nullptr;
    BehaviourModule42 module_;
};

// Each run releases what the character held, then reserves along the plan from its first
// point on the current route, at most three segments: forwards from the start index to the
// end index, backwards down to one past the end index.
TEST_F(Module42Test, ReserveAheadKeepsAtMostThreeSegmentsOfTheLatestRun) {
    struct Case {
        int32_t from;
        int32_t to;
        std::vector<int32_t> held;
    } cases[] = {
        {2, 5, {2, 3, 4}},
        {5, 2, {3, 4, 5}},
        {5, 4, {5}},
        {1, 1, {1}},
    };
    for (const Case& c : cases) {
        graph_->Reserve(0, 0, owner_->scriptId);  // left from an earlier run
        module_.current = A();
        module_.plan.Clear();
        module_.plan.Append(B(), 0.0f, 1.0f);  // before the current route: skipped
        module_.plan.Append(A(), (static_cast<float>(c.from) + 0.5f) / 6.0f,
                            (static_cast<float>(c.to) + 0.5f) / 6.0f);
        module_.ReserveAhead(owner_, graph_);
        EXPECT_EQ(HeldOnA(), c.held) << c.from << " to " << c.to;
    }
    // Two runs on the route: the second takes what the first left of the three.
    module_.plan.Clear();
    module_.plan.Append(A(), 1.5f / 6.0f, 2.5f / 6.0f);
    module_.plan.Append(A(), 4.5f / 6.0f, 5.5f / 6.0f);
    module_.ReserveAhead(owner_, graph_);
    EXPECT_EQ(HeldOnA(), (std::vector<int32_t>{1, 2, 4}));
}

// With no plan point on the current route, the segments ahead of the character on it are
// taken, in its direction of travel, up to the route's last segment.
TEST_F(Module42Test, ReserveAheadOffThePlanTakesTheCurrentRouteAheadOfTheCharacter) {
    module_.plan.Clear();
    module_.plan.Append(B(), 0.0f, 1.0f);
    module_.current = A();
    module_.along = 4.5f;
    module_.ReserveAhead(owner_, graph_);
    EXPECT_EQ(HeldOnA(), (std::vector<int32_t>{4, 5}));

    module_.current = graph_->routes[1];  // A travelled back: the segments below
    module_.along = 4.5f;
    module_.ReserveAhead(owner_, graph_);
    EXPECT_TRUE(graph_->IsReservedBy(1, 4, owner_->scriptId));
    EXPECT_TRUE(graph_->IsReservedBy(1, 3, owner_->scriptId));
    EXPECT_TRUE(graph_->IsReservedBy(1, 2, owner_->scriptId));
    EXPECT_FALSE(graph_->IsReservedBy(1, 1, owner_->scriptId));
}

// Set in frame F, the external target is read in F and F + 1 only, and while it is read it
// is the travel's target and destination.
TEST_F(Module42Test, AnExternalTargetCountsInItsFrameAndTheNextOnly) {
    const Vec4 point{3.0f, 0.0f, 0.5f, 1.0f};
    clock_->frameCounter = 100;
    module_.SetExternalTarget(point);
    Vec4 out{};
    for (uint64_t frame : {100u, 101u}) {
        clock_->frameCounter = frame;
        EXPECT_TRUE(module_.GetExternalTarget(&out)) << frame;
        bool urgent = true;
        Vec4 field = module_.destination;
        EXPECT_EQ(module_.ChooseDestination(owner_, &urgent, &field), point);
        EXPECT_EQ(field, point);
        EXPECT_FALSE(urgent);
    }
    clock_->frameCounter = 102;
    EXPECT_FALSE(module_.GetExternalTarget(&out));
}

// The speed rows are read while the target lies beyond their thresholds; a row without its
// always flag counts only while the character faces the target; without a row the answer is
// mode 0 with a warning.
TEST_F(Module42Test, ChooseSpeedReadsTheTableByDistanceAndFacing) {
    struct Case {
        Vec4 target;  // the character stands at x 0.5 facing +z
        int32_t mode;
        uint64_t controller;
        bool warned;
    } cases[] = {
        {{0.5f, 0.0f, 30.5f, 1.0f}, 3, kFarController, false},    // ahead, beyond both rows
        {{0.5f, 0.0f, -29.5f, 1.0f}, 1, kNearController, false},  // behind: the always row
        {{0.5f, 0.0f, 1.5f, 1.0f}, 0, 0, true},                   // within the first row
    };
    module_.Activate(owner_, 0, 0);
    for (const Case& c : cases) {
        ScopedLogCapture capture;
        clock_->frameCounter = 7;
        module_.SetExternalTarget(c.target);
        uint64_t controller = 0;
        EXPECT_EQ(module_.ChooseSpeed(owner_, &controller), c.mode);
        EXPECT_EQ(controller, c.controller);
        EXPECT_EQ(capture.Contains("no speed entry passes"), c.warned);
    }
}

// With the destination unset, no knowledge and no external target, the travel draws a point
// of the network, keeps it as its destination and walks towards it along a route; an invalid
// destination fails the tick and starts nothing.
TEST_F(Module42Test, TravelDrawsANetworkPointOrFailsOnAnInvalidDestination) {
    module_.Activate(owner_, 0, 0);
    StateRunner::Sync(&module_.runner);
    EXPECT_FALSE(StateRunner::TickCurrent(&module_.runner)) << "constructed with the invalid vector";
    EXPECT_EQ(Task(), nullptr);

    SeedRandom(5);
    module_.destination = Vec4{0.0f, kNoPosition.z, 0.0f, 0.0f};
    EXPECT_TRUE(StateRunner::TickCurrent(&module_.runner));
    const Vec4 d = module_.destination;
    const bool onA = d.z == 0.0f && d.x >= 0.0f && d.x <= 6.0f;
    const bool onB = d.x == 6.0f && d.z >= 0.0f && d.z <= 10.0f;
    EXPECT_TRUE(onA || onB) << d.x << " " << d.z;
    ASSERT_NE(Task(), nullptr);
    EXPECT_TRUE(Task()->params.route.id == 1 || Task()->params.route.id == 2);
    bool reserved = false;
    for (const RouteReservation& record : graph_->reservations) reserved |= record.owner == owner_->scriptId;
    EXPECT_TRUE(reserved) << "the segments ahead are reserved";
}

// Activation makes the character's probes pass over characters and marks it travelling; the
// end gives back the default filter, clears the mark and every reservation.
TEST_F(Module42Test, ActivationAndEndSwapTheProbeFilterTravelFlagAndReservations) {
    Character* other = Spawn(3.0f);
    module_.Activate(owner_, 0, 0);
    EXPECT_FALSE(ProbeFilter::Accepts(owner_, other->GetHandle()));
    EXPECT_TRUE(owner_->TestState(3));
    graph_->Reserve(0, 2, owner_->scriptId);

    module_.End(owner_);
    EXPECT_TRUE(ProbeFilter::Accepts(owner_, other->GetHandle()));
    EXPECT_FALSE(ProbeFilter::Accepts(owner_, owner_->GetHandle()));
    EXPECT_FALSE(owner_->TestState(3));
    EXPECT_TRUE(HeldOnA().empty());
}

// A switch request, a missing network or a missing settings record ends the module at its
// next update.
TEST_F(Module42Test, UpdateEndsOnASwitchRequestOrWithoutNetworkOrSettings) {
    uint64_t value = 0;
    EXPECT_TRUE(module_.CanActivate(owner_, &value));
    module_.Activate(owner_, 0, 0);
    EXPECT_TRUE(module_.Update(owner_));
    state_.routeNetworkKey = 0x999;
    EXPECT_FALSE(module_.Update(owner_));
    state_.routeNetworkKey = kNetwork;
    NameRegistry::Unregister(BehaviourModule42::kDefaultSettingsKey);
    EXPECT_FALSE(module_.Update(owner_));
    NameRegistry::Register(BehaviourModule42::kDefaultSettingsKey, &settings_);
    module_.OnSwitchRequest(owner_, nullptr, nullptr);
    EXPECT_FALSE(module_.Update(owner_));
    EXPECT_FALSE(module_.CanActivate(owner_, &value));
}

// With one plan point on another route, only the segment test decides: far from the end of
// the current route the character stays on it; within its look-ahead of the end it moves on.
TEST_F(Module42Test, AOnePointPlanMovesOnOnlyNearTheEndOfTheCurrentRoute) {
    module_.Activate(owner_, 0, 0);
    clock_->frameCounter = 3;
    module_.SetExternalTarget(P(6, 0, 8));
    for (const float along : {1.0f, 5.5f}) {
        module_.plan.Clear();
        module_.plan.Append(B(), 0.0f, 1.0f);
        module_.current = A();
        module_.along = along;
        owner_->transform.position = P(along, 0, 0);
        ASSERT_TRUE(module_.AdvanceAlongPath(owner_, nullptr));
        EXPECT_EQ(module_.current.SameRoute(B()), along > 5.0f) << along;
        TaskControllerBase::Clear(owner_->taskController);
    }
}

// The character faces a target that lies within the settings' approach angle (30 degrees) of
// its heading, however far the target is; a target where it stands is not faced.
TEST_F(Module42Test, TheCharacterFacesATargetWithinTheApproachAngleAtAnyDistance) {
    module_.Activate(owner_, 0, 0);  // takes up its settings record
    ASSERT_EQ(module_.GetSettings(), &settings_);
    owner_->transform.position = P(3, 0, -2);
    const auto at = [](float degrees, float distance) {
        const float radians = degrees * 0.017453292f;
        return P(3.0f + std::sin(radians) * distance, 0.0f, -2.0f + std::cos(radians) * distance);
    };
    const struct {
        const char* what;
        Vec4 target;
        bool faces;
    } cases[] = {
        {"20 degrees off, 10 m", at(20.0f, 10.0f), true},
        {"40 degrees off, 10 m", at(40.0f, 10.0f), false},
        {"40 degrees off, 100 m", at(40.0f, 100.0f), false},
        {"20 degrees off, 0.5 m", at(20.0f, 0.5f), true},
        {"where it stands", P(3, 0, -2), false},
    };
    for (const auto& c : cases) EXPECT_EQ(module_.Faces(owner_, c.target), c.faces) << c.what;
}

// The character's own settings key, when it names one, picks the record; otherwise the
// default record stands.
TEST_F(Module42Test, TheCharactersSettingsKeyPicksItsRouteSettings) {
    RouteSettings own{30.0f, &table_, 3.0f, nullptr};
    constexpr uint64_t kOwnKey = 0x4242000000005e77;
    NameRegistry::Register(kOwnKey, &own);
    module_.Activate(owner_, 0, 0);
    EXPECT_EQ(module_.GetSettings(), &settings_);
    state_.behaviourDataKey = kOwnKey;
    module_.Activate(owner_, 0, 0);
    EXPECT_EQ(module_.GetSettings(), &own);
    // The walk along the route runs at the record's pace factor.
    module_.plan.Clear();
    module_.plan.Append(A(), 0.0f, 1.0f);
    module_.current = A();
    module_.along = 1.0f;
    owner_->transform.position = P(1, 0, 0);
    ASSERT_TRUE(module_.AdvanceAlongPath(owner_, nullptr));
    ASSERT_NE(Task(), nullptr);
    EXPECT_FLOAT_EQ(std::fabs(Task()->params.settings.floatSetting), 3.0f);
    EXPECT_EQ(Task()->params.settings.intSettingA, 1) << "it stops at the route's end";
    NameRegistry::Unregister(kOwnKey);
}

// A carrier without an occupant takes the speed override and asks for the cruise.
TEST_F(Module42Test, ACarrierWithoutAnOccupantCruisesOnTheOverride) {
    auto* carrier = Spawn<CharacterVariantB>(0.5f);
    carrier->scriptId = 0x4243;
    carrier->behaviourState = &state_;
    BehaviourModule42 module;
    BehaviourModule::Init(&module, carrier, 42);
    module.Activate(carrier, 0, 0);
    module.SetSpeedOverride(4, kFarController);
    uint64_t controller = 0;
    EXPECT_EQ(module.ChooseSpeed(carrier, &controller), 4);
    EXPECT_EQ(controller, kFarController);
    StateRunner::Sync(&module.runner);
    module.destination = Vec4{0.0f, kNoPosition.z, 0.0f, 0.0f};
    StateRunner::TickCurrent(&module.runner);
    EXPECT_EQ(module.runner.GetPendingSwitch(), &BehaviourModule42::kCruiseState);
    StateRunner::Sync(&module.runner);
    EXPECT_TRUE(module.current.IsValid()) << "the cruise starts on the nearest route";
    module.End(carrier);
    StateRunner::Destroy(&module.runner);
    TaskControllerBase::Clear(carrier->taskController);
    carrier->behaviourState = nullptr;
}

}  // namespace
