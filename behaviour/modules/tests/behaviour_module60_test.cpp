/*
 * Drives a herd animal's behaviour module through its grazing, fleeing and route-walking states
 * and checks what it leaves behind: tasks on the animal's controller, animation requests, named
 * messages, and fields of the herd record. A fixture wires four registered herd records, one
 * animal, a camera and a clock to the module, and each test changes the tuning or the records
 * before it activates the module. Activation and state switches show only after a sync of the
 * state runner, so tests sync before asking for the state and then poll it tick by tick. The herd
 * registry, camera, player, listeners, area service and navigation mesh are reached through
 * globals, so whatever a test puts there has to be taken out again before the next one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module60.h"
#include "character/class/character.h"
#include "engine/actors/herd.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/route_ref.h"
#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/area_service.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/location_ref.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule60;

// Keeps every request its character's animation was handed.
class RecordingDriver : public AnimationDriver {
public:
    // The request is stored by value, so a test can still inspect it after the tick that submitted
    // it has returned.
    void SubmitRequest(const AnimationDriverRequest& request) override { requests.push_back(request); }
    std::vector<AnimationDriverRequest> requests;
};

class HerdAnimal : public Character {
public:
    // Hands out whatever the test has put in record, including null, which lets a test take the
    // animal's herd membership away without touching the registry.
    HerdMemberRecord* GetHerdMemberRecord() const override { return record; }
    AnimationDriver* GetAnimationDriver() override { return &driver; }
    HerdMemberRecord* record = nullptr;
    RecordingDriver driver;
};

// Builds a point on the plane y = 0 with w = 1. Directions and velocities in these tests are
// written out as Vec4 with w = 0 instead.
Vec4 At(float x, float z) {
    return Vec4{x, 0.0f, z, 1.0f};
}

// A herd of four records on a manual clock; the first belongs to the animal with the module.
// The alarm radius is 5, the flee radius 10 within a 30-degree view cone, contagion 3.
class Module60Test : public ::testing::Test {
protected:
    // Everything the module reads is in place before its runner is initialised. An ASSERT in here
    // only leaves SetUp, but its fatal failure also makes the framework skip the test body.
    void SetUp() override {
        // Fields 0 to 2 are cumulative thresholds for one random draw, not separate chances: B
        // gets 0.2, wander the next 0.3, animation A the next 0.2, and the remaining 0.3 decides
        // again.
        tuning_.fields[0] = 0.2f;  // idle animation B
        tuning_.fields[1] = 0.5f;  // wander
        tuning_.fields[2] = 0.7f;  // idle animation A
        // Durations come in pairs that bound a random draw. Giving both fields of a pair the same
        // value makes the drawn time exact, so tests can count ticks: 1 s to decide, 4 s for idle
        // A, 6 s for idle B and 3 s of following the herd.
        tuning_.fields[3] = tuning_.fields[4] = 1.0f;
        tuning_.fields[5] = tuning_.fields[6] = 4.0f;
        tuning_.fields[7] = tuning_.fields[8] = 6.0f;
        tuning_.fields[12] = tuning_.fields[13] = 3.0f;
        tuning_.fields[16] = 30.0f;
        tuning_.fields[17] = 10.0f;
        tuning_.fields[18] = 5.0f;
        tuning_.fields[19] = 3.0f;
        tuning_.fields[23] = 100.0f;
        tuning_.fields[39] = 2.0f;
        tuning_.fields[41] = 1.0f;
        for (int32_t i = 0; i < 4; ++i) {
            records_[i].active = 1;
            records_[i].tuning = &tuning_;
            records_[i].routeTuning = &route_;
            records_[i].reactsToPlayer = 1;
            // Puts the records at x = 20, 22, 24 and 26, so the first mate is 2 away, inside the
            // contagion radius of 3, and the second is 4 away, outside it.
            records_[i].position = At(20.0f + 2.0f * i, 0.0f);
            ASSERT_TRUE(HerdRegistry::Add(&records_[i]));
        }
        animal_.record = &records_[0];
        animal_.clock = &clock_;
        // The animal's transform and its herd record hold separate positions. They start out
        // equal, and a test that moves one has to decide whether the other should follow.
        animal_.transform.position = records_[0].position;
        module_ = static_cast<Module*>(BuildBehaviourModule(60));
        ASSERT_NE(module_, nullptr);
        module_->owner = &animal_;
        // The runner gets the size of the module's largest state, so one setup serves grazing,
        // fleeing and route walking alike.
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
        // The alarm and flight directions depend on where the view looks. Facing it along +x, the
        // same axis the records stand on, lets cases be worked out by hand.
        Camera* view = Camera::Get(0);
        view->active = 1;
        view->forward = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    }
    // Undoes the changes to global state. The registry holds pointers into this fixture and
    // listeners may point at a test's local vector, so neither may outlive the test. The area
    // service and the navigation mesh are not covered here; tests that fill them reset them.
    void TearDown() override {
        delete module_;
        HerdRegistry::Reset();
        SetPlayerCharacter(nullptr);
        ResetNamedMessageListeners();
        *Camera::Get(0) = Camera{};
    }
    // Registers the fixture's own character, so calling it again just moves the same player. Until
    // the first call SetUp has registered no player at all.
    void PlacePlayer(float x, float z) {
        player_.transform.position = At(x, z);
        SetPlayerCharacter(&player_);
    }
    // Syncs before the poll so that a pending state switch takes effect first, and again
    // afterwards so that a switch asked for by the poll is already visible to the caller. The
    // result is the poll's own: false means the state has ended. Tick does not move clock_.now;
    // tests that need a time limit to pass add to it themselves.
    bool Tick() {
        StateRunner::Sync(&module_->runner);
        const bool goOn = StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }

    ScopedAssertThrow assertThrow_;
    // GameTime is fixed point with 32 fraction bits, so 1 << 32 is one second and 1 << 31 half a
    // second. Countdowns run on the frame step and shrink with every tick, while limits such as
    // the herd follow are measured against now.
    EntityClock clock_{0, GameTime{5000} << 32, GameTime{1} << 31};  // half a second a frame
    HerdTuning tuning_;
    HerdRouteTuning route_;
    HerdMemberRecord records_[4];
    HerdAnimal animal_;
    Character player_;
    Module* module_ = nullptr;
};

TEST_F(Module60Test, OnlyAnActiveHerdRecordActivatesAndGrazingStartsByFollowingTheHerd) {
    uint64_t value = 5;
    // The record's active flag alone changes between the two calls, so it is what decides the
    // answer.
    records_[0].active = 0;
    EXPECT_FALSE(module_->CanActivate(&animal_, &value));
    records_[0].active = 1;
    EXPECT_TRUE(module_->CanActivate(&animal_, &value));
    module_->Activate(&animal_, 0, 0);
    StateRunner::Sync(&module_->runner);
    ASSERT_TRUE(module_->InState(Module::kGrazeState));
    EXPECT_TRUE(Tick());
    // The controller's current task is the visible result of the grazing state's first poll:
    // following the herd is done by a steering task, not by a walk to a point.
    const TaskNode* steer = TaskControllerBase::GetCurrentState(animal_.taskController);
    ASSERT_NE(steer, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(steer, Task78BB::StaticType()));
    EXPECT_NE(animal_.engagementFlags & 0x80, 0);
    // Moves now forward by 2 s, still short of the 3 s in fields 12 and 13, so the sub-state must
    // not have changed.
    clock_.now += GameTime{2} << 32;
    EXPECT_TRUE(Tick());
    EXPECT_EQ(module_->GetGrazeSubState(), Module::kFollowHerd) << "2 s into a follow of 3 s";
    records_[0].active = 0;
    EXPECT_FALSE(Tick()) << "an inactive record ends the polls";
}

TEST_F(Module60Test, TheAlarmRadiusIsInclusiveAndTheViewConeAlarmsWithinTheFleeRadius) {
    struct Case {
        float x, z;
        bool alarmed;
    };
    // The member stands at x = 20; the view looks along +x.
    const Case cases[] = {
        {15.0f, 0.0f, true},    // exactly at the alarm radius
        {14.9f, 0.0f, true},    // beyond it, within the flee radius and straight along the view
        {20.0f, -8.0f, false},  // within the flee radius, outside the cone
        {9.9f, 0.0f, false},    // beyond the flee radius
    };
    // Distances are taken to the member at x = 20: a player at 15 is 5 away, at 14.9 it is 5.1,
    // and at 9.9 it is 10.1. The one at z = -8 is 8 away, but the line from it to the member runs
    // along +z, 90 degrees off the view.
    for (const Case& k : cases) {
        PlacePlayer(k.x, k.z);
        EXPECT_EQ(module_->IsAlarmedByPlayer(), k.alarmed) << k.x << " " << k.z;
    }
    // Turning the view round separates the two rules. At 5.1 away only the cone could raise the
    // alarm, and now it does not; at exactly 5 the inner radius raises it whichever way the view
    // looks.
    Camera::Get(0)->forward = Vec4{-1.0f, 0.0f, 0.0f, 0.0f};
    PlacePlayer(14.9f, 0.0f);
    EXPECT_FALSE(module_->IsAlarmedByPlayer()) << "looking away, outside the alarm radius";
    PlacePlayer(15.0f, 0.0f);
    EXPECT_TRUE(module_->IsAlarmedByPlayer());
    // The player still stands at the alarm radius, so this flag overrides the distance rule too.
    records_[0].reactsToPlayer = 0;
    EXPECT_FALSE(module_->IsAlarmedByPlayer());
}

TEST_F(Module60Test, ContagionIgnoresTheOwnRecordAndMatesNotFleeingOnTheirOwnAlarm) {
    // The member's distance to itself is 0, so without skipping its own record a fleeing member
    // would keep finding a reason to flee.
    records_[0].herdState = HerdMemberRecord::kFleeing;
    EXPECT_FALSE(module_->IsHerdMateFleeingNear()) << "its own record";
    // Mate 1 is 2 away, well within the radius, so only its state can make the answer false.
    // Contagion spreads from kFleeing and not from kFleeingWithHerd.
    records_[1].herdState = HerdMemberRecord::kFleeingWithHerd;
    EXPECT_FALSE(module_->IsHerdMateFleeingNear());
    records_[1].herdState = HerdMemberRecord::kFleeing;
    EXPECT_TRUE(module_->IsHerdMateFleeingNear()) << "2 away, within 3";
    // Steps just over the limit: 23.01 - 20 is 3.01, beyond the radius of 3.
    records_[1].position = At(23.01f, 0.0f);
    EXPECT_FALSE(module_->IsHerdMateFleeingNear());
    records_[1].position = At(23.0f, 0.0f);
    EXPECT_TRUE(module_->IsHerdMateFleeingNear()) << "exactly at the radius";

    // For debugging, a sphere of about the radius shows the answer: red for a mate fleeing near.
    DebugDraw::Clear();
    // Passing true adds a debug sphere for each answer, whichever way it goes. The two calls give
    // true and then false, so the spheres come out red and then green.
    EXPECT_TRUE(module_->IsHerdMateFleeingNear(true));
    records_[1].herdState = HerdMemberRecord::kGrazing;
    EXPECT_FALSE(module_->IsHerdMateFleeingNear(true));
    ASSERT_EQ(DebugDraw::SphereCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const DebugSphere sphere = DebugDraw::SphereAt(i);
        EXPECT_EQ(sphere.colour, i == 0 ? kDebugColourRed : kDebugColourGreen);
        EXPECT_FLOAT_EQ(sphere.centre.x, 20.0f);
        EXPECT_NEAR(sphere.radius, 3.0f, 0.3f);
    }
    DebugDraw::Clear();

    // A grazing member that nothing alarms flees with a mate fleeing near it.
    records_[1].herdState = HerdMemberRecord::kFleeing;
    // The state has to be put back by hand, since the checks above left this record as fleeing and
    // activation picks its starting state from the record.
    records_[0].herdState = HerdMemberRecord::kGrazing;
    module_->Activate(&animal_, 0, 0);
    StateRunner::Sync(&module_->runner);
    ASSERT_TRUE(module_->InState(Module::kGrazeState));
    EXPECT_TRUE(Tick());
    // With no player placed, the alarm flag stays clear and contagion alone causes the switch,
    // already on the first poll.
    EXPECT_EQ(module_->alarmed, 0);
    EXPECT_EQ(module_->contagion, 1);
    EXPECT_TRUE(module_->InState(Module::kFleeState));
}

TEST_F(Module60Test, AnIdleAnimationEndsWithItsEndAnimationAskedOfTheCharactersAnimation) {
    struct Case {
        float chanceB;  // field 0: 1 always picks animation B, 0 never
        uint64_t idle;
        uint64_t end;
        float seconds;  // fields 5 and 6 (A) or 7 and 8 (B)
    };
    const Case cases[] = {
        {0.0f, Module::kIdleAnimationA, Module::kEndAnimationA, 4.0f},
        {1.0f, Module::kIdleAnimationB, Module::kEndAnimationB, 6.0f},
    };
    // With wander at 0 and animation A at 1, field 0 alone selects the animation in each case.
    tuning_.fields[1] = 0.0f;  // never wander
    tuning_.fields[2] = 1.0f;  // otherwise animation A
    tuning_.fields[9] = tuning_.fields[10] = 2.5f;
    // Moves the transform but not the record, which stays at z = 0. A player placed at z = 4
    // therefore shows that the clip's position comes from the animal itself.
    animal_.transform.position = At(21.0f, 4.0f);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.idle);
        tuning_.fields[0] = k.chanceB;
        SeedRandom(7);  // a draw inside the range, so only the two fields of the idle decide its time
        animal_.driver.requests.clear();
        module_->Activate(&animal_, 0, 0);
        StateRunner::Sync(&module_->runner);
        // Adds 4 s against a follow of 3 s. The first of the three ticks below leaves the follow,
        // and the other two use up the one-second countdown in half-second steps.
        clock_.now += GameTime{4} << 32;  // past the herd follow
        ASSERT_TRUE(Tick());
        ASSERT_TRUE(Tick());
        ASSERT_TRUE(Tick());  // the one-second decide countdown ends: an idle animation
        // The pointer is kept across the ticks below because the same player object is used for
        // both clips: it first shows the idle clip and later the end clip.
        const AnimationPlayer* player = module_->GetGrazePlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->clip, k.idle);
        EXPECT_FLOAT_EQ(player->at.position.z, 4.0f) << "played where the animal stands";
        EXPECT_TRUE(animal_.driver.requests.empty()) << "only the end animation is asked for";
        int32_t ticks = 0;
        // Counts ticks until the idle is over: 4 s at half a second a tick gives 8, and 6 s gives
        // 12. The cap of 20 keeps an idle that never ends from hanging the test.
        for (; ticks < 20 && module_->GetGrazeSubState() != Module::kDecide; ++ticks) ASSERT_TRUE(Tick());
        ASSERT_EQ(module_->GetGrazeSubState(), Module::kDecide);
        EXPECT_EQ(ticks, static_cast<int32_t>(k.seconds / 0.5f))
            << "the idle plays its drawn time, half a second a tick";
        EXPECT_EQ(player->clip, k.end);
        ASSERT_EQ(animal_.driver.requests.size(), 1u);
        EXPECT_EQ(animal_.driver.requests[0].key, k.end);
        // Field 0 of the request carries the player's id, tying the request to the player that
        // holds the clip. An id of 0 is ruled out separately, since two zeros would match as well.
        EXPECT_EQ(animal_.driver.requests[0].fields[0], player->id) << "the request names its player";
        EXPECT_NE(player->id, 0u);
        if (k.end == Module::kEndAnimationB) {
            EXPECT_FLOAT_EQ(player->length, 2.5f);
        }
        // Ends the running state so that the next case starts from a fresh activation.
        StateRunner::Stop(&module_->runner);
    }
}

TEST_F(Module60Test, TheIdleChoicesAreCumulativeAndAHighDrawKeepsDeciding) {
    // r <= 0.2: animation B; <= 0.5: wander when an area holds the member, else on to the next
    // test; <= 0.7: animation A; above: decide again.
    for (const bool inArea : {false, true}) {
        // A blocked area of radius 50 around the member makes wandering possible. Without one, a
        // draw in the wander band falls through to the test for animation A.
        if (inArea) {
            ASSERT_TRUE(AreaService::AddBlockedArea(GetAreaService(), records_[0].position, 50.0f));
        }
        // Counts outcomes, indexed by sub-state. The totals at the end make sure that the 40 seeds
        // reach each branch, so the comparison in the loop cannot pass by testing just one of
        // them.
        int32_t seen[5] = {};
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(seed);
            module_->Activate(&animal_, 0, 0);
            StateRunner::Sync(&module_->runner);
            ASSERT_EQ(module_->GetGrazeSubState(), Module::kFollowHerd);
            clock_.now += GameTime{4} << 32;  // past the follow's 3 s: on to deciding
            ASSERT_TRUE(Tick());
            ASSERT_EQ(module_->GetGrazeSubState(), Module::kDecide);
            ASSERT_TRUE(Tick());  // half of the one-second decide countdown
            ASSERT_EQ(module_->GetGrazeSubState(), Module::kDecide);
            // Seeds, draws once to learn the number the module is about to see, then seeds again
            // so that the module draws the same one. This relies on the choice being the first
            // random draw of the tick; another draw ahead of it would shift the sequence.
            SeedRandom(seed);
            const float r = RandomFloat01();
            SeedRandom(seed);
            ASSERT_TRUE(Tick());
            // Mirrors the module's order of tests. A draw of 0.4, for example, wanders inside an
            // area but plays animation A outside one, because it is still at most 0.7.
            const int32_t expected = r <= 0.2f             ? Module::kIdleB
                                     : r <= 0.5f && inArea ? Module::kWander
                                     : r <= 0.7f           ? Module::kIdleA
                                                           : Module::kDecide;
            EXPECT_EQ(module_->GetGrazeSubState(), expected) << r;
            ++seen[expected];
        }
        EXPECT_GT(seen[Module::kIdleB], 0);
        EXPECT_GT(seen[Module::kIdleA], 0);
        EXPECT_GT(seen[Module::kDecide], 0);
        EXPECT_EQ(seen[Module::kWander] > 0, inArea);
    }
    // TearDown leaves the area service alone, so the blocked area would otherwise stay in place
    // for later tests.
    AreaService::Reset(GetAreaService());
}

TEST_F(Module60Test, TheAlarmMessageGoesOncePerFlightAndTheCalmOneOnlyAfterIt) {
    std::vector<uint64_t> heard;
    // The lambda captures nothing and receives the vector through the context pointer, which lets
    // one function serve both messages and keep them in the order they were sent.
    auto listen = [](void* context, NamedMessage* message) {
        static_cast<std::vector<uint64_t>*>(context)->push_back(message->id);
    };
    RegisterNamedMessageListener(Module::kAlarmMessage, listen, &heard);
    RegisterNamedMessageListener(Module::kCalmMessage, listen, &heard);
    // Stands 3 away from the member, inside the alarm radius of 5, so the view direction does not
    // matter here.
    PlacePlayer(17.0f, 0.0f);
    module_->Activate(&animal_, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(module_->InState(Module::kFleeState)) << "alarmed while grazing";
    EXPECT_EQ(records_[0].herdState, HerdMemberRecord::kFleeing);
    // The tick before only switched to fleeing. The first of these two polls the flight and sends
    // the alarm, and the second shows that it is not sent again.
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(Tick());
    ASSERT_EQ(heard, std::vector<uint64_t>{Module::kAlarmMessage}) << "once per flight";
    SetPlayerCharacter(nullptr);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->InState(Module::kGrazeState)) << "nothing alarms it: back to grazing";
    EXPECT_EQ(heard, (std::vector<uint64_t>{Module::kAlarmMessage, Module::kCalmMessage}));

    // A flight left before its first poll sent nothing, so it sends no calm message either.
    heard.clear();
    // Each sync carries out the switch just requested, so the flee state is entered and left
    // without a tick in between. The calm message depends on the alarm having been sent, not on
    // the state having been entered.
    Module::SwitchToFlee(module_);
    StateRunner::Sync(&module_->runner);
    Module::SwitchToGraze(module_);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(heard.empty());
}

// The flight heads for a point beyond where the flight direction leaves the alarm's origin;
// the steering settles on it, mixed with the herd terms by their weights.
TEST_F(Module60Test, TheFlightSteersAwayFromTheAlarmTurnedAsideStraightAheadOrAlongTheMatesInView) {
    NavMesh::Reset();
    // A flat floor 200 on a side holds every position used here, so the navigable test never turns
    // a flight direction down.
    ASSERT_NE(NavMesh::AddArea(Vec4{-100.0f, -1.0f, -100.0f, 0.0f}, Vec4{100.0f, 1.0f, 100.0f, 0.0f}),
              nullptr);
    tuning_.fields[21] = 4.0f;  // the point lies this far past the flight's anchor
    tuning_.fields[26] = 4.0f;  // the navigable test's ray
    tuning_.fields[39] = 1.0f;
    tuning_.fields[41] = 1.0f;  // the flight direction's weight
    // A count of 0 limits the fan to the wanted direction, and the two -1 values below switch off
    // its threat and navigation probes, so the fan does not bend the expected heading to another
    // angle.
    route_.fields[0] = 0.0f;    // the fan probes the direction itself
    route_.fields[7] = -1.0f;
    route_.fields[8] = -1.0f;
    const Vec4 origin = At(17.0f, 0.0f);  // the distinguished character, looking along +x
    // Normalises in the ground plane and drops y. The input needs a length above zero in x and z,
    // which holds for the vectors passed here.
    const auto unit = [](const Vec4& v) {
        const float length = std::sqrt(v.x * v.x + v.z * v.z);
        return Vec4{v.x / length, 0.0f, v.z / length, 0.0f};
    };
    // The target lies 10 + 4 = 14 from the alarm's origin, while the heading is measured from the
    // member. For the turned direction the point is about (26.9, -9.9), and from x = 20 that gives
    // (6.9, -9.9), or (0.57, -0.82) as a unit vector.
    const auto headingFor = [&](const Vec4& flee) {
        const Vec4 point = origin + flee * (tuning_.fields[17] + tuning_.fields[21]);
        return unit(point - records_[0].position);
    };
    const float s = std::sqrt(0.5f);
    const Vec4 turned{s, 0.0f, -s, 0.0f};  // straight ahead of the view: turned 45 degrees aside
    // Sums the unit directions from the origin to the members in view: the member itself straight
    // ahead, mate 1 about 16 degrees aside and mate 2 about 27, all inside the 30-degree cone and
    // nearer than 10. Mate 3 is 23 away and left out.
    const Vec4 mates = unit(Vec4{1.0f, 0.0f, 0.0f, 0.0f} + unit(Vec4{7.0f, 0.0f, 2.0f, 0.0f}) +
                            unit(Vec4{8.0f, 0.0f, 4.0f, 0.0f}));
    struct Case {
        const char* name;
        Vec4 threat;       // the record's threat position: ahead of the view, the mates in view count
        float mateWeight;  // field 43, the weight of the mates' mean velocity
        Vec4 expected;
    } cases[] = {
        {"ahead of the view", Vec4{}, 0.0f, headingFor(turned)},
        {"with the mates' velocity", Vec4{}, 0.5f, unit(headingFor(turned) + Vec4{0.0f, 0.0f, 1.0f, 0.0f})},
        {"mates in the view cone", At(30.0f, 0.0f), 0.0f, headingFor(mates)},
    };
    records_[1].position = At(24.0f, 2.0f);
    records_[2].position = At(25.0f, 4.0f);
    records_[3].position = At(40.0f, 0.0f);  // beyond the flee radius
    // Gives the mates alone a velocity. Its mean of 2 along +z times the weight of 0.5 is the (0,
    // 0, 1) added to the expected heading in the second case.
    for (int32_t i = 1; i < 4; ++i) records_[i].velocity = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    PlacePlayer(origin.x, origin.z);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        records_[0].threatPosition = k.threat;
        // The flight writes its state into the record, so each case puts it back to grazing before
        // activating again.
        records_[0].herdState = HerdMemberRecord::kGrazing;
        tuning_.fields[43] = k.mateWeight;
        module_->Activate(&animal_, 0, 0);
        StateRunner::Sync(&module_->runner);
        ASSERT_TRUE(Tick());
        ASSERT_TRUE(module_->InState(Module::kFleeState));
        // The heading approaches its goal over several polls, so it is compared only after 30 of
        // them and with a small tolerance.
        for (int32_t i = 0; i < 30; ++i) ASSERT_TRUE(Tick());
        auto* steer = static_cast<Task78BB*>(TaskControllerBase::GetCurrentState(animal_.taskController));
        ASSERT_NE(steer, nullptr);
        ASSERT_TRUE(TaskNode::IsOfType(steer, Task78BB::StaticType()));
        // For this steering task targetPosition holds a direction rather than a point in the
        // world, so it can be normalised as it is.
        const Vec4 heading = unit(steer->params.targetPosition);
        EXPECT_NEAR(heading.x, k.expected.x, 0.01f);
        EXPECT_NEAR(heading.z, k.expected.z, 0.01f);
        StateRunner::Stop(&module_->runner);
        // Removes the steering task, so the next case does not begin with the heading that this
        // one settled on.
        TaskControllerBase::Clear(animal_.taskController);
    }
    NavMesh::Reset();
}

TEST_F(Module60Test, TheFanProbesOnlyItsFirstDirectionAtCountZeroAndNoneWhenNegative) {
    route_.fields[2] = 4.0f;  // probe length
    route_.fields[4] = 0.5f;  // herd-mate radius parts
    route_.fields[6] = 0.5f;
    route_.fields[7] = -1.0f;  // no threat probe
    route_.fields[8] = -1.0f;  // no navigation probe
    route_.fields[3] = 1.5f;
    const Vec4 east{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 out{};
    // A negative count skips probing altogether: the wanted direction comes back unchanged and
    // counts as free, even with a mate standing in the way.
    route_.fields[0] = -1.0f;
    EXPECT_EQ(module_->SearchFreeDirection(east, true, &out), Module::kFree) << "no search: code 2";
    EXPECT_FLOAT_EQ(out.x, 1.0f);

    // Record 1 stands 2 ahead: the only sample is blocked at distance 1 (below 1.5): code 0.
    route_.fields[0] = 0.0f;
    route_.fields[1] = 90.0f;
    // The two radius parts add up to 1, so the mate 2 ahead is hit at 2 - 1 = 1. Field 3 splits
    // near from far: 1 is below 1.5 and gives code 0, and with the limit lowered to 1 the same hit
    // counts as far.
    EXPECT_EQ(module_->SearchFreeDirection(east, true, &out), 0);
    route_.fields[3] = 1.0f;
    EXPECT_EQ(module_->SearchFreeDirection(east, true, &out), Module::kBlockedFar) << "a hit at 1 reaches 1";

    // One step of 90 degrees: the side the coin picks first is tried first; both are free.
    route_.fields[0] = 1.0f;
    // Straight ahead is still blocked at distance 1, so a free side wins over it. The second
    // argument takes the place of the coin and fixes which side is tried first.
    EXPECT_EQ(module_->SearchFreeDirection(east, true, &out), Module::kFree);
    const float first = out.z;
    EXPECT_FLOAT_EQ(first, -1.0f) << "the coin tries the positive turn first";
    EXPECT_EQ(module_->SearchFreeDirection(east, false, &out), Module::kFree);
    EXPECT_FLOAT_EQ(out.z, -first);
    // Block one side: whichever comes first, the free one is chosen.
    records_[2].position = Vec4{20.0f, 0.0f, 2.0f * (first > 0.0f ? -1.0f : 1.0f) * -1.0f, 1.0f};
    EXPECT_EQ(module_->SearchFreeDirection(east, true, &out), Module::kFree);
    EXPECT_FLOAT_EQ(out.z, -first);
}

TEST_F(Module60Test, AProbeOutputOfExactlyZeroIsAHit) {
    route_.fields[2] = 4.0f;
    route_.fields[4] = 1.0f;
    route_.fields[6] = 1.0f;
    route_.fields[7] = -1.0f;
    route_.fields[8] = -1.0f;
    // The radius parts add up to 2 and the mate is 1 away, so the probe is inside the circle from
    // the start and reports a distance of 0. Testing that value for being nonzero would mistake it
    // for no hit.
    records_[1].position = At(21.0f, 0.0f);  // the member starts inside the mate's radius
    const Module::Probe probe = module_->ProbeDirection(Vec4{0.0f, 0.0f, 1.0f, 0.0f}, At(0, 0), false);
    EXPECT_EQ(probe.herd, 0.0f);
    route_.fields[0] = 0.0f;
    Vec4 out{};
    EXPECT_NE(module_->SearchFreeDirection(Vec4{0.0f, 0.0f, 1.0f, 0.0f}, true, &out), Module::kFree);
}

TEST_F(Module60Test, AHerdHoldingTheMemberSendsItAlongTheRoute) {
    // The state in the record at activation selects the starting state: held by the herd means the
    // route, where grazing would start with the herd follow.
    records_[0].herdState = HerdMemberRecord::kHeldByHerd;
    module_->Activate(&animal_, 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kRouteState))
        << "a herd holding the member sends it along the route";
    EXPECT_TRUE(Tick());
    records_[0].active = 0;
    EXPECT_FALSE(Tick()) << "an inactive record ends the route too";
}

TEST_F(Module60Test, AHeldMemberWalksToAMovedTargetOnTheHerdsMoveSet) {
    route_.fields[0] = -1.0f;  // no fan search
    records_[0].herdState = HerdMemberRecord::kHeldByHerd;
    records_[0].routeMode = 1;
    // The probe code in the record also selects the gait, and code 1 stands for gait 0. With the
    // fan switched off, no local search interferes with the walk.
    records_[0].probeCode = 1;
    records_[0].routeTarget = At(60.0f, 0.0f);
    module_->Activate(&animal_, 0, 0);
    StateRunner::Sync(&module_->runner);
    ASSERT_TRUE(module_->InState(Module::kRouteState));
    ASSERT_TRUE(Tick());
    auto* walk = static_cast<MoveToTask*>(TaskControllerBase::GetCurrentState(animal_.taskController));
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(walk, MoveToTask::StaticType()));
    EXPECT_EQ(walk->params.destination.position.x, 60.0f);
    EXPECT_EQ(walk->params.settings.engineKey, Module::kGaitKey);
    EXPECT_EQ(walk->params.settings.moveMode, 0) << "code 1 walks in gait 0";

    // Spoils the key and clears the changed flag, so the checks below can only pass if the next
    // poll writes both again.
    walk->params.settings.engineKey = 0;  // another move set took over
    walk->changed = 0;
    records_[0].routeTarget = At(60.0f, 30.0f);
    ASSERT_TRUE(Tick());
    // Compares the pointers: a moved target has to update the running task in place, not replace
    // it with a new one.
    ASSERT_EQ(TaskControllerBase::GetCurrentState(animal_.taskController), walk)
        << "the running walk is kept";
    EXPECT_EQ(walk->params.destination.position.z, 30.0f);
    EXPECT_EQ(walk->params.settings.engineKey, Module::kGaitKey);
    EXPECT_NE(walk->changed, 0) << "the moved target is issued again";
}

TEST_F(Module60Test, AHeldMemberWithoutARouteObjectSteersAlongItsProbeDirectionInTheHerdsGait) {
    route_.fields[0] = -1.0f;  // no fan search
    records_[0].herdState = HerdMemberRecord::kHeldByHerd;
    records_[0].routeMode = 0;
    records_[0].probeCode = Module::kFree;  // gait 1
    // Points along +z while the route target lies along +x, so the heading shows which of the two
    // the steering uses.
    records_[0].probeDirection = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    records_[0].routeTarget = At(60.0f, 0.0f);
    module_->Activate(&animal_, 0, 0);
    StateRunner::Sync(&module_->runner);
    ASSERT_TRUE(Tick());
    auto* steer = static_cast<Task78BB*>(TaskControllerBase::GetCurrentState(animal_.taskController));
    ASSERT_NE(steer, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(steer, Task78BB::StaticType()));
    EXPECT_FLOAT_EQ(steer->params.targetPosition.z, 1.0f);
    EXPECT_EQ(steer->params.settings.moveMode, 1);
    EXPECT_EQ(steer->params.settings.engineKey, Module::kGaitKey);
    EXPECT_FLOAT_EQ(steer->params.settings.floatSetting, module_->moveSpeedValue) << "the mode's speed";
    EXPECT_GT(steer->params.settings.floatSettingB, 0.0f) << "and its arrival radius";
    // Cleared so that the next poll has to set it again; the same task object must still be
    // running at that point.
    steer->changed = 0;
    ASSERT_TRUE(Tick());
    EXPECT_EQ(TaskControllerBase::GetCurrentState(animal_.taskController), steer)
        << "the running task is kept";
    EXPECT_EQ(steer->changed, 1) << "gait 1 asks it to repath";
}

TEST_F(Module60Test, AHeldMemberArrivesWithinItsRadiusAfterASuccessfulWalkOrOnceItsTimeIsUp) {
    std::vector<uint64_t> heard;
    RegisterNamedMessageListener(
        Module::kArrivedMessage,
        [](void* context, NamedMessage* message) {
            static_cast<std::vector<uint64_t>*>(context)->push_back(message->id);
        },
        &heard);
    route_.fields[0] = -1.0f;  // no fan search
    struct Case {
        float targetX;
        bool walkDone;
        int64_t waitSeconds;
        bool arrives;
    };
    // Route mode 1: an arrival radius of 1 and a time limit of 60 s.
    const Case cases[] = {
        {20.5f, false, 0, true}, {60.0f, true, 0, true}, {60.0f, false, 61, true}, {60.0f, false, 59, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.targetX + static_cast<float>(k.waitSeconds));
        heard.clear();
        animal_.facePointSet = 0;
        records_[0].herdState = HerdMemberRecord::kHeldByHerd;
        records_[0].routeMode = 1;
        records_[0].probeCode = 1;
        records_[0].routeTarget = At(k.targetX, 0.0f);
        module_->Activate(&animal_, 0, 0);
        StateRunner::Sync(&module_->runner);
        ASSERT_TRUE(Tick());
        // May be null here, because the case that starts inside the radius can arrive on its first
        // poll. That is why only the case that completes its walk insists on having one.
        TaskNode* walk = TaskControllerBase::GetCurrentState(animal_.taskController);
        if (k.walkDone) {
            ASSERT_NE(walk, nullptr);
            TaskNode::Complete(walk);
        }
        // Tick leaves now where it is, so this is the whole time that passes since activation, and
        // the limit can be tested one second to either side.
        clock_.now += GameTime{k.waitSeconds} << 32;
        ASSERT_TRUE(Tick());
        EXPECT_EQ(!heard.empty(), k.arrives);
        if (k.arrives) {
            // Arrival clears the task and asks the animal to turn. The face point is its own
            // position plus the facing direction, so it lies ahead of the animal and not at the
            // route target.
            EXPECT_EQ(TaskControllerBase::GetCurrentState(animal_.taskController), nullptr);
            EXPECT_EQ(animal_.faceRequest.kind, Character::FaceRequest::kDirection);
            // It faces along its route from where it stands.
            const Vec4& facing = animal_.faceRequest.direction;
            EXPECT_EQ(animal_.facePointSet, 1);
            EXPECT_FLOAT_EQ(animal_.facePoint.x, animal_.transform.position.x + facing.x);
            EXPECT_FLOAT_EQ(animal_.facePoint.z, animal_.transform.position.z + facing.z);
        }
        StateRunner::Stop(&module_->runner);
        // The case that does not arrive still has its walk running, and the controller is shared
        // by all the cases.
        TaskControllerBase::CancelCurrent(animal_.taskController);
    }
}

TEST_F(Module60Test, ABlockedFanPausesTheHeldMemberAndTheHerdsCode3WalksOnAtOnce) {
    route_.fields[0] = 0.0f;  // one probe, straight ahead
    route_.fields[2] = 4.0f;
    // Again a combined radius of 1: record 1 is hit at distance 1, nearer than the 1.5 in field 3,
    // so the only probe is blocked near and the member stops instead of walking.
    route_.fields[4] = route_.fields[6] = 0.5f;
    route_.fields[7] = route_.fields[8] = -1.0f;
    route_.fields[3] = 1.5f;
    route_.fields[11] = route_.fields[12] = 5.0f;  // a pause of 5 s
    records_[0].herdState = HerdMemberRecord::kHeldByHerd;
    records_[0].routeMode = 0;
    records_[0].probeCode = 0;                  // blocked near: gait 3
    records_[0].routeTarget = At(60.0f, 0.0f);  // record 1 stands 2 m ahead on the way
    module_->Activate(&animal_, 0, 0);
    StateRunner::Sync(&module_->runner);
    ASSERT_TRUE(Tick());
    EXPECT_EQ(TaskControllerBase::GetCurrentState(animal_.taskController), nullptr);
    EXPECT_EQ(animal_.faceRequest.kind, Character::FaceRequest::kDefault);
    EXPECT_EQ(records_[0].probeCode, 0) << "still blocked near";
    // 4 s into the pause of 5 s. Code 1 would normally walk but has to wait, and the clock then
    // stays still, so the walk that follows comes from code 3 and not from the pause running out.
    clock_.now += GameTime{4} << 32;
    records_[0].probeCode = 1;
    ASSERT_TRUE(Tick());
    EXPECT_EQ(TaskControllerBase::GetCurrentState(animal_.taskController), nullptr) << "paused for 5 s";
    records_[0].probeCode = 3;
    ASSERT_TRUE(Tick());
    const TaskNode* steer = TaskControllerBase::GetCurrentState(animal_.taskController);
    ASSERT_NE(steer, nullptr) << "code 3 walks on in gait 1 whatever the pause";
    EXPECT_TRUE(TaskNode::IsOfType(steer, Task78BB::StaticType()));
}

TEST_F(Module60Test, TheDistinguishedCharacterIsAheadWhenNearOrWithinTheWarningConeOfTheWay) {
    route_.fields[0] = -1.0f;
    route_.fields[13] = 10.0f;  // warning distance
    records_[0].herdState = HerdMemberRecord::kHeldByHerd;
    // Reading the result from the record alone keeps this test independent of walking: the member
    // stays at x = 20 for each case.
    records_[0].routeMode = 2;  // no tasks: only the probe results are written
    records_[0].probeCode = 1;
    records_[0].routeTarget = At(60.0f, 0.0f);  // the way leads along +x from x = 20
    struct Case {
        float x, z;
        bool ahead;
    };
    const Case cases[] = {
        {18.0f, 0.0f, true},   // behind, but nearer than 3
        {28.0f, 0.0f, true},   // 8 ahead on the way
        {30.0f, 0.0f, true},   // exactly at the warning distance
        {26.0f, 7.0f, false},  // within 10, 49 degrees off the way
        {31.0f, 0.0f, false},  // beyond the warning distance
    };
    // Being near counts in every direction, so the player 2 behind is ahead. Farther out, both the
    // distance and the angle must fit: (26, 7) is about 9.2 away but too far off the way, while 31
    // is on the way but 11 off.
    for (const Case& k : cases) {
        PlacePlayer(k.x, k.z);
        module_->Activate(&animal_, 0, 0);
        StateRunner::Sync(&module_->runner);
        ASSERT_TRUE(Tick());
        EXPECT_EQ(records_[0].playerAhead != 0, k.ahead) << k.x << " " << k.z;
        StateRunner::Stop(&module_->runner);
    }
    SetPlayerCharacter(nullptr);
    module_->Activate(&animal_, 0, 0);
    StateRunner::Sync(&module_->runner);
    ASSERT_TRUE(Tick());
    EXPECT_EQ(records_[0].playerAhead, 0) << "no distinguished character";
}

TEST_F(Module60Test, TheRouteObjectsWalkStartsAtTheLookAheadWrappedToTheRouteAndAtZeroOnAnEmptyOne) {
    struct Case {
        Vec4 end;
        float start;
    };
    // The member stands 8 along a route of 10 and looks 4 ahead: 12 wraps to 2. A route of no
    // length starts at 0.
    const Case cases[] = {{At(22.0f, 0.0f), 2.0f}, {At(12.0f, 0.0f), 0.0f}};
    // Field 2 serves as the look-ahead here: 8 along the route plus 4 is 12, and less the route's
    // length of 10 leaves 2. With both points at x = 12 the length is 0 and there is nothing to
    // wrap by, so the start has to be 0.
    route_.fields[2] = 4.0f;
    route_.fields[0] = -1.0f;  // no fan search
    for (const Case& k : cases) {
        RouteRecord route;
        route.pointCount = 2;
        route.points[0] = At(12.0f, 0.0f);
        route.points[1] = k.end;
        records_[0].route = &route;
        records_[0].herdState = HerdMemberRecord::kHeldByHerd;
        // The same mode without a route object steers with a Task78BB; with one set, the member
        // gets a MoveToTask that carries the route's start and end distances.
        records_[0].routeMode = 0;
        records_[0].probeCode = 1;
        module_->Activate(&animal_, 0, 0);
        StateRunner::Sync(&module_->runner);
        ASSERT_TRUE(module_->InState(Module::kRouteState));
        EXPECT_TRUE(Tick());
        const TaskNode* task = TaskControllerBase::GetCurrentState(animal_.taskController);
        ASSERT_NE(task, nullptr);
        ASSERT_TRUE(TaskNode::IsOfType(task, MoveToTask::StaticType()));
        const auto* walk = static_cast<const MoveToTask*>(task);
        EXPECT_FLOAT_EQ(walk->params.routeStart, k.start);
        EXPECT_FLOAT_EQ(walk->params.routeEnd, k.end.x - 12.0f);
        EXPECT_EQ(walk->params.destination.position.x, k.end.x) << "toward the route's last point";
        // The route lives only for this pass of the loop, so the record must drop its pointer
        // before the object goes out of scope.
        records_[0].route = nullptr;
        StateRunner::Stop(&module_->runner);
        TaskControllerBase::CancelCurrent(animal_.taskController);
    }
}

TEST_F(Module60Test, ADirectionIsNavigableOnlyWhenTheRayOfFieldTwentySixFromTheMemberStaysOnTheFloor) {
    tuning_.fields[26] = 4.0f;
    NavMesh::Reset();
    // The floor covers 0 to 10 in x and z, and the ray is 4 long. From (2, 5) it ends at x = 6
    // going one way and at x = -2 going the other, and from (6.5, 5) it stops at z = 1, still on
    // the floor.
    ASSERT_NE(NavMesh::AddArea(Vec4{0.0f, -1.0f, 0.0f, 0.0f}, Vec4{10.0f, 1.0f, 10.0f, 0.0f}), nullptr);
    const struct {
        const char* name;
        Vec4 from;
        Vec4 direction;
        bool navigable;
    } cases[] = {
        {"along the floor", At(2.0f, 5.0f), Vec4{1.0f, 0.0f, 0.0f, 0.0f}, true},
        {"off its edge within the length", At(2.0f, 5.0f), Vec4{-1.0f, 0.0f, 0.0f, 0.0f}, false},
        {"just short of the edge", At(6.5f, 5.0f), Vec4{0.0f, 0.0f, -1.0f, 0.0f}, true},
        {"from a point off the floor", At(20.0f, 5.0f), Vec4{1.0f, 0.0f, 0.0f, 0.0f}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The ray starts at the location passed in, not at the member's own position: the member
        // stands at x = 20, off this floor, and the first case still succeeds.
        EXPECT_EQ(module_->IsDirectionNavigable(LocationRef::FromPoint(k.from), k.direction), k.navigable);
    }
    // The ray's length comes from the tuning that the record points to, so without a record the
    // answer is false, even for the start and direction that passed above.
    animal_.record = nullptr;
    EXPECT_FALSE(
        module_->IsDirectionNavigable(LocationRef::FromPoint(At(2.0f, 5.0f)), Vec4{1.0f, 0.0f, 0.0f, 0.0f}))
        << "no herd record";
    NavMesh::Reset();
}

}  // namespace
