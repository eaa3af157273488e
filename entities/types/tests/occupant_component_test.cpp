/*
 * Drives one occupant component through a test owner, a carrier, an anchor and a permissive
 * policy, and reads the results back from public fields, the policy's state, the message queue and
 * return values. Most tests set a target, step frames or call a method directly, then check what
 * changed. The owner passes its messages on to the component, so sub-commands sent by handle take
 * the same path as other messages. Time comes from two places: the fixture's own clock gives the
 * owner its time, while the global entity clock gives the frame number. Scene, queue, clip,
 * navigation and type registries outlive a single test, so whatever a test files there is cleared
 * or guarded against a second filing.
 */
#include "entities/types/occupant_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/actors/carrier_seating.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_query.h"
#include "engine/animation/anim_surfaces.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/named_definitions.h"
#include "engine/interaction/interaction_tracker.h"
#include "engine/memory/memory.h"
#include "engine/motion/entity_attachment.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/path_service.h"
#include "engine/platform/session.h"
#include "engine/players/player_entities.h"
#include "engine/spatial/part_ref.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/segment_probe.h"
#include "engine/spatial/spatial.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

// The length of one test frame in seconds. Expected values are built from it: a velocity change of
// 1 in one frame is an acceleration of 1 / 0.1 = 10, and a play position of 0.2 may move to 0.3 in
// one step.
constexpr float kDt = 0.1f;

// An owner whose message dispatch hands every message to its occupant.
class OccupantOwner : public WorldEntity {
public:
    // Writes the id through the out pointer and returns that same pointer. The id is -1 until a
    // test registers a navigation agent, which only the test for a player's walkable way does.
    int32_t* GetNavAgentId(int32_t* out) const override {
        *out = agent;
        return out;
    }
    int32_t agent = -1;
    // This is the link between a message sent to the owner's handle and the component. Owners
    // built inside a test never get an occupant, so the null check makes them ignore messages.
    void HandleMessage(NamedMessage* message) override {
        if (occupant != nullptr) occupant->HandleMessage(message);
    }
    OccupantComponent* occupant = nullptr;
};

// A policy that agrees to everything and names no seat. It returns the same state object for
// whichever entity asks, so tests can read the component's output directly from policy_.state.
// Tests that need to see notifications derive from it and record the calls they care about.
class TestPolicy : public OccupantPolicy {
public:
    OccupantState* GetState(WorldEntity*) override { return &state; }
    uint64_t GetSeatName(WorldEntity*, uint64_t) override { return 0; }
    // Starts as true, which lets the lean run. Tests set it to false to keep lean events out of
    // the message counts or to see the lean inactive.
    bool IsOccupying(WorldEntity*) override { return occupying; }
    void SetTargetNotify(WorldEntity*, uint64_t) override {}
    void CommitNotify(WorldEntity*, int32_t, uint64_t) override {}
    bool Accepts(WorldEntity*, WorldEntity*, int32_t) override { return true; }
    void ChangeAnimSet(WorldEntity*, uint64_t, uint64_t) override {}
    OccupantState state;
    bool occupying = true;
};

// Lets the fixture hold the two seated entities by unique_ptr and destroy them in the middle of a
// test. After such a reset a handle copied earlier no longer finds a live entity, which is how the
// stale-target cases are made.
template <typename T>
struct EntityDeleter {
    void operator()(T* entity) const { delete entity; }
};

// An owner standing on a carrier and beside an anchor, both at rest, on a manual clock that
// steps kDt a frame.
class OccupantTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The entity clock is global and tests write its frame and time, so its contents are
        // copied first and put back in TearDown. Taking the copy after the frame is set to 10
        // would carry the test's value into the next test.
        savedClock_ = *GetEntityClock();
        clock_.now = SecondsToWorldTime(1000);
        clock_.elapsed = SecondsToTime(kDt);
        GetEntityClock()->frame = 10;
        // The owner reads this manual clock and not the global one. A test that advances
        // clock_.now moves the stamps, holds and waits measured in the owner's time, but leaves
        // the frame number and the global time where they were.
        owner_.clock = &clock_;
        Entity::SetAnimationComponent(&owner_, &animation_);
        Transform identity;
        Transform::InitIdentity(&identity);
        carrier_.reset(new SeatCarrierEntity());
        anchor_.reset(new SeatAnchorEntity());
        // Both seats get a named point at the identity, so the seat coincides with the entity's
        // own transform until a test moves one of them.
        SeatedEntity::SetNamedPoint(carrier_.get(), SeatCarrierEntity::kNamedPoint, identity);
        SeatedEntity::SetNamedPoint(anchor_.get(), SeatAnchorEntity::kNamedPoint, identity);
        anchor_->parameters[3] = 1.0f;  // scale
        anchor_->parameters[4] = 5.0f;  // spring rate
        // The first three parameters are a speed limit and two load limits. At 100 they stay far
        // above the resting load of 1, so no transition becomes available until a test lowers
        // them.
        for (SeatedEntity* seated :
             {static_cast<SeatedEntity*>(carrier_.get()), static_cast<SeatedEntity*>(anchor_.get())}) {
            seated->parameters[0] = 100.0f;
            seated->parameters[1] = 100.0f;
            seated->parameters[2] = 100.0f;
        }
        // Init needs the owner and the policy, and the owner learns of its occupant only
        // afterwards, so no message can reach a component that is not set up. If Create returned
        // null, the fatal assertion would end SetUp, the test body would be skipped and TearDown
        // would pass null to Destroy, which accepts it.
        component_ = OccupantComponent::Create();
        ASSERT_NE(component_, nullptr);
        component_->Init(&owner_, &policy_);
        owner_.occupant = component_;
    }
    // The component goes first, while the owner still has its animation, because the component
    // holds an animation query with the owner. Pending probes, queued messages and scene boxes are
    // then dropped so that none of them reaches the next test.
    void TearDown() override {
        OccupantComponent::Destroy(component_);
        Entity::SetAnimationComponent(&owner_, nullptr);
        SegmentProbe::DiscardPending();
        GetGlobalMessageQueue()->Clear();
        SpatialScene::Clear();
        *GetEntityClock() = savedClock_;
    }
    // The mode is handed over as the request's seat index; the other fields keep their defaults.
    // Setting the same target again is still a new request, and several tests use that to return
    // the component to a fresh state.
    void Target(const WorldEntity* entity, int32_t mode) {
        OccupantTargetRequest request;
        request.handle = entity->GetHandle();
        request.seatIndex = mode;
        component_->SetTarget(&request, 0, 0);
    }
    // One frame: the clock steps, then the update runs.
    void Frame() {
        // The owner's time and the global frame number advance together before the update. The
        // seat load is measured only between consecutive frame numbers, so skipping the increment
        // or adding more than one changes what the update computes. The elapsed time stays at the
        // value from SetUp.
        clock_.now += SecondsToTime(kDt);
        ++GetEntityClock()->frame;
        component_->Update();
    }
    // Sends the component's query message to the owner's handle, with the sub-command as first
    // argument and the optional values after it. The path is SendNamedMessage, then the owner's
    // HandleMessage, then the component, so it works only while owner_.occupant points to the
    // component. The answer is ready when the call returns.
    TypedValue Query(uint64_t sub, const TypedValue& a1 = EmptyTypedValue(),
                     const TypedValue& a2 = EmptyTypedValue()) {
        TypedValue out;
        SendNamedMessage(&out, owner_.GetHandle(), OccupantComponent::kQueryMessage, EntityHandle{},
                         TypedValue::MakeKey(sub), a1, a2);
        return out;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock savedClock_{};
    EntityClock clock_{};
    AnimationComponent animation_{};
    OccupantOwner owner_;
    TestPolicy policy_;
    std::unique_ptr<SeatCarrierEntity, EntityDeleter<SeatCarrierEntity>> carrier_;
    std::unique_ptr<SeatAnchorEntity, EntityDeleter<SeatAnchorEntity>> anchor_;
    // A raw pointer that the fixture owns and gives back through Destroy in TearDown. A test that
    // destroys the component early must set this to null, or it would be destroyed twice.
    OccupantComponent* component_ = nullptr;
};

// Compares x, y and z within 1e-4 and leaves w out, so it serves for both directions and
// positions.
void ExpectVector(const Vec4& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST_F(OccupantTest, SetTargetWithoutHandleIdAndSeatKeyChangesNothing) {
    Target(carrier_.get(), 1);
    const GameTime stamped = component_->targetTime;
    // The two marks make an unwanted change visible: a reset would show in the announced flag, and
    // a new stamp would differ by the 5 seconds the clock is moved below.
    component_->announced = 1;
    OccupantTargetRequest empty;
    empty.handle.slot = carrier_->handleSlot;  // a slot alone is not a request
    clock_.now += SecondsToWorldTime(5);
    component_->SetTarget(&empty, 0, 0);
    EXPECT_EQ(component_->target, carrier_->GetHandle());
    EXPECT_EQ(component_->targetTime, stamped);
    EXPECT_EQ(component_->announced, 1);
}

TEST_F(OccupantTest, ATargetThatIsNotLiveIsRecordedStampedAndResetWithoutAKind) {
    carrier_->definitionName = 0x77;
    OccupantTargetRequest request;
    // The handle is copied while the carrier is alive. After the reset below, the same request
    // names an entity that is gone, and the component must still record the handle, the value and
    // the time.
    request.handle = carrier_->GetHandle();
    request.seatIndex = 1;
    request.value = 2.5f;
    Target(carrier_.get(), 1);
    EXPECT_EQ(component_->targetKind, 0x77u) << "a live target gives its kind";
    component_->joined = 1;
    const EntityHandle stale = request.handle;
    carrier_.reset();
    clock_.now += SecondsToWorldTime(3);
    component_->SetTarget(&request, 0, 0);
    EXPECT_EQ(component_->target, stale);
    EXPECT_EQ(component_->targetValue, 2.5f);
    EXPECT_EQ(component_->targetTime, clock_.now);
    EXPECT_EQ(component_->joined, 0) << "reset";
    EXPECT_EQ(component_->targetKind, 0u);
    EXPECT_EQ(component_->previousTarget, stale);
}

TEST_F(OccupantTest, ModeToSideMapsTheTwoSecondarySeats) {
    // The index is the mode and the entry is the expected side: mode 2 gives 0, mode 3 gives 1,
    // and modes 0, 1 and 4 give -1, meaning no side.
    const int32_t expected[5] = {-1, -1, 0, 1, -1};
    for (int32_t mode = 0; mode < 5; ++mode)
        EXPECT_EQ(OccupantComponent::ModeToSide(mode), expected[mode]) << mode;
}

// The probe answers a frame later, under its mutex; a record that is no longer pending takes
// nothing, and the answer for an owner that is gone is dropped.
TEST_F(OccupantTest, GroundProbeCompletesOnlyWhilePendingAndForALiveOwner) {
    // The box has its top face at y = 0. A probe that starts at y = 2 with an offset of -4 ends at
    // y = -2, so it must cross that face and report a hit height of 0.
    SpatialScene::AddBox({-1, -1, -1, 1}, {1, 0, 1, 1}, {nullptr, 0, 0x20});
    auto start = [&] {
        component_->probe.owner = owner_.GetHandle();
        // The state returns to 0 before each start, so the second run begins like the first.
        // Starting moves it to 1, which is the pending state, and a delivered hit moves it to 3.
        component_->probe.state = 0;
        component_->probe.start = {0, 2, 0, 1};
        component_->probe.offset = {0, -4, 0, 0};
        component_->StartGroundProbe();
    };
    start();
    EXPECT_EQ(component_->probe.state, 1);
    // An answer takes two steps: the flip turns over the scene's batch, and the delivery hands the
    // ready results to their probes. Nothing reaches the component before both have run.
    SpatialScene::FlipBatches();
    SegmentProbe::DeliverReady();
    EXPECT_EQ(component_->probe.state, 3);
    EXPECT_NEAR(component_->probe.hitPoint.y, 0.0f, 1e-4f);

    start();
    component_->probe.state = 0;  // no longer pending when the answer comes
    SpatialScene::FlipBatches();
    SegmentProbe::DeliverReady();
    EXPECT_EQ(component_->probe.state, 0);

    {
        // This owner lives on the heap so that it can be destroyed between the start of the probe
        // and its answer. The second component outlives it, still in state 1, which shows that the
        // answer was not written.
        auto gone = std::make_unique<OccupantOwner>();
        OccupantComponent* other = OccupantComponent::Create();
        other->Init(gone.get(), &policy_);
        other->probe.owner = gone->GetHandle();
        other->probe.start = {0, 2, 0, 1};
        other->probe.offset = {0, -4, 0, 0};
        other->StartGroundProbe();
        gone.reset();
        SpatialScene::FlipBatches();
        SegmentProbe::DeliverReady();
        EXPECT_EQ(other->probe.state, 1) << "dropped";
        OccupantComponent::Destroy(other);
    }
}

TEST_F(OccupantTest, AStaleTargetClearsTheSeatLoadAndSlotAAndPlaysNothing) {
    Target(carrier_.get(), 1);
    // Two frames are needed because the load becomes non-zero only on the second consecutive one.
    // The assertion on its y below makes sure that the zero expected at the end is the result of
    // clearing.
    Frame();
    Frame();
    AnimRequestSlot::Bind(&component_->animSlotA, &animation_);
    AnimRequestSlot::Play(&component_->animSlotA, 0x1234, 0, 0.0f);
    component_->requestActive = 1;
    ASSERT_NE(component_->seatLoad.y, 0.0f);
    carrier_.reset();
    Frame();
    ExpectVector(component_->GetSeatLoad(), 0, 0, 0);
    EXPECT_EQ(component_->animSlotA.requestCount, 0);
    EXPECT_EQ(component_->animSlotA.active, 0u);
    EXPECT_EQ(component_->requestActive, 0);
}

// The load is the seat point's acceleration plus one unit upward, in the seat's frame: (0, 1,
// 0) at rest from the second frame; the first sample after a gap answers 0.
TEST_F(OccupantTest, SeatLoadMeasuresFromTheSecondConsecutiveFrame) {
    Target(carrier_.get(), 1);
    Frame();
    ExpectVector(component_->GetSeatLoad(), 0, 0, 0);
    Frame();
    ExpectVector(component_->GetSeatLoad(), 0, 1, 0);
    // The jump of 3 plus the step inside Frame puts 4 frame numbers between two samples. The
    // earlier sample is too old to measure against, so the load starts again from 0.
    GetEntityClock()->frame += 3;  // a gap
    Frame();
    ExpectVector(component_->GetSeatLoad(), 0, 0, 0);

    // The body gives the carrier's part velocities to measure. It is a local object, so the part
    // must be detached from it at the end of the test, before the body goes out of scope.
    PhysicsBody body{};
    carrier_->part.physics = &body;
    Frame();
    BodyPart::SetVelocities(&carrier_->part, {1, 0, 0, 0}, {});
    Frame();
    // The velocity rises from 0 to 1 within one frame, which is an acceleration of 1 / 0.1 = 10.
    // Divided by the load unit, that is 1 / (0.1 * unit), the expected x; the y of 1 is the
    // resting part.
    const float u = kDt * OccupantComponent::kSeatLoadUnit;
    ExpectVector(component_->GetSeatLoad(), 1.0f / u, 1, 0);

    // The load is read in the seat's frame: on a carrier turned a quarter about the up axis
    // the same push arrives along the seat's third axis.
    carrier_->transform.rotation = Quat{0.0f, 0.70710678f, 0.0f, 0.70710678f};
    // Changing the transform alone does not move the seat's part. Refreshing the model carries the
    // new rotation over, and other tests do the same after moving the carrier.
    SeatedEntity::RefreshModel(carrier_.get());
    // The velocity goes back to 0 and one frame samples it, so the next push is again a clean
    // change from 0 to 1. A quarter turn about the up axis maps the seat's third axis onto the
    // world's x, so the push appears in z.
    BodyPart::SetVelocities(&carrier_->part, {}, {});
    Frame();
    BodyPart::SetVelocities(&carrier_->part, {1, 0, 0, 0}, {});
    Frame();
    ExpectVector(component_->GetSeatLoad(), 0, 1, 1.0f / u);
    carrier_->part.physics = nullptr;
}

TEST_F(OccupantTest, FastFlagChangesAtMostOncePer300SecondsAndNotBeforeSuppressUntil) {
    Target(carrier_.get(), 1);
    carrier_->motionFlag = 1;
    carrier_->motionValue = 10.0f;
    // The times work out as follows: suppressed until 1060, the flag rises in the frame at 1060.2.
    // The frame at 1359.3 is 299.1 seconds after that change and leaves the flag alone, and the
    // frame at 1361.4 is 301.2 seconds after it and lowers the flag.
    component_->suppressUntil = clock_.now + SecondsToWorldTime(60);
    Frame();
    EXPECT_EQ(policy_.state.fast, 0) << "suppressed";
    clock_.now += SecondsToWorldTime(60);
    Frame();
    EXPECT_EQ(policy_.state.fast, 1);
    carrier_->motionValue = 0.0f;
    clock_.now += SecondsToWorldTime(299);
    Frame();
    EXPECT_EQ(policy_.state.fast, 1) << "within 300 s of the last change";
    clock_.now += SecondsToWorldTime(2);
    Frame();
    EXPECT_EQ(policy_.state.fast, 0);
}

TEST_F(OccupantTest, EnteredAndJoinedMessagesAreOneShotAndSkipAListedOccupant) {
    policy_.occupying = false;  // no lean events in the queue
    component_->capabilities.bytes[0] = 1;
    component_->capabilities.bytes[4] = 1;
    Target(carrier_.get(), 1);
    Frame();
    // The second frame repeats the same conditions, so a queue size of 1 shows that the message is
    // not posted again once announced is set.
    Frame();
    EXPECT_EQ(component_->announced, 1);
    EXPECT_EQ(component_->announcedTarget, carrier_->GetHandle());
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "entered once";
    GetGlobalMessageQueue()->Clear();

    Target(carrier_.get(), 2);
    // The carrier already lists the owner, which holds back both the messages and the joined flag.
    // Emptying the list by its count lets the next frame join, and the frame after that must add
    // nothing to the three messages.
    SeatedEntity::AddOccupant(carrier_.get(), owner_.GetHandle());
    Frame();
    EXPECT_EQ(component_->joined, 0);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u) << "already listed: no message, no event";
    carrier_->occupantCount = 0;
    Frame();
    Frame();
    EXPECT_EQ(component_->joined, 1);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 3u) << "two joined messages, one event";
}

TEST_F(OccupantTest, NoTransitionWhileTheGraphRefusesItsRequest) {
    Target(carrier_.get(), 1);
    carrier_->parameters[1] = 0.5f;  // a resting seat's load of 1 passes the first limit
    Frame();
    Frame();
    // The load already passes the first limit here, so the 0 comes from the graph, which does not
    // know the transition request yet. Adding that state changes the answer to 1 with nothing else
    // touched.
    EXPECT_EQ(component_->GetAlignAvailability(), 0);
    AnimGraph::AddKnownState(&animation_.graph, OccupantComponent::kTransitionRequest);
    EXPECT_EQ(component_->GetAlignAvailability(), 1);

    // Once the graph takes the request: by the carrier's motion, the load and the state.
    carrier_->parameters[0] = 1.0f;  // speed limit
    carrier_->parameters[2] = 0.8f;  // second load limit
    struct Case {
        float motion;
        uint64_t state;
        uint8_t blocked;
        // The expected answer: 0 is no transition, 1 is the one for the first load limit, and 2 is
        // the one for the second, which also needs a carrier faster than the speed limit. With a
        // load of 1 and limits of 0.5 and 0.8, motion against the limit of 1 decides between 1 and
        // 2.
        int32_t availability;
    };
    const Case cases[] = {
        {2.0f, 0, 0, 2},                   // fast and above the second limit
        {0.5f, 0, 0, 1},                   // slow: the first limit only
        {0.5f, 0x4b69ac027f5e9bcf, 0, 0},  // the carrier's idle state takes no first transition
        {2.0f, 0x4b69ac027f5e9bcf, 0, 2},
        {2.0f, 0, 1, 0},  // the carrier's blocking test
    };
    for (const Case& c : cases) {
        carrier_->motionValue = c.motion;
        carrier_->blocked = c.blocked;
        animation_.graph.sideSource.stateName = c.state;
        EXPECT_EQ(component_->GetAlignAvailability(), c.availability) << c.motion << " " << c.state;
    }
    // Everything the table changed goes back to values that answer 1, so the final 0 can come only
    // from the blocked graph.
    carrier_->blocked = 0;
    animation_.graph.sideSource.stateName = 0;
    carrier_->motionValue = 0.0f;
    animation_.graph.blocked = 1;
    EXPECT_EQ(component_->GetAlignAvailability(), 0);
}

// The anchor's smoothing divides by its record's scale: a scale of 0 skips the frame's
// smoothing instead of producing infinities.
TEST_F(OccupantTest, AnchorSmoothingSkipsAFrameWithoutScale) {
    Target(anchor_.get(), 1);
    Frame();
    Frame();
    anchor_->parameters[3] = 0.0f;
    // The value 0.25 is a marker that must survive the frame without a scale exactly. With the
    // scale back at 2 the same frame step has to move it, and since the anchor is at rest it moves
    // toward 0.
    component_->smoothValue[0] = 0.25f;
    Frame();
    EXPECT_EQ(component_->smoothValue[0], 0.25f);
    anchor_->parameters[3] = 2.0f;
    Frame();
    EXPECT_TRUE(std::isfinite(component_->smoothValue[0]));
    EXPECT_LT(component_->smoothValue[0], 0.25f) << "the spring pulls toward the seat's x of 0";
}

TEST(OccupantSpringTest, ANegativeRateGivesTheTargetExactly) {
    float velocity[2] = {3.0f, -1.0f};
    float out[2];
    const float current[2] = {1.0f, 2.0f};
    const float goal[2] = {0.3f, -0.7f};
    // The starting velocity and position are deliberately not at rest, yet the output must equal
    // the goal bit for bit, so a negative rate skips the spring. The anchor's lean test relies on
    // this by setting its rate to -1.
    OccupantComponent::SpringStep2D(velocity, out, current, goal, 0.1f, -1.0f);
    EXPECT_EQ(out[0], 0.3f);
    EXPECT_EQ(out[1], -0.7f);
}

TEST(OccupantEntryTest, EntryAnimNamesByModeAndKind) {
    struct Case {
        int32_t mode;
        uint64_t kind;
        uint64_t name;
    };
    // The name depends on mode and kind together. The last two rows show the fallback: mode 0 with
    // a known kind and mode 1 with an unknown kind both get the name that the first row has.
    const Case cases[] = {
        {1, 0xe84ffc513a095335, 0xa552e666f913d49b},
        {2, 0xe84ffc513a095335, 0x23b7422a7956a50a},
        {3, 0x534a7a2784f0ca79, 0xa8518271c882477b},
        {1, 0x538b8c566e9e4b38, 0x85cba813bcce9ac9},
        {2, 0x9a46ff9baa276602, 0x25460c06c1b60a6a},
        {0, 0x9a46ff9baa276602, 0xa552e666f913d49b},
        {1, 0x1234, 0xa552e666f913d49b},
    };
    for (const Case& c : cases) EXPECT_EQ(OccupantComponent::EntryAnimName(c.mode, c.kind), c.name) << c.mode;
}

TEST_F(OccupantTest, EntryKindChoice) {
    // The plain kind is the answer when nothing that is offered can be used, so it appears below
    // without ever being added to the table.
    constexpr uint64_t kPlain = 0xe84ffc513a095335, kSide = 0x534a7a2784f0ca79, kHigh = 0x9a46ff9baa276602;
    EntryPointTable& table = carrier_->entryPoints;
    OccupancyRecord& occupancy = carrier_->occupancy;
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), 0), kPlain) << "nothing offered";
    EntryPointTable::Add(&table, kSide, true);
    EntryPointTable::Add(&table, kHigh, true);
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), kHigh), kPlain) << "offered but not open";
    // The mask has one bit for each kind index, and 0xf opens indices 0 to 3. Being offered in the
    // table is not enough: the same call answered the plain kind just before, while the mask was
    // closed.
    occupancy.openMask = 0xf;
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), kHigh), kHigh) << "the preferred kind first";
    occupancy.takenKind = kHigh;
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), kHigh), kSide) << "a free kind that is not taken";
    // With no free entry left for either kind, the taken kind is chosen again, because it is the
    // preferred one and so the first to be accepted. A kind that is taken is therefore avoided
    // only while a free one exists.
    table.free[0] = table.free[1] = 0;
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), kHigh), kHigh) << "else the first accepted";
}

TEST_F(OccupantTest, TheWantedCandidateWinsOverANearerOne) {
    // Replaces the source of candidates with two fixed ones at x = 0.5 and x = 3. The choice
    // returns pointers to these members, so the tests compare addresses, and the pointers are good
    // only while the object lives.
    struct Candidates : OccupantComponent {
        int32_t CollectCandidates(const CandidateRequest*, const EntryCandidate** out) override {
            out[0] = &near;
            out[1] = &far;
            return 2;
        }
        EntryCandidate near{0x1, Transform{{0.5f, 0, 0, 1}, Quat{}}};
        EntryCandidate far{0x2, Transform{{3, 0, 0, 1}, Quat{}}};
    };
    // Create can only produce the plain component, so the derived one is built by placement in a
    // block from MemAlloc. It must be taken down the same way: the destructor first, then MemFree
    // with the size that was allocated.
    void* block = MemAlloc(sizeof(Candidates));
    auto* candidates = new (block) Candidates();
    candidates->Init(&owner_, &policy_);
    OccupantTargetRequest request;
    request.handle = carrier_->GetHandle();
    request.seatIndex = 1;
    candidates->SetTarget(&request, 0, 0);
    CandidateRequest plain;
    EXPECT_EQ(candidates->ChooseNearestCandidate(&plain), &candidates->near);
    // From x = 0 the distances are 0.5 and 3; from x = 3 they are 2.5 and 0, so the nearer
    // candidate changes. Back at 0, the request's preferred pointer picks the far one against the
    // distance.
    owner_.transform.position = {3, 0, 0, 1};
    EXPECT_EQ(candidates->ChooseNearestCandidate(&plain), &candidates->far)
        << "nearest to where the owner stands";
    owner_.transform.position = {0, 0, 0, 1};
    CandidateRequest wanting;
    wanting.preferred = &candidates->far;
    EXPECT_EQ(candidates->ChooseNearestCandidate(&wanting), &candidates->far);
    candidates->~Candidates();
    MemFree(block, sizeof(Candidates));
}

// A model without its named point is reported once; the seat falls back to the entity's own
// transform and there is no body to measure.
TEST_F(OccupantTest, AMissingNamedPointIsReportedAndFallsBack) {
    // The carrier's point was filed under another name, so the lookup finds nothing. Two lookups
    // follow the counter's reset and the count still ends at 1.
    carrier_->boneName = 0x99;
    carrier_->transform.position = {4, 0, 2, 1};
    ResetAssertCount();
    Transform out;
    EXPECT_EQ(OccupantComponent::GetNamedPointRecord(carrier_.get()), nullptr);
    OccupantComponent::GetNamedPointTransform(&out, carrier_.get());
    EXPECT_EQ(GetAssertCount(), 1);
    ExpectVector(out.position, 4, 0, 2);
}

TEST_F(OccupantTest, QuerySubCommands) {
    Target(carrier_.get(), 2);
    component_->capabilities.bytes[0] = 1;
    component_->announcedTarget = carrier_->GetHandle();
    carrier_->scriptId = 77;
    EXPECT_TRUE(Query(0x4209386ce4c82533).GetBool());
    // The answer follows the seat's capability bytes and not only the target: the same sub-command
    // turns from false to true when byte 1 is set.
    EXPECT_FALSE(Query(0x45861b3ed2efd82f).GetBool());
    component_->capabilities.bytes[1] = 1;
    EXPECT_TRUE(Query(0x45861b3ed2efd82f).GetBool());
    EXPECT_FALSE(Query(0xffc82743aae8550b).GetBool()) << "mode 2 is no primary";
    EXPECT_EQ(Query(0xffd1e8f7f0dedbc6).GetKey(), 77u);
    EntityHandle announced;
    EventArg::GetHandle(Query(0xb30f502d14ac8236), &announced);
    EXPECT_EQ(announced, carrier_->GetHandle());

    // The vector and the integer are the caller's to free.
    component_->seatLoad = {0.5f, 1.0f, 0.0f, 0.0f};
    const TypedValue vector = Query(0x11fe8a1e79759f97);
    ASSERT_EQ(vector.tag, ValueTag::Vector);
    auto* load = static_cast<Vec4*>(vector.GetPointer());
    ExpectVector(*load, 0.5f, 1.0f, 0.0f);
    // The tag and the size must be those the answer was allocated with, and both the vector and
    // the integer use this one. A caller that drops such an answer without freeing it loses the
    // memory.
    const HeapTag tag = {18, 0};
    MemFreeTagged(load, sizeof(Vec4), &tag);
    const TypedValue mode = Query(0x6b3413a8f00076d6);
    auto* modeValue = static_cast<int32_t*>(mode.GetPointer());
    EXPECT_EQ(*modeValue, 2);
    MemFreeTagged(modeValue, sizeof(int32_t), &tag);

    // The sub-command sets the countdown to 2 each time and copies its argument into the forced
    // flag. A missing argument counts as false, which is why the first call clears a flag that was
    // set.
    component_->holdForced = 1;
    Query(0xc13dbc0d58b90642);
    EXPECT_EQ(component_->holdCountdown, 2);
    EXPECT_EQ(component_->holdForced, 0) << "the sub-command alone clears the forced hold";
    Query(0xc13dbc0d58b90642, TypedValue::MakeBool(true));
    EXPECT_EQ(component_->holdForced, 1);

    Query(0x93bc0fc6c692ad76);
    EXPECT_EQ(component_->suppressUntil, clock_.now + SecondsToWorldTime(60));

    {
        // The entity lives only in this block. The target keeps its handle after the block ends,
        // so the query below finds no live entity and answers 0, not 78.
        WorldEntity gone;
        gone.scriptId = 78;
        Target(&gone, 2);
    }
    EXPECT_EQ(Query(0xffd1e8f7f0dedbc6).GetKey(), 0u) << "a target that is gone has no script id";

    // Sending replaces the caller's value with an empty one even when nobody answers. Calling the
    // component's handler directly shows the other half: for an unknown message id it leaves the
    // result at 5, although the argument is a sub-command it knows.
    TypedValue untouched = TypedValue::MakeInt(5);
    TypedValue out = untouched;
    SendNamedMessage(&out, owner_.GetHandle(), 0x1111, EntityHandle{},
                     TypedValue::MakeKey(0x4209386ce4c82533));
    EXPECT_EQ(out.tag, ValueTag::None) << "another id gets no answer";
    NamedMessage message;
    message.id = 0x1111;
    message.result = untouched;
    message.AddArg(TypedValue::MakeKey(0x4209386ce4c82533));
    component_->HandleMessage(&message);
    EXPECT_EQ(message.result.GetInt(), 5);
}

TEST_F(OccupantTest, LeavingWaits600SecondsAfterSetTargetWhateverTheAnimation) {
    Target(carrier_.get(), 1);
    component_->capabilities.bytes[9] = 1;
    // The wait runs from the target's time stamp, so 599 seconds refuses and 601 allows. After
    // that the clip on the side source decides: one particular clip refuses even with the seat's
    // leave byte set, and any other playing clip needs that byte.
    clock_.now += SecondsToWorldTime(599);
    EXPECT_FALSE(Query(0xc783dfe4c05793c3).GetBool());
    clock_.now += SecondsToWorldTime(2);
    EXPECT_TRUE(Query(0xc783dfe4c05793c3).GetBool());
    animation_.graph.sideSource.clipKey = 0x669ee9c4194f318f;
    EXPECT_FALSE(Query(0xc783dfe4c05793c3).GetBool()) << "a clip that holds the occupant";
    animation_.graph.sideSource.clipKey = 0x42;
    component_->capabilities.bytes[9] = 0;
    EXPECT_FALSE(Query(0xc783dfe4c05793c3).GetBool()) << "the exit test fails while a clip plays";
}

TEST_F(OccupantTest, PhaseForwardingMovesThePlayPositionByAtMostOneStep) {
    animation_.graph.sideSource.stateName = 0xd7a3edaf36614e3c;
    animation_.graph.sideSource.playPosition = 0.2f;
    // The request is 0.7 ahead of 0.2, but the position moves by one frame step of 0.1 to 0.3,
    // while the phase parameter takes the full 0.9. The next request of 0.31 is only 0.01 away and
    // is too close to move anything.
    Query(0x83b0a244831e996, TypedValue::MakeFloat(0.9f));
    EXPECT_EQ(component_->animParameters.phase, 0.9f);
    EXPECT_NEAR(animation_.graph.sideSource.playPosition, 0.2f + kDt, 1e-5f);
    Query(0x83b0a244831e996, TypedValue::MakeFloat(0.31f));
    EXPECT_NEAR(animation_.graph.sideSource.playPosition, 0.3f, 1e-5f) << "within the dead zone";
    Query(0x2366d0ee7dbe17ce, TypedValue::MakeFloat(-1.0f));
    EXPECT_EQ(component_->animSlotA.requestCount, 0) << "a negative time plays nothing";
}

}  // namespace

namespace {

TEST_F(OccupantTest, GesturesByMode) {
    Target(carrier_.get(), 2);
    // In mode 2 each gesture that is played switches to the other name, so the sequence is first,
    // second, refused, first. If the refused call also advanced, the third expectation would see
    // the second name.
    ASSERT_TRUE(component_->PlayAlternatingGesture());
    EXPECT_EQ(policy_.state.reactionName, 0x2f642227213541fu);
    ASSERT_TRUE(component_->PlayAlternatingGesture());
    EXPECT_EQ(policy_.state.reactionName, 0xa7bc0d211247d0cu) << "other modes alternate";
    component_->reactionLock = 1;
    EXPECT_FALSE(component_->PlayAlternatingGesture());
    component_->reactionLock = 0;
    ASSERT_TRUE(component_->PlayAlternatingGesture());
    EXPECT_EQ(policy_.state.reactionName, 0x2f642227213541fu) << "a refused gesture does not advance";
    EXPECT_TRUE(component_->PlayModeGesture());
    EXPECT_EQ(policy_.state.reactionName, 0x478814c0c5e41175u);
    Target(carrier_.get(), 1);
    EXPECT_TRUE(component_->PlayAlternatingGesture());
    EXPECT_EQ(policy_.state.reactionName, 0xfe5c44d8469aa7b9u);
    EXPECT_EQ(component_->animSlotC.active, 0xb75aa3662201646au) << "reactions play on slot C";
    // Mode 3 has no gesture of its own, so the call reports false instead of playing something
    // from another mode.
    Target(carrier_.get(), 3);
    EXPECT_FALSE(component_->PlayModeGesture());
}

TEST_F(OccupantTest, BeginAlignOnACarrierTakesTheRequestAndItsValue) {
    // The fallback value is used only when the target brings none. The first alignment on the
    // carrier therefore takes 0.75, and the last one takes the target's 0.25.
    OccupantAlignRequest request;
    request.word = 0x55;
    request.secondaryWord = 1;
    request.fallbackValue = 0.75f;
    Target(anchor_.get(), 1);
    component_->BeginAlign(&request, nullptr);
    EXPECT_EQ(component_->alignSlot.requestCount, 0) << "only a carrier aligns";
    Target(carrier_.get(), 1);
    carrier_->transform.position = {2, 0, 0, 1};
    SeatedEntity::RefreshModel(carrier_.get());
    // The offset is applied on top of the seat's transform: a carrier at x = 2 and an offset of 1
    // along z give an align target of (2, 0, 1).
    const Transform offset{{0, 0, 1, 1}, Quat{}};
    component_->BeginAlign(&request, &offset);
    EXPECT_EQ(policy_.state.requestWord, 0x55u);
    EXPECT_EQ(policy_.state.flag, 1);
    EXPECT_EQ(component_->alignFrame, static_cast<int64_t>(GetEntityClock()->frame) + 1);
    EXPECT_EQ(component_->alignSlot.active, 0x856a82568b1f815u);
    EXPECT_EQ(component_->alignSlot.value, 0.75f) << "no target value: the fallback";
    ExpectVector(component_->alignSlot.alignTarget.position, 2, 0, 1);
    // The secondary word selects which alignment is requested, so clearing it changes the slot's
    // active request while the rest of the call stays the same.
    request.secondaryWord = 0;
    component_->targetValue = 0.25f;
    component_->BeginAlign(&request, nullptr);
    EXPECT_EQ(component_->alignSlot.active, 0x62f81c4baccf5f6fu);
    EXPECT_EQ(component_->alignSlot.value, 0.25f);
}

}  // namespace

namespace {

// Reset on a new target, the exits, the finish message and Detach's notice and clearing.
TEST_F(OccupantTest, LifecycleClearsAndNotifies) {
    Target(carrier_.get(), 2);
    // The label table starts at mode 1, so mode 2 reads entry 1 and mode 3 reads entry 2.
    EXPECT_STREQ(component_->assignedLabel, OccupantComponent::kModeLabels[1]);
    // These fields are made dirty so that the resets can be seen. A new target clears the pending
    // reaction and the phase; the smoothed value is checked only after Init has run again.
    component_->reactionPending = 1;
    component_->animParameters.phase = 0.5f;
    component_->smoothValue[1] = 0.4f;
    Target(carrier_.get(), 3);
    EXPECT_STREQ(component_->assignedLabel, OccupantComponent::kModeLabels[2]);
    EXPECT_EQ(component_->reactionPending, 0);
    EXPECT_EQ(component_->animParameters.phase, 0.0f);
    component_->Init(&owner_, &policy_);
    EXPECT_EQ(component_->smoothValue[1], 0.0f);
    EXPECT_EQ(component_->alignFrame, -1);

    // A seat chosen by key needs a seat record; without one nothing is assigned.
    OccupantTargetRequest byKey;
    byKey.handle = carrier_->GetHandle();
    byKey.seatKey = 0x5;
    // The label is set to null so that a request that assigns nothing can be told from one that
    // assigns the old label again. Once the carrier holds a record whose key equals 5, the same
    // request takes that record's label.
    component_->assignedLabel = nullptr;
    component_->SetTarget(&byKey, 0, 0);
    EXPECT_EQ(component_->assignedLabel, nullptr);
    carrier_->seats.count = 1;
    carrier_->seats.records[0].key = reinterpret_cast<const void*>(uintptr_t{5});
    carrier_->seats.records[0].label = "seat.keyed";
    component_->SetTarget(&byKey, 0, 0);
    EXPECT_STREQ(component_->assignedLabel, "seat.keyed");

    // Exits: a busy entry leaves only when not now; otherwise the plain exit only now.
    auto playEntry = [&] {
        AnimRequestSlot::Bind(&component_->entrySlot, &animation_);
        AnimRequestSlot::Play(&component_->entrySlot, 0x9, 0, 0.0f);
    };
    playEntry();
    // The four outcomes are: busy and now keeps the entry, busy and not now ends it, not busy and
    // not now keeps it, and not busy and now ends it. The argument therefore means opposite things
    // depending on the busy flag.
    component_->entryBusy = 1;
    component_->Exit(true);
    EXPECT_EQ(component_->entryBusy, 1);
    component_->Exit(false);
    EXPECT_EQ(component_->entryBusy, 0);
    EXPECT_EQ(component_->entrySlot.active, 0u);
    playEntry();
    component_->Exit(false);
    EXPECT_NE(component_->entrySlot.active, 0u);
    component_->Exit(true);
    EXPECT_EQ(component_->entrySlot.active, 0u);
    playEntry();
    // The result tells whether there was an entry to clear, so the second call on an empty slot
    // returns false.
    EXPECT_TRUE(component_->ClearEntrySlot());
    EXPECT_FALSE(component_->ClearEntrySlot());
    component_->entryBusy = 1;
    component_->StopRequest();
    EXPECT_EQ(component_->entryBusy, 0);

    component_->PostFinishMessage();
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u) << "not announced";
    component_->announced = 1;
    component_->PostFinishMessage();
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u);
    GetGlobalMessageQueue()->Clear();

    // With joined at 0 the detach has one message to send. With joined at 1 it also has to take
    // the joined notice back, so the count becomes 2. The target value goes to -1, which stands
    // for no value.
    component_->joined = 0;
    component_->requestWordB = 7;
    EXPECT_TRUE(component_->Detach(false));
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "the lean's stop event, no joined notice to take back";
    GetGlobalMessageQueue()->Clear();
    EXPECT_FALSE(component_->HasTarget());
    EXPECT_EQ(component_->requestWordB, 0u);
    EXPECT_EQ(component_->targetValue, -1.0f);
    Target(carrier_.get(), 2);
    component_->joined = 1;
    component_->Detach(false);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 2u) << "the lean's stop event and the left message";
}

TEST_F(OccupantTest, SeatCapabilitiesNeedALiveTargetAndAByteInRange) {
    // The byte is set before there is a target and is read back after one is set, so taking a
    // target leaves the capability bytes alone. Index 10 and index -1 answer 0 instead of reading
    // outside the record.
    component_->capabilities.bytes[4] = 1;
    EXPECT_EQ(component_->GetSeatCapability(4), 0) << "no target, no record";
    Target(carrier_.get(), 1);
    EXPECT_EQ(component_->GetSeatCapability(4), 1);
    EXPECT_EQ(component_->GetSeatCapability(10), 0);
    EXPECT_EQ(component_->GetSeatCapability(-1), 0);
    OccupantComponent::Destroy(nullptr);  // nothing to destroy
}

TEST(OccupantRecordTest, RelocationMovesOnlyPointersInTheMovedRange) {
    // The moved range is the first 64 bytes; the copy lands 100 bytes on, inside the block.
    char block[256] = {};
    char other[8] = {};
    // The first two pointers are the first and the last byte of the moved range and become block +
    // 100 and block + 163. The third points to another array and must come back unchanged.
    void* pointers[3] = {block, block + 63, other};
    OccupantComponent::RelocateTargetRecord(pointers, 3, 100, block, block + 64);
    EXPECT_EQ(pointers[0], static_cast<void*>(block + 100));
    EXPECT_EQ(pointers[1], static_cast<void*>(block + 163));
    EXPECT_EQ(pointers[2], static_cast<void*>(other));
    OccupantTargetRequest record;
    record.seatKey = 4;
    record.value = 3.0f;
    OccupantComponent::ResetRequestRecord(&record);
    EXPECT_EQ(record.seatKey, 0u);
    EXPECT_EQ(record.value, -1.0f);
}

}  // namespace

namespace {

TEST(OccupantLeanTest, LeanWeightsRemapTheTwoComponents) {
    struct Case {
        float a, b;
        float weights[5];
    };
    // The first weight is the size of a and the second is a mapped from -1..1 to 0..1; the third
    // and fourth do the same for b. For a = 0.5 that gives 0.5 and 0.75, and for b = -0.5 it gives
    // 0.5 and 0.25. Inputs beyond the range are clamped, so a = -2 gives 1 and 0. The fifth falls
    // from 1 at rest to 0 at the limits.
    const Case cases[] = {
        {0.0f, 0.0f, {0.0f, 0.5f, 0.0f, 0.5f, 1.0f}},
        {0.5f, -0.5f, {0.5f, 0.75f, 0.5f, 0.25f, 0.75f}},
        {-2.0f, 3.0f, {1.0f, 0.0f, 1.0f, 1.0f, 0.0f}},
    };
    OccupantComponent* component = OccupantComponent::Create();
    for (const Case& c : cases) {
        OccupantState state;
        component->ComputeLeanWeights(&state, c.a, c.b);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_NEAR(state.leanWeights[i], c.weights[i], 1e-5f) << c.a << " " << i;
    }
    // The switch is global, so it has to be set back to 1 before the test ends or later lean tests
    // would read a zero load. The checks in between are non-fatal, so a failure does not skip that
    // line.
    g_occupantLeanEnabled = 0;
    OccupantState off;
    component->ComputeLeanWeights(&off, 0.5f, -0.5f);
    EXPECT_NEAR(off.leanWeights[0], 0.0f, 1e-6f) << "the switch off reads a zero load";
    EXPECT_NEAR(off.leanWeights[1], 0.5f, 1e-6f);
    g_occupantLeanEnabled = 1;
    OccupantComponent::Destroy(component);
}

// The primary occupant of a ready seat creates the lean parameter at the unit value and springs
// its lean toward the carrier's input, to the far side for a negative one; leaving fades it out.
TEST_F(OccupantTest, TheLeanFollowsTheCarriersInputAndFadesOnLeaving) {
    Target(carrier_.get(), 1);
    carrier_->leanInput = 1.0f;
    Frame();
    AnimParameter* lean = AnimationComponent::FindParameter(&animation_, 0xe1e12a8e8409c0ba);
    ASSERT_NE(lean, nullptr);
    EXPECT_EQ(lean->value, 1.0f);
    const float first = policy_.state.leanValue;
    // The rest value is 0.5. A positive input drives the lean below it and a negative one above
    // it, and the spring gets there over several frames, so the test compares successive frames
    // and later gives it 20 frames, or 2 seconds, to cross over.
    EXPECT_LT(first, 0.5f) << "a full positive input pulls the lean below its rest";
    Frame();
    EXPECT_LT(policy_.state.leanValue, first);
    carrier_->leanInput = -1.0f;
    for (int32_t i = 0; i < 20; ++i) Frame();
    EXPECT_GT(policy_.state.leanValue, 0.5f);
    // The parameter stays in the animation after the detach, and only its value goes to 0. The
    // pointer found earlier is therefore still the one to read.
    component_->Detach(false);
    EXPECT_EQ(lean->value, 0.0f);
}

TEST_F(OccupantTest, AnchorAvailabilityByLoadMotionAndState) {
    Target(anchor_.get(), 1);
    anchor_->parameters[0] = 2.0f;  // speed limit
    anchor_->parameters[1] = 0.5f;  // first load limit
    anchor_->parameters[2] = 0.9f;  // second load limit
    // The load is written directly and no frame is run in this test, because an update would
    // measure it again. The anchor answers without the graph knowing the transition request, a
    // step the carrier's test needs first.
    component_->seatLoad = {0.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_EQ(component_->GetAlignAvailability(), 1);
    anchor_->motionValue = 3.0f;
    EXPECT_EQ(component_->GetAlignAvailability(), 2);
    anchor_->parameters[2] = 1.0f;
    EXPECT_EQ(component_->GetAlignAvailability(), 1) << "a load at the second limit is not above it";

    // An owner of the player's own type needs its held object's test, which nothing answers.
    static ClassDescriptor playerType{};
    // The type registry lasts for the whole process, so the type is registered only if it is not
    // there yet. The descriptor is static for the same reason: the registry may refer to it after
    // this test is over.
    if (TypeRegistry::Find(0x333dc56ddffd8ea0) == nullptr)
        TypeRegistry::Register(&playerType, nullptr, 0x333dc56ddffd8ea0, nullptr, 0, kWorldEntityTypeHash);
    const TypeRecord* saved = owner_.typeRecord;
    owner_.typeRecord = &TypeRegistry::Find(0x333dc56ddffd8ea0)->record;
    EXPECT_EQ(component_->GetAlignAvailability(), 0);
    owner_.typeRecord = saved;
    // The anchor is still fast, but a second limit of 1.5 lies above the load of 1, so only the
    // first transition is left, and the idle state rules that one out.
    anchor_->parameters[2] = 1.5f;
    animation_.graph.sideSource.stateName = 0xa330d3327d9b48e3;
    EXPECT_EQ(component_->GetAlignAvailability(), 0) << "already in the anchor's idle state";
    animation_.graph.sideSource.stateName = 0;
    g_occupantTransitionsEnabled = 0;
    EXPECT_EQ(component_->GetAlignAvailability(), 0);
    g_occupantTransitionsEnabled = 1;
}

// A finished transition hands its pending notice to the policy once.
TEST_F(OccupantTest, AFinishedTransitionNotifiesThePolicyOnce) {
    // Records both notifications with their arguments, so the test can check the values and also
    // how often they arrive.
    struct Recording : TestPolicy {
        void SetTargetNotify(WorldEntity*, uint64_t value) override { targets.push_back(value); }
        void CommitNotify(WorldEntity*, int32_t kind, uint64_t value) override {
            commits.push_back({kind, value});
        }
        std::vector<uint64_t> targets;
        std::vector<std::pair<int32_t, uint64_t>> commits;
    } recording;
    // The policy is bound in Init, so running Init again is what puts the recording policy in
    // place of the fixture's. The target has to be set after it.
    component_->Init(&owner_, &recording);
    Target(carrier_.get(), 1);
    component_->StartTransition(2, 0xa1, 0xb2);
    EXPECT_EQ(recording.state.reactionName, 0xa1u);
    EXPECT_EQ(component_->animSlotB.active, OccupantComponent::kTransitionRequest);
    component_->UpdateAlignment();
    EXPECT_TRUE(recording.commits.empty()) << "one request: still playing";
    // A second request on slot B is the sign that the transition is over. The update then passes
    // the notice on with the values given to StartTransition, and the following update must not
    // repeat it.
    AnimRequestSlot::Play(&component_->animSlotB, 0x77, 0, 0.0f);
    component_->UpdateAlignment();
    EXPECT_EQ(component_->alignAnim, 0x77u);
    ASSERT_EQ(recording.targets.size(), 1u);
    EXPECT_EQ(recording.targets[0], 0xb2u);
    ASSERT_EQ(recording.commits.size(), 1u);
    EXPECT_EQ(recording.commits[0], std::make_pair(2, uint64_t{0xa1}));
    component_->UpdateAlignment();
    EXPECT_EQ(recording.commits.size(), 1u);
}

TEST_F(OccupantTest, PoseOverrideCopiesIntoTheParameterRecord) {
    EXPECT_FALSE(component_->ApplyPoseOverride());
    // An override counts only with a first name, so the empty one above returned false. Of the
    // pair {5, 6} the parameter record takes the second number.
    component_->poseOverride = {0x11, 0, {0x21, 0x22}, {5, 6}, 1, 0};
    ASSERT_TRUE(component_->ApplyPoseOverride());
    const OccupantAnimParameters& p = component_->animParameters;
    EXPECT_EQ(p.firstName, 0x11u);
    EXPECT_EQ(p.secondName, 0x11u) << "no second name: the first again";
    EXPECT_EQ(p.words[0], 0x21u);
    EXPECT_EQ(p.words[1], 0x22u);
    EXPECT_EQ(p.value, 6);
    EXPECT_EQ(p.flag, 1);
    component_->poseOverride.secondName = 0x12;
    component_->ApplyPoseOverride();
    EXPECT_EQ(p.secondName, 0x12u);
}

// An entry move on a carrier probes the ground below its reference point; the hit aligns the
// entry once, for an entry kind of index 3 at most.
TEST_F(OccupantTest, EntryAlignmentProbesTheGroundThenAlignsOnce) {
    SpatialScene::AddBox({-5, -1, -5, 1}, {5, 0, 5, 1}, {nullptr, 0, 0x20});
    Target(carrier_.get(), 1);
    // The alignment may begin only while the entry's phase lies inside this window of 0.2 to 0.6.
    // The phase of 0.3 used below is inside it.
    AnimClip clip;
    clip.key = 0x5;
    clip.alignWindow[0] = 0.2f;
    clip.alignWindow[1] = 0.6f;
    AnimClips::File(&clip);
    auto beginEntry = [&](uint64_t kind) {
        AnimRequestSlot::Bind(&component_->entrySlot, &animation_);
        AnimRequestSlot::Play(&component_->entrySlot, 0xb55a32bf7dc8b0b, 0, 0.0f);
        // The reference point lies 0.5 above the ground. The finished alignment keeps its x and z
        // and takes the height of the hit, so (1, 0.5, 0) becomes (1, 0, 0).
        AnimRequestSlot::SetReference(&component_->entrySlot, Transform{{1, 0.5f, 0, 1}, Quat{}});
        component_->entrySlot.clip = 0x5;
        component_->entrySlot.phase = 0.3f;
        component_->entryKind = kind;
    };
    beginEntry(0x9a46ff9baa276602);
    // Outside the clip's alignment window, or for a clip the engine does not hold, nothing is
    // probed yet.
    for (const auto& [key, phase] : {std::pair<uint64_t, float>{0x5, 0.1f}, {0x5, 0.7f}, {0x6, 0.3f}}) {
        component_->entrySlot.clip = key;
        component_->entrySlot.phase = phase;
        component_->UpdateEntryAlignment();
        EXPECT_EQ(component_->probe.state, 0) << key << " at " << phase;
    }
    component_->entrySlot.clip = 0x5;
    component_->entrySlot.phase = 0.3f;
    // Each update takes one step: the first starts the probe, the second finds it still waiting
    // and changes nothing, and the one after the delivery uses the hit. Calling the update
    // repeatedly is therefore harmless while the answer is on its way.
    component_->UpdateEntryAlignment();
    EXPECT_EQ(component_->probe.state, 1);
    component_->UpdateEntryAlignment();
    EXPECT_EQ(component_->aligned, 0) << "waiting for the answer";
    SpatialScene::FlipBatches();
    SegmentProbe::DeliverReady();
    component_->UpdateEntryAlignment();
    EXPECT_EQ(component_->aligned, 1);
    EXPECT_EQ(component_->entrySlot.hasAlignment, 1);
    ExpectVector(component_->entrySlot.alignTarget.position, 1, 0, 0);

    // The same sequence runs with a kind of index 4. The probe ends with a hit as before, but
    // aligned is 0, so it is the kind that rules out the alignment and not the ground.
    Target(carrier_.get(), 1);
    beginEntry(0x1fb174928228aa5e);  // index 4
    component_->UpdateEntryAlignment();
    SpatialScene::FlipBatches();
    SegmentProbe::DeliverReady();
    component_->UpdateEntryAlignment();
    EXPECT_EQ(component_->probe.state, 3);
    EXPECT_EQ(component_->aligned, 0);
    // Filed clips are kept outside the fixture, and TearDown does not touch them, so the test
    // removes its clip itself.
    AnimClips::Remove(0x5);
}

// While an entry plays, the owner's state object is switched to the state the engine asks for,
// once; without an entry, an asked state, or when already in it, nothing is switched.
TEST_F(OccupantTest, AnEntrySwitchesTheOwnersStateObjectToTheAskedState) {
    EngineStateRecord* record = Entity::CreateEngineStateRecord(&owner_);
    ASSERT_NE(record, nullptr);
    record->askedState = 4;
    // The update runs once with a state asked for and no entry, to show that asking is not enough.
    // With an entry playing, the state becomes 4 and the switch count 1, and it stays at 1 because
    // the record is already in state 4.
    component_->UpdateEntryAlignment();
    EXPECT_EQ(record->stateSwitches, 0u) << "no entry";
    AnimRequestSlot::Bind(&component_->entrySlot, &animation_);
    AnimRequestSlot::Play(&component_->entrySlot, 0xb55a32bf7dc8b0b, 0, 0.0f);
    component_->UpdateEntryAlignment();
    EXPECT_EQ(record->state, 4);
    EXPECT_EQ(record->stateSwitches, 1u);
    component_->UpdateEntryAlignment();
    EXPECT_EQ(record->stateSwitches, 1u) << "already in it";
    record->askedState = 0;
    record->state = 2;
    component_->UpdateEntryAlignment();
    EXPECT_EQ(record->state, 2) << "nothing asked";
}

}  // namespace

namespace {

TEST_F(OccupantTest, PoseAndLabelSubCommands) {
    Target(carrier_.get(), 1);
    // Holding the pose: the graph's active state on slot A at the side source's clip.
    AnimState active{};
    active.nameHash = 0x61;
    animation_.graph.activeState = &active;
    // The first argument is the time and the second is the slot's value. Without a clip on the
    // side source there is nothing to hold, so the first call leaves slot A without a request.
    Query(0x2366d0ee7dbe17ce, TypedValue::MakeFloat(0.5f), TypedValue::MakeFloat(0.2f));
    EXPECT_EQ(component_->animSlotA.requestCount, 0) << "no clip on the side source";
    animation_.graph.sideSource.clipKey = 0x42;
    Query(0x2366d0ee7dbe17ce, TypedValue::MakeFloat(0.5f), TypedValue::MakeFloat(0.2f));
    EXPECT_EQ(component_->animSlotA.active, 0x61u);
    EXPECT_EQ(component_->animSlotA.value, 0.2f);
    EXPECT_EQ(component_->animSlotA.clip, 0x42u);
    // The active state is a local object, so the graph must let go of it before the test ends.
    animation_.graph.activeState = nullptr;

    // The phase moves only a source in one of the two seat states.
    animation_.graph.sideSource.stateName = 0x1;
    // The requested 0.9 is far outside the dead zone, so an unchanged 0.2 comes from the state
    // name, which is not one of those that accept a phase.
    animation_.graph.sideSource.playPosition = 0.2f;
    Query(0x83b0a244831e996, TypedValue::MakeFloat(0.9f));
    EXPECT_EQ(animation_.graph.sideSource.playPosition, 0.2f);

    // A label override names the seat; one that starts as the default label does not.
    static const char kLabel[] = "seat.custom";
    Query(0x7c448ade43ec039d, TypedValue::MakePointer(kLabel));
    EXPECT_STREQ(component_->GetSeatLabel(), "seat.custom");
    EXPECT_EQ(component_->animSetName, HashName64(std::string_view("seat.custom")))
        << "the set follows at once";
    static const char kLongest[] = "seat.abcdefghijklmnopqrstuvwxyz";  // 31 characters: all kept
    Query(0x7c448ade43ec039d, TypedValue::MakePointer(kLongest));
    EXPECT_STREQ(component_->GetSeatLabel(), kLongest);
    // This label is 41 characters long and shares its first 31 with the one before, so after the
    // cut the two read the same.
    static const char kTooLong[] = "seat.abcdefghijklmnopqrstuvwxyz0123456789";
    Query(0x7c448ade43ec039d, TypedValue::MakePointer(kTooLong));
    EXPECT_STREQ(component_->GetSeatLabel(), kLongest) << "cut to the 31 characters the override holds";
    static const char kDefaultLike[] = "seat.defaultish";
    Query(0x7c448ade43ec039d, TypedValue::MakePointer(kDefaultLike));
    EXPECT_STREQ(component_->GetSeatLabel(), OccupantComponent::kDefaultLabel);

    // Past 600 s with no clip playing the exit test passes without the seat's leave byte.
    animation_.graph.sideSource.clipKey = 0;
    clock_.now += SecondsToWorldTime(601);
    EXPECT_TRUE(Query(0xc783dfe4c05793c3).GetBool());
}

}  // namespace

namespace {

TEST_F(OccupantTest, SeatRecordsByKeyOrNumberAndTheMatchingSeats) {
    SeatList& seats = carrier_->seats;
    seats.count = 3;
    // Seat a has number 1; seats b and c both have number 2, and only b has a key. This lets the
    // test tell a lookup by key from one by number, and the first match from a later one.
    seats.records[0] = SeatRecord{nullptr, 1, 1, 0, 0, 0, {0, 0}, "a", {}};
    seats.records[1] =
        SeatRecord{reinterpret_cast<const void*>(uintptr_t{9}), 2, 1, 1, 0x3, 0x7, {0, 0}, "b", {}};
    seats.records[2] = SeatRecord{nullptr, 2, 0, 0, 0, 0, {1, 0}, "c", {}};
    EXPECT_EQ(component_->FindSeatRecord(), nullptr) << "no target";
    Target(carrier_.get(), 2);
    EXPECT_EQ(component_->FindSeatRecord(), &seats.records[1]) << "the first of seat number 2";
    // The key and the number now point to different seats: number 1 would give seat a, but key 9
    // gives seat b. The key is therefore tried first.
    component_->seatKey = 9;
    component_->seatIndex = 1;
    EXPECT_EQ(component_->FindSeatRecord(), &seats.records[1]) << "the key first";

    const SeatRecord* out[4] = {};
    const uint64_t none[2] = {0, 0};
    // The plain call finds only seat a. Seat b is a secondary seat and is found when secondary
    // seats are asked for with a filter that covers its mask of 0x3. Seat c passes neither and
    // joins only as the preferred seat.
    int32_t n = component_->CollectMatchingSeats(carrier_.get(), 0, 0, none, nullptr, out, 0, 4, 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], &seats.records[0]);
    n = component_->CollectMatchingSeats(carrier_.get(), 1, 0x3, none, nullptr, out, 0, 4, 0);
    ASSERT_EQ(n, 1) << "secondary, with the mask inside the filter";
    EXPECT_EQ(out[0], &seats.records[1]);
    EXPECT_EQ(component_->CollectMatchingSeats(carrier_.get(), 1, 0x8, none, nullptr, out, 0, 4, 0), 0);
    n = component_->CollectMatchingSeats(carrier_.get(), 0, 0, none, &seats.records[2], out, 0, 4, 0);
    EXPECT_EQ(n, 2) << "the preferred seat joins whatever it holds";
    // The capacity of 1 is reached before both seats fit, and the collection stops there, so the
    // caller's array is not written past its stated size.
    EXPECT_EQ(component_->CollectMatchingSeats(carrier_.get(), 0, 0, none, &seats.records[2], out, 0, 1, 0),
              1)
        << "until the list is full";
}

TEST_F(OccupantTest, EnteringAndLeavingACarrier) {
    EXPECT_FALSE(component_->IsCarrierEnterable()) << "no carrier";
    Target(carrier_.get(), 2);
    EXPECT_TRUE(component_->CanEnter());
    // A running hold refuses entry and the forced flag overrides it. Both are cleared before the
    // next check so that the blocked carrier is the only reason for the refusals that follow.
    component_->holdCountdown = 1;
    EXPECT_FALSE(component_->CanEnter());
    component_->holdForced = 1;
    EXPECT_TRUE(component_->CanEnter());
    component_->holdForced = 0;
    component_->holdCountdown = 0;
    carrier_->blocked = 1;
    EXPECT_FALSE(component_->CanEnter());
    EXPECT_FALSE(component_->CanLeave());
    carrier_->blocked = 0;
    AnimRequestSlot::Bind(&component_->entrySlot, &animation_);
    AnimRequestSlot::Play(&component_->entrySlot, 0x9, 0, 0.0f);
    EXPECT_FALSE(component_->CanLeave()) << "mid-entry, without the seat's leave byte";
    component_->capabilities.bytes[6] = 1;
    EXPECT_TRUE(component_->CanLeave());
}

TEST_F(OccupantTest, BeginEntryChoosesTheKindAndPlaysTheEntry) {
    // The offer is for the kind with index 1 and the mask opens indices 0 to 3. After the first
    // entry on the carrier, bit 0x2 of the mask is closed and the kind is marked as taken.
    carrier_->occupancy.openMask = 0xf;
    EntryPointTable::Add(&carrier_->entryPoints, 0x534a7a2784f0ca79, true);
    Target(anchor_.get(), 1);
    component_->BeginEntry(0);
    EXPECT_EQ(component_->entrySlot.requestCount, 0) << "only a carrier is entered";
    Target(carrier_.get(), 3);
    // One call carries out the whole entry: it chooses the kind, looks up the animation for mode 3
    // and that kind, plays it on the entry slot, and writes the claim into the carrier's
    // occupancy. That claim is why the second occupant below finds nothing open and falls back to
    // the plain kind.
    component_->BeginEntry(0);
    EXPECT_EQ(component_->entryKind, 0x534a7a2784f0ca79u);
    EXPECT_EQ(policy_.state.entryAnimName, 0xa8518271c882477bu);
    EXPECT_EQ(component_->entrySlot.active, 0xb55a32bf7dc8b0bu);
    EXPECT_EQ(component_->entrySlot.clip, 0xa8518271c882477bu);
    EXPECT_EQ(carrier_->occupancy.takenKind, 0x534a7a2784f0ca79u);
    EXPECT_EQ(carrier_->occupancy.openMask & 0x2u, 0u) << "the kind's index closes";
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u) << "a secondary occupant sends no enter message";
    Target(carrier_.get(), 1);
    component_->BeginEntry(0);
    EXPECT_EQ(component_->entryKind, 0xe84ffc513a095335u) << "nothing open is offered";
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 2u) << "enter, and the plain kind's play request";
}

TEST_F(OccupantTest, SeatPoseByModeAndTheSeatLabels) {
    struct Case {
        int32_t mode;
        uint64_t key;
        uint64_t request;
    };
    const Case cases[] = {{1, 0, 0x3a7d1818c5a5c421},
                          {2, 0, 0x1df7ea5d360cc8fa},
                          {3, 0, 0xa3af5406c03c993f},
                          {0, 5, 0x3f366ddb34632d8},
                          {0, 0, 0}};
    for (const Case& c : cases) {
        // The target is set with mode 1 in each pass and the index and key are then written over
        // it, so only those two fields differ between the cases. The last case has neither and
        // expects an empty slot, although the pass before it played a request.
        Target(carrier_.get(), 1);
        component_->seatIndex = c.mode;
        component_->seatKey = c.key;
        component_->PlaySeatPose(true);
        EXPECT_EQ(component_->animSlotA.active, c.request) << c.mode;
        if (c.request != 0) {
            EXPECT_EQ(component_->animSlotA.mode, 5);
        }
    }
    Target(carrier_.get(), 1);
    component_->aligned = 1;
    component_->PlaySeatPose(false);
    EXPECT_EQ(component_->animSlotA.active, 0u) << "not forced while aligned";

    Target(carrier_.get(), 2);
    carrier_->motionValue = 1.0f;
    EXPECT_STREQ(component_->GetSeatLabel(), OccupantComponent::kLabelB) << "a moving carrier, mode 2";
    carrier_->motionValue = 0.0f;
    EXPECT_STREQ(component_->GetSeatLabel(), OccupantComponent::kDefaultLabel) << "an idle carrier";
    carrier_->parameters[5] = 0.1f;
    carrier_->parameters[6] = 0.2f;
    // The label's value follows the carrier's motion like the label itself: parameter 5 is read
    // while the carrier is idle and parameter 6 while it moves.
    EXPECT_EQ(*component_->GetSeatLabelValue(), 0.1f);
    carrier_->motionValue = 1.0f;
    EXPECT_EQ(*component_->GetSeatLabelValue(), 0.2f);
}

TEST_F(OccupantTest, ThePlayerKindNeedsTheTargetsOffer) {
    // The player class is a global pointer, and the owner is turned into a player by swapping its
    // type record. Both are saved here and put back at the end, since other tests need an owner
    // that is no player.
    const ClassDescriptor* saved = PlayerEntityClass;
    static ClassDescriptor playerClass{};
    // A static initialiser runs once, so the class is registered a single time even if the test is
    // run repeatedly in one process.
    static const bool filed = [] {
        TypeRegistry::Register(&playerClass, nullptr, 0x7e57d7a3000000f1, nullptr, 0, kWorldEntityTypeHash);
        return true;
    }();
    ASSERT_TRUE(filed);
    PlayerEntityClass = &playerClass;
    const TypeRecord* ownRecord = owner_.typeRecord;
    owner_.typeRecord = TypeRegistry::RecordOf(&playerClass);
    EntryPointTable& table = carrier_->entryPoints;
    // The mask also opens index 4, the kind that serves as the offer to players. With 0xf, as in
    // the other tests, that kind would count as closed.
    carrier_->occupancy.openMask = 0x1f;
    EntryPointTable::Add(&table, 0x538b8c566e9e4b38, true);
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), 0), 0xe84ffc513a095335u)
        << "not offered to a player";
    EntryPointTable::Add(&table, 0x1fb174928228aa5e, true);
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), 0), 0x538b8c566e9e4b38u);
    // The table is cut to one row that holds only the offer. The player still gets the player
    // kind, so that kind need not be listed itself.
    table.count = 1;
    table.kinds[0] = 0x1fb174928228aa5e;
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), 0), 0x538b8c566e9e4b38u) << "the offer alone";
    owner_.typeRecord = ownRecord;
    PlayerEntityClass = saved;
}

// The seat-kind table's last row for the record's id names the wanted kind for the mode.
TEST_F(OccupantTest, TheSeatKindTablesLastMatchingRowWins) {
    struct Candidates : OccupantComponent {
        int32_t CollectCandidates(const CandidateRequest*, const EntryCandidate** out) override {
            for (int32_t i = 0; i < 4; ++i) out[i] = &list[i];
            return 4;
        }
        EntryCandidate list[4] = {{0xe84ffc513a095335, Transform{{0.5f, 0, 0, 1}, Quat{}}},
                                  {0x534a7a2784f0ca79, Transform{{1, 0, 0, 1}, Quat{}}},
                                  {0x9a46ff9baa276602, Transform{{2, 0, 0, 1}, Quat{}}},
                                  {0x538b8c566e9e4b38, Transform{{3, 0, 0, 1}, Quat{}}}};
    };
    void* block = MemAlloc(sizeof(Candidates));
    auto* candidates = new (block) Candidates();
    candidates->Init(&owner_, &policy_);
    OccupantTargetRequest target;
    target.handle = carrier_->GetHandle();
    target.seatIndex = 1;
    candidates->SetTarget(&target, 0, 0);
    // {tag, id}: id 3 has two rows; the later one gives kind 1 for mode 2 and 3 for mode 3.
    alignas(8) uint32_t record[3] = {};
    const uint64_t tag = OccupantComponent::kSeatKindTag;
    std::memcpy(record, &tag, sizeof(tag));
    record[2] = 3;
    OccupantComponent::SetSeatKindTable(&record[2]);
    CandidateRequest request;
    request.tableChoice = 1;
    request.mode = 2;
    // The rows give kind 1 for mode 2, which is the candidate at x = 1, and kind 3 for mode 3,
    // which is the one at x = 3. Both win against the nearer candidate at 0.5, which is what
    // remains when the table names no kind or the tag does not match.
    EXPECT_EQ(candidates->ChooseNearestCandidate(&request), &candidates->list[1]);
    request.mode = 3;
    EXPECT_EQ(candidates->ChooseNearestCandidate(&request), &candidates->list[3]);
    request.mode = 1;
    EXPECT_EQ(candidates->ChooseNearestCandidate(&request), &candidates->list[0]) << "no kind: the nearest";
    record[0] = 0;  // another tag
    request.mode = 3;
    EXPECT_EQ(candidates->ChooseNearestCandidate(&request), &candidates->list[0]);
    // The component class keeps the pointer statically while the record is a local array, so it
    // must be set back to null before the test returns.
    OccupantComponent::SetSeatKindTable(nullptr);
    candidates->~Candidates();
    MemFree(block, sizeof(Candidates));
}

}  // namespace

namespace {

TEST(SeatEvaluatorTest, AcceptsEverySourceWithTheUnitForASeatAndFoldsByT) {
    struct Seats : TestPolicy {
        uint64_t GetSeatName(WorldEntity*, uint64_t clip) override { return clip == 0x5 ? 0x99 : 0; }
    } policy;
    // The policy names a seat only for clip 0x5. The evaluator accepts both nodes and expresses
    // the difference in the value: the unit for the seat and 0 for the other one.
    SeatEvaluator evaluator(&policy, nullptr);
    GraphNode seat{};
    seat.name = 0x5;
    GraphNode other{};
    other.name = 0x6;
    float value = -1.0f;
    EXPECT_TRUE(evaluator.Accept(&seat, &value));
    EXPECT_EQ(value, SeatEvaluator::kUnit);
    EXPECT_TRUE(evaluator.Accept(&other, &value));
    EXPECT_EQ(value, 0.0f);
    // With t = 0.25 the result is 0.75 * 0.2 + 0.25 * 1 = 0.4, a blend from the first value to the
    // second.
    EXPECT_FLOAT_EQ(evaluator.Combine(0.2f, 1.0f, 0.25f), 0.75f * 0.2f + 0.25f);
}

}  // namespace

namespace {

TEST(OccupantSectorTest, ReactionsBySectorOfTheDirection) {
    struct Case {
        int32_t table, mode;
        float angle;
        uint64_t name;
    };
    // The sign of the angle separates the two sides. Angles of 3 and -3 both lie next to straight
    // behind, at about 3.14, and must give the same reaction. Table 1 has nothing for mode 0 and
    // table 2 nothing for mode 3, so those rows expect 0.
    const Case cases[] = {
        {1, 1, 0.1f, 0x4cf04414d2f9d513},
        {1, 1, 1.0f, 0xa659c8be44c8b759},
        {1, 1, -0.1f, 0xd43acfdc02cac21c},
        {1, 2, -1.0f, 0x3be59890177b9a7c},
        {1, 3, 3.0f, 0x11de06a4d8155238},
        {1, 3, -3.0f, 0x11de06a4d8155238},
        {1, 0, 0.1f, 0},
        {2, 1, 1.0f, 0x79c13f0223464133},
        {2, 2, -1.0f, 0x7a6fa0863eef7d6},
        {2, 1, 3.0f, 0x88855bcdbe44a885},
        {2, 3, 0.1f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OccupantComponent::SectorReaction(c.table, c.mode, c.angle), c.name)
            << c.table << " " << c.angle;
}

TEST_F(OccupantTest, ADirectionalReactionPlaysOncePerHoldTime) {
    // The hold of a directional reaction is measured on the global clock. Frame does not advance
    // that time, so the test sets and moves it by hand.
    GetEntityClock()->now = SecondsToWorldTime(500);  // the system clock
    Target(carrier_.get(), 1);
    component_->PlayDirectionalReaction(Vec4{});
    EXPECT_EQ(component_->reactionPending, 0) << "no position";
    // Seen from the owner at the origin, this position lies about 0.2 radians off straight ahead,
    // which gives the first sector's reaction. The later position (1, 0, 0.2) lies at about 1.37
    // and belongs to the next sector, but it is heard only after the 3 seconds have passed.
    component_->PlayDirectionalReaction({0.2f, 0, 1, 1});
    EXPECT_EQ(component_->reactionPending, 1);
    EXPECT_EQ(policy_.state.reactionName, 0x4cf04414d2f9d513u);
    EXPECT_EQ(component_->reactionTime, GetEntityClock()->now);
    component_->PlayDirectionalReaction({1, 0, 0.2f, 1});
    EXPECT_EQ(policy_.state.reactionName, 0x4cf04414d2f9d513u) << "within the hold time";
    GetEntityClock()->now += SecondsToWorldTime(3);
    component_->PlayDirectionalReaction({1, 0, 0.2f, 1});
    EXPECT_EQ(policy_.state.reactionName, 0xa659c8be44c8b759u);
}

}  // namespace

namespace {

TEST_F(OccupantTest, MountAccentAndForcedPoses) {
    Target(carrier_.get(), 1);
    AnimParameter* lean = AnimationComponent::AddParameter(&animation_, 0xe1e12a8e8409c0ba);
    ASSERT_NE(lean, nullptr);
    // The lean parameter starts at 1 so that the fade can be seen. A parameter that was already 0
    // would pass the check below without the accent doing anything.
    AnimParameter::SetFloat(lean, 1.0f, 0.0f, 0);
    component_->PlayMountAccent();
    EXPECT_EQ(component_->animSlotA.active, 0x612891b832b594c9u);
    EXPECT_EQ(lean->value, 0.0f) << "the lean fades";
    component_->aligned = 1;
    component_->PlaySeatPose(true);
    EXPECT_EQ(component_->animSlotA.active, 0x3a7d1818c5a5c421u) << "forced even while aligned";
    // The aligned flag left over from before would keep the new entry from aligning, so BeginEntry
    // has to clear it.
    component_->BeginEntry(0);
    EXPECT_EQ(component_->aligned, 0) << "a new entry aligns afresh";
    Target(carrier_.get(), 2);
    component_->PlayMountAccent();
    EXPECT_EQ(component_->animSlotA.active, 0u) << "only the primary occupant";
}

}  // namespace

namespace {

TEST_F(OccupantTest, UpdateCountsDownTheHoldAndSkipsAStoppedClock) {
    Target(carrier_.get(), 1);
    component_->holdCountdown = 2;
    Frame();
    EXPECT_EQ(component_->holdCountdown, 1);
    Frame();
    Frame();
    EXPECT_EQ(component_->holdCountdown, 0) << "never below 0";
    // With no elapsed time there is no rate to compute from a change in velocity. The update
    // answers a load of 0 for such a frame, and the smoothed value stays finite.
    clock_.elapsed = 0;
    Frame();
    ExpectVector(component_->GetSeatLoad(), 0, 0, 0);
    EXPECT_TRUE(std::isfinite(component_->smoothValue[0]));
}

TEST_F(OccupantTest, TheCarriersLoadSmoothsBothLeanComponents) {
    Target(carrier_.get(), 1);
    // This is the spring rate of the carrier's smoothing. The load's x is positive and its z
    // negative, so the signs of the two results show which component feeds which.
    carrier_->parameters[4] = 5.0f;
    component_->seatLoad = {0.4f, 1.0f, -0.6f, 0.0f};
    float lean[2];
    component_->UpdateLean2D(lean);
    EXPECT_GT(lean[0], 0.0f);
    EXPECT_LT(lean[1], 0.0f) << "the second component follows the load's z";
    EXPECT_EQ(lean[1], component_->smoothValue[1]);
}

TEST_F(OccupantTest, ANewSeatLabelTellsThePolicyAndABlockedGraphRefusesReactions) {
    struct Recording : TestPolicy {
        void ChangeAnimSet(WorldEntity*, uint64_t from, uint64_t to) override {
            changes.push_back({from, to});
        }
        std::vector<std::pair<uint64_t, uint64_t>> changes;
    } recording;
    component_->Init(&owner_, &recording);
    Target(carrier_.get(), 2);
    carrier_->motionValue = 1.0f;
    // The first call sets the animation set without telling the policy, because there is no
    // earlier set to change from. The second has the same label. Stopping the carrier changes the
    // label to the default, and that is the single change reported, with the new label's hash as
    // second value.
    component_->UpdateAnimSet();
    EXPECT_TRUE(recording.changes.empty()) << "the first set is no change";
    component_->UpdateAnimSet();
    EXPECT_TRUE(recording.changes.empty()) << "the same label";
    carrier_->motionValue = 0.0f;
    component_->UpdateAnimSet();
    ASSERT_EQ(recording.changes.size(), 1u);
    EXPECT_EQ(recording.changes[0].second, HashName64(std::string_view(OccupantComponent::kDefaultLabel)));

    // A reaction is refused for two separate reasons, a blocked graph and a name of 0. The last
    // call has neither and plays.
    animation_.graph.blocked = 1;
    EXPECT_FALSE(component_->PlayReaction(0x5));
    animation_.graph.blocked = 0;
    EXPECT_FALSE(component_->PlayReaction(0));
    EXPECT_TRUE(component_->PlayReaction(0x5));
}

}  // namespace

namespace {

TEST_F(OccupantTest, PoseRecordAndEntryHandleSubCommands) {
    Target(carrier_.get(), 1);
    Query(0xdd40269c8a2f28b7);
    EXPECT_EQ(component_->poseOverride.firstName, 0u) << "no record, nothing";
    OccupantPoseRecord pose{0x31, 0, {}, {}, 0, 1};
    Query(0xdd40269c8a2f28b7, TypedValue::MakePointer(&pose));
    EXPECT_EQ(component_->animParameters.firstName, 0x31u);
    EXPECT_EQ(animation_.graph.requestedState, 0x83a55d5eb7f55794u) << "the choice byte's state";
    // The requested state is cleared by hand so that a new request would show. The record has the
    // first name that is already in use, so nothing is asked for; another first name with a choice
    // byte of 0 asks for the other state.
    animation_.graph.requestedState = 0;
    Query(0xdd40269c8a2f28b7, TypedValue::MakePointer(&pose));
    EXPECT_EQ(animation_.graph.requestedState, 0u) << "the same first name asks for nothing";
    OccupantPoseRecord other{0x32, 0, {}, {}, 0, 0};
    Query(0xdd40269c8a2f28b7, TypedValue::MakePointer(&other));
    EXPECT_EQ(animation_.graph.requestedState, 0xc471e78bcdd8a734u);

    const TypedValue carrier = TypedValue::MakeHandle(carrier_->GetHandle());
    EXPECT_FALSE(Query(0xeddcfafd89198696, carrier).GetBool()) << "no entry running";
    AnimRequestSlot::Bind(&component_->entrySlot, &animation_);
    AnimRequestSlot::Play(&component_->entrySlot, 0x9, 0, 0.0f);
    EXPECT_TRUE(Query(0xeddcfafd89198696, carrier).GetBool());
    EXPECT_FALSE(Query(0xeddcfafd89198696, TypedValue::MakeHandle(anchor_->GetHandle())).GetBool());
    // The handle is copied before the carrier is destroyed, because the query afterwards has to
    // name an entity that no longer exists.
    const EntityHandle previous = carrier_->GetHandle();
    carrier_.reset();
    EXPECT_TRUE(Query(0xeddcfafd89198696, TypedValue::MakeHandle(previous)).GetBool())
        << "a stale target compares with the previous one";
}

}  // namespace

namespace {

TEST_F(OccupantTest, APendingSeatPoseIsRetriedByTheUpdate) {
    Target(carrier_.get(), 1);
    Frame();
    EXPECT_EQ(component_->animSlotA.active, 0u) << "nothing pending, nothing played";
    // The flag marks a seat pose that still has to be played. The next update plays the pose for
    // mode 1 and lowers the flag, so the pose is not started again on later frames.
    component_->requestActive = 1;
    Frame();
    EXPECT_EQ(component_->animSlotA.active, 0x3a7d1818c5a5c421u);
    EXPECT_EQ(component_->requestActive, 0);
}

TEST_F(OccupantTest, TheAnchorsLeanWeightsTakeTheSmoothedXAndZ) {
    Target(anchor_.get(), 1);
    // With a negative rate the smoothed value equals its goal at once, so no frames are needed to
    // settle. The first frame samples a body at rest and the second sees z change by -0.1 within
    // 0.1 seconds, which gives a negative second component and a positive third weight.
    anchor_->parameters[4] = -1.0f;  // snap to the load
    PhysicsBody body{};
    anchor_->part.physics = &body;
    Frame();
    BodyPart::SetVelocities(&anchor_->part, {0.0f, 0, -0.1f, 0}, {});
    Frame();
    anchor_->part.physics = nullptr;
    EXPECT_EQ(component_->smoothValue[0], 0.0f);
    EXPECT_LT(component_->smoothValue[1], 0.0f);
    EXPECT_EQ(policy_.state.leanWeights[0], 0.0f) << "x is still";
    EXPECT_GT(policy_.state.leanWeights[2], 0.0f) << "z moved";
}

TEST_F(OccupantTest, AnEntryWithoutAClipProbesNothingAndASeatSetAsksForItsState) {
    Target(carrier_.get(), 1);
    AnimRequestSlot::Bind(&component_->entrySlot, &animation_);
    AnimRequestSlot::Play(&component_->entrySlot, 0xb55a32bf7dc8b0b, 0, 0.0f);
    // The entry slot has a request but no clip, so there is no alignment window to compare the
    // phase with, and the probe stays in state 0.
    component_->UpdateEntryAlignment();
    EXPECT_EQ(component_->probe.state, 0);

    component_->UpdateAnimSet();
    EXPECT_EQ(animation_.graph.requestedState, 0u) << "the graph has no seat-set state";
    AnimGraph::AddKnownState(&animation_.graph, 0x69ed6598f0d4b59d);
    component_->UpdateAnimSet();
    EXPECT_EQ(animation_.graph.requestedState, 0x69ed6598f0d4b59du);
    EXPECT_NE(animation_.preparedSet, 0u) << "the resources lack the seat's clip set: it is asked for";

    // A clip set the resources hold is asked for no more, nor is its state.
    const auto asked = animation_.prepareCount;
    // Filing a clip under the key that was asked for makes the resources hold the set. The update
    // then neither prepares it again nor asks for its state, which the cleared requested state and
    // the unchanged count confirm.
    AnimClip set{};
    set.key = animation_.preparedSet;
    AnimClips::File(&set);
    animation_.graph.requestedState = 0;
    component_->UpdateAnimSet();
    EXPECT_EQ(animation_.prepareCount, asked);
    EXPECT_EQ(animation_.graph.requestedState, 0u);
    AnimClips::Reset();
}

}  // namespace

namespace {

// A carrier whose entry parameter stands at 0 is open even while blocked; one whose parameter
// is set (or that has none) is closed by its block, except in a networked game.
TEST_F(OccupantTest, TheEntryParameterAndANetworkedGameOpenABlockedCarrier) {
    // The carrier gets a local animation component of its own, which has to be taken off again
    // before this function returns.
    AnimationComponent carrierAnimation{};
    Entity::SetAnimationComponent(carrier_.get(), &carrierAnimation);
    Target(carrier_.get(), 1);
    carrier_->blocked = 1;
    EXPECT_FALSE(component_->IsCarrierEnterable()) << "no entry parameter";
    AnimParameter* entry =
        AnimationComponent::AddParameter(&carrierAnimation, OccupantComponent::kEntryParameter);
    ASSERT_NE(entry, nullptr);
    AnimParameter::SetFloat(entry, 0.0f, 0.0f, 0);
    EXPECT_TRUE(component_->IsCarrierEnterable()) << "the parameter at 0";
    AnimParameter::SetFloat(entry, 1.0f, 0.0f, 0);
    EXPECT_FALSE(component_->IsCarrierEnterable());
    // The parameter still stands at 1 and the carrier is still blocked, so only the flag can
    // explain the change. The flag is global and goes back to 0 right after the check.
    NetworkSessionFlag = 1;
    EXPECT_TRUE(component_->IsCarrierEnterable()) << "a networked game ignores the block";
    NetworkSessionFlag = 0;
    carrier_->blocked = 0;
    EXPECT_TRUE(component_->IsCarrierEnterable());
    Entity::SetAnimationComponent(carrier_.get(), nullptr);
}

// In a networked game of kind 3 the seat takes label A whatever the mode or an override, and
// a directional reaction's hold ends with its follow-up from the second sector table; in any
// other kind the hold ends with nothing played.
TEST_F(OccupantTest, ANetworkedGameOfKind3TakesLabelAAndPlaysTheReactionsFollowUp) {
    // The session mode is shared by the whole process. It is switched to 3 only around the call
    // under test and restored before the expectations, so a failing check cannot leave it behind.
    const int32_t savedMode = GetSessionMode();
    Target(carrier_.get(), 2);
    SetSessionMode(3);
    EXPECT_STREQ(component_->GetSeatLabel(), OccupantComponent::kLabelA);
    SetSessionMode(savedMode);
    EXPECT_STREQ(component_->GetSeatLabel(), OccupantComponent::kDefaultLabel);

    Target(carrier_.get(), 1);
    GetEntityClock()->now = SecondsToWorldTime(500);
    component_->reactionPending = 1;
    // The reaction began 100 seconds before the current time, so its hold is long over and the
    // next frame ends it. The time stamp is not changed again, and setting the pending flag is
    // enough to repeat the ending below.
    component_->reactionTime = SecondsToWorldTime(400);
    component_->reactionDirection = {0, 0, -1, 0};  // from behind: the table's last column
    policy_.state.reactionName = 0;
    Frame();
    EXPECT_EQ(component_->reactionPending, 0);
    EXPECT_EQ(policy_.state.reactionName, 0u) << "not a networked game of kind 3";
    component_->reactionPending = 1;
    SetSessionMode(3);
    Frame();
    SetSessionMode(savedMode);
    EXPECT_EQ(component_->reactionPending, 0);
    EXPECT_EQ(policy_.state.reactionName, 0x88855bcdbe44a885u);
    // The two directions lie about 0.2 radians to either side of straight ahead and must give
    // different reactions. The first is the same one that table 2 gives for an angle of 1.0.
    const struct {
        Vec4 direction;
        uint64_t reaction;
    } sectors[] = {{{0.2f, 0, 1, 0}, 0x79c13f0223464133u}, {{-0.2f, 0, 1, 0}, 0x507b08c541cca7bcu}};
    for (const auto& sector : sectors) {
        component_->reactionPending = 1;
        component_->reactionDirection = sector.direction;
        SetSessionMode(3);
        Frame();
        SetSessionMode(savedMode);
        EXPECT_EQ(policy_.state.reactionName, sector.reaction);
    }
}

// An interaction that holds either of the two keys takes the 2D lean back to rest, whatever
// the carrier's load; one holding neither leaves the load to drive it.
TEST_F(OccupantTest, AnInteractionHoldingItsKeysTakesTheLeanToRest) {
    Target(carrier_.get(), 1);
    carrier_->parameters[4] = 5.0f;
    component_->seatLoad = {0.4f, 1.0f, -0.6f, 0.0f};
    ActiveInteraction interaction;
    interaction.keys[0] = 0x1234;
    interaction.keyCount = 1;
    Entity::SetActiveInteraction(&owner_, &interaction);
    float lean[2];
    component_->UpdateLean2D(lean);
    EXPECT_GT(lean[0], 0.0f) << "keys of no interest";
    for (const uint64_t key : {0xa16033777c7f574fu, 0x2738401fe1ed1213u}) {
        // The smoothing starts at 0.5 and -0.5 with no velocity. One step toward rest must
        // therefore leave the first value between 0 and 0.5 and raise the second above -0.5.
        component_->smoothValue[0] = 0.5f;
        component_->smoothValue[1] = -0.5f;
        component_->smoothVelocity[0] = component_->smoothVelocity[1] = 0.0f;
        interaction.keys[0] = key;
        component_->UpdateLean2D(lean);
        EXPECT_GT(lean[0], 0.0f);
        EXPECT_LT(lean[0], 0.5f) << "toward rest, not toward the load";
        EXPECT_GT(lean[1], -0.5f);
        EXPECT_EQ(lean[0], component_->smoothValue[0]);
        EXPECT_EQ(lean[1], component_->smoothValue[1]);
    }
    // The interaction is a local object, so the owner has to drop it before the test ends.
    Entity::SetActiveInteraction(&owner_, nullptr);
}

// The owner's engine record says it rides a live target once its update found one.
TEST_F(OccupantTest, TheOwnersRecordIsMarkedWhileItsTargetLives) {
    EngineStateRecord* record = Entity::CreateEngineStateRecord(&owner_);
    ASSERT_NE(record, nullptr);
    Frame();
    EXPECT_EQ(record->occupantActive, 0) << "no target";
    // An anchor is used here, so the mark does not depend on the target being a carrier.
    Target(anchor_.get(), 1);
    Frame();
    EXPECT_EQ(record->occupantActive, 1);
}

}  // namespace

namespace {

// What a filed definition was given, and what it answers.
struct RecordingDefinition : NamedDefinition {
    // The callback has no captures and receives only the base pointer, so it casts back to this
    // type to reach the recorder. The cast away from const is valid because the tests create these
    // objects as non-const. An answer of 0 makes the callback return false, which stands for no
    // result.
    RecordingDefinition(uint64_t answer) : answer(answer) {
        evaluate = [](const NamedDefinition* d, const TypedValue* values, int32_t count, uint64_t* out) {
            auto* self = const_cast<RecordingDefinition*>(static_cast<const RecordingDefinition*>(d));
            self->calls.push_back(std::vector<TypedValue>(values, values + count));
            *out = self->answer;
            return self->answer != 0;
        };
    }
    uint64_t answer;
    std::vector<std::vector<TypedValue>> calls;
};

// The availability names the definitions the transition comes from: the first is given the
// horizontal load, the mode and whether the target is an anchor, the second the load; the
// first's answer starts the transition with the second's, and without a first nothing starts.
TEST_F(OccupantTest, TheAvailabilitysDefinitionsNameTheTransition) {
    RecordingDefinition firstOne(0x43b66b1ff38472);
    RecordingDefinition secondOne(0x5b);
    RecordingDefinition firstTwo(0);
    // Definitions come in pairs, two for each availability: these first two are asked for
    // availability 1 and the third for availability 2. The fourth is filed later, when the anchor
    // is fast enough to reach availability 2.
    NamedDefinition::File(0xcd06d453555945bf, &firstOne);
    NamedDefinition::File(0xfce8fd5b81964d4e, &secondOne);
    NamedDefinition::File(0x1ecff8ab8ae2a3d8, &firstTwo);
    Target(anchor_.get(), 3);
    anchor_->parameters[0] = 2.0f;  // speed limit
    anchor_->parameters[1] = 0.5f;  // first load limit
    anchor_->parameters[2] = 0.9f;  // second load limit
    component_->seatLoad = {0.3f, 1.0f, -0.2f, 0.0f};
    component_->UpdateAlignment();
    ASSERT_EQ(firstOne.calls.size(), 1u) << "availability 1";
    const std::vector<TypedValue>& given = firstOne.calls[0];
    ASSERT_EQ(given.size(), 3u);
    float load[3];
    // The arguments are stored as raw payload bytes, so they are copied out as three floats and,
    // for the mode, as a 4-byte integer. The vertical load of 1 must not appear: the definition is
    // given 0 in its place.
    std::memcpy(load, given[0].payload, sizeof load);
    EXPECT_NEAR(load[0], 0.3f, 1e-4f);
    EXPECT_EQ(load[1], 0.0f) << "the horizontal load only";
    EXPECT_NEAR(load[2], -0.2f, 1e-4f);
    int32_t mode = 0;
    std::memcpy(&mode, given[1].payload, 4);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(given[2].payload[0], 1) << "an anchor";
    ASSERT_EQ(secondOne.calls.size(), 1u);
    EXPECT_EQ(secondOne.calls[0].size(), 1u);
    EXPECT_EQ(policy_.state.reactionName, 0x43b66b1ff38472u);
    EXPECT_EQ(component_->animSlotB.active, OccupantComponent::kTransitionRequest);
    EXPECT_EQ(component_->pendingNotify.a, 0x43b66b1ff38472u);
    EXPECT_EQ(component_->pendingNotify.b, 0x5bu);
    EXPECT_EQ(component_->pendingNotify.kind, 1);

    // Slot B, the pending notice and the reaction name are cleared so that the next update starts
    // with no transition running and any new one would be visible.
    AnimRequestSlot::Clear(&component_->animSlotB);
    component_->pendingNotify = {};
    policy_.state.reactionName = 0;
    RecordingDefinition secondTwo(0x77);
    NamedDefinition::File(0x679b571df971cee3, &secondTwo);
    anchor_->motionValue = 3.0f;  // availability 2: its first definition answers nothing
    component_->UpdateAlignment();
    // The second definition is evaluated even though the first answered nothing. It is the first
    // answer alone that decides whether a transition starts.
    EXPECT_EQ(firstTwo.calls.size(), 1u);
    EXPECT_EQ(secondTwo.calls.size(), 1u) << "availability 2 asks its own second definition";
    EXPECT_EQ(secondOne.calls.size(), 1u);
    EXPECT_EQ(policy_.state.reactionName, 0u) << "no transition";
    EXPECT_EQ(component_->pendingNotify.set, 0);
    NamedDefinition::File(0x679b571df971cee3, nullptr);
    NamedDefinition::File(0x1ecff8ab8ae2a3d8, nullptr);
    component_->UpdateAlignment();
    EXPECT_EQ(firstTwo.calls.size(), 1u) << "unfiled";

    // Without its second definition the transition names no second result.
    anchor_->motionValue = 0.0f;
    NamedDefinition::File(0xfce8fd5b81964d4e, nullptr);
    AnimRequestSlot::Clear(&component_->animSlotB);
    component_->UpdateAlignment();
    EXPECT_EQ(component_->pendingNotify.a, 0x43b66b1ff38472u);
    EXPECT_EQ(component_->pendingNotify.b, 0u);
    // The definitions are local objects filed in a shared table, so their entries are emptied
    // before the objects go out of scope.
    NamedDefinition::File(0xcd06d453555945bf, nullptr);
    NamedDefinition::File(0xfce8fd5b81964d4e, nullptr);
}

}  // namespace

namespace {

// The target's animation query is held by the owner's query object under one ticket, asked
// again with the twin's filter and, each update on a carrier, with the first filter the
// seat's capabilities choose; an owner without animation has no query.
TEST_F(OccupantTest, TheTargetsAnimationQueryIsHeldAndAskedAgainWithItsFilters) {
    Target(carrier_.get(), 1);
    const AnimQueryResult* query = component_->GetQueryResult();
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->words[0], 3u);
    EXPECT_EQ(query->words[2], 0x5ae9eac9344ce1f7u);
    EXPECT_EQ(query->words[5], OccupantComponent::kQueryFirstFilter);
    EXPECT_EQ(query->words[6], OccupantComponent::kQueryTwinFilter);
    // The ticket is kept to show that asking again releases the old query: it must give no result
    // afterwards, while the component's new ticket does.
    const AnimQueryTicket first = component_->animTicket;
    AnimQueryObject* object = Entity::GetAnimQueryObject(&owner_);
    component_->RequeryAnimation(0);
    EXPECT_EQ(AnimQueryObject::GetResult(object, first), nullptr) << "the old ticket is released";
    ASSERT_NE(component_->GetQueryResult(), nullptr);
    EXPECT_EQ(component_->GetQueryResult()->words[6], 0u);
    component_->capabilities.bytes[3] = 1;
    Frame();
    // The filter is chosen anew in each update from capability byte 3. Setting the byte turns the
    // filter word to 0, and clearing it brings the first filter back without a new target.
    EXPECT_EQ(component_->GetQueryResult()->words[5], 0u);
    component_->capabilities.bytes[3] = 0;
    Frame();
    EXPECT_EQ(component_->GetQueryResult()->words[5], OccupantComponent::kQueryFirstFilter);
    Target(carrier_.get(), 1);
    EXPECT_EQ(AnimQueryObject::Count(object), 1) << "one standing query however often it is asked";

    OccupantOwner plain;
    OccupantComponent* other = OccupantComponent::Create();
    ASSERT_NE(other, nullptr);
    other->Init(&plain, &policy_);
    OccupantTargetRequest request;
    request.handle = carrier_->GetHandle();
    request.seatIndex = 1;
    other->SetTarget(&request, 0, 0);
    EXPECT_EQ(other->GetQueryResult(), nullptr);
    OccupantComponent::Destroy(other);
    OccupantComponent::Destroy(component_);
    // Destroying the component early is the subject of the last check. The pointer is set to null
    // so that TearDown's Destroy has nothing to do.
    component_ = nullptr;
    EXPECT_EQ(AnimQueryObject::Count(object), 0) << "the component's query goes with it";
}

// On a carrier the owner is held at the transform of the seat's body part each update; a
// detach lets it go at the identity.
TEST_F(OccupantTest, TheOwnerIsHeldAtTheSeatsPartWhileOnItAndLetGoAtTheIdentity) {
    Transform local;
    Transform::InitIdentity(&local);
    // The point is moved away from the identity so that being held at the seat can be told from
    // being let go. With the identity both checks would give the same position.
    local.position = Vec4{0.0f, 1.2f, 0.5f, 1.0f};
    SeatedEntity::SetNamedPoint(carrier_.get(), SeatCarrierEntity::kNamedPoint, local);
    Target(carrier_.get(), 1);
    Frame();
    Transform held;
    ASSERT_TRUE(Entity::GetAttachmentTransform(&owner_, &held));
    const BodyPart* part = OccupantComponent::GetNamedPointRecord(carrier_.get());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(held.position.y, BodyPart::GetPose(part)->position.y);
    EXPECT_NE(held.position.y, 0.0f);
    EXPECT_TRUE(component_->Detach(false));
    ASSERT_TRUE(Entity::GetAttachmentTransform(&owner_, &held));
    ExpectVector(held.position, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(held.rotation.w, 1.0f);
}

// While the lean is active, a side source that plays nothing starts the lean's node for the
// mode; a source that plays keeps what it plays.
TEST_F(OccupantTest, TheLeanStartsItsNodeOnAnEmptySideSourceByMode) {
    AnimSideSource& side = animation_.graph.sideSource;
    Target(carrier_.get(), 1);
    Frame();
    EXPECT_EQ(side.stateName, 0x71382eaad1bef4b8u);
    EXPECT_GT(side.nodeBlendIn, 0.0f);
    Frame();
    // Two frames ran and the count of starts is 1, so the second frame found the source playing
    // and left it alone.
    EXPECT_EQ(side.nodeStarts, 1u) << "a playing source keeps its node";
    // Clearing the state name makes the source count as empty again, which is what allows a node
    // for the new mode to start.
    side.stateName = 0;
    component_->capabilities.bytes[5] = 1;
    Target(carrier_.get(), 2);
    Frame();
    EXPECT_EQ(side.stateName, 0xee165f2ecef4b095u);
    policy_.occupying = false;
    side.stateName = 0;
    Frame();
    EXPECT_EQ(side.stateName, 0u) << "an inactive lean starts nothing";
}

// What reaches the receiver of a keyed event: the record the message carries.
class KeyedEventSink : public WorldEntity {
public:
    // Copies the event's name and pairs into a record of the sink's own, because the incoming
    // record belongs to the message. The counter rises for a keyed event message even if it
    // carries no record; messages with other ids are ignored.
    void HandleMessage(NamedMessage* message) override {
        if (message->id != OccupantComponent::kKeyedEventMessage) return;
        if (const auto* record = static_cast<const KeyedEventRecord*>(message->Arg(0).GetRecord())) {
            seen.eventName = record->eventName;
            seen.count = 0;
            for (int32_t i = 0; i < record->count; ++i)
                KeyedEventRecord::Insert(&seen, record->pairs[i].key, record->pairs[i].value);
        }
        ++received;
    }
    KeyedEventRecord seen;
    int32_t received = 0;
};

// The keyed event reaches its receiver as a record the message owns: the event's name and
// the pairs that have a key; a stale handle posts nothing.
TEST_F(OccupantTest, TheKeyedEventCarriesItsPairsInARecordOfItsOwn) {
    KeyedEventSink sink;
    const KeyedEventRecord::Pair pairs[3] = {
        {0x11, TypedValue::MakeFloat(0.5f)}, {0, TypedValue::MakeInt(9)}, {0x12, TypedValue::MakeBool(true)}};
    component_->PostKeyedEvent(sink.GetHandle(), 0x32b40d6718b798da, pairs, 3);
    // The event is queued and not delivered directly, so the queue has to be pumped before the
    // receiver can have seen anything.
    GetGlobalMessageQueue()->Pump();
    ASSERT_EQ(sink.received, 1);
    EXPECT_EQ(sink.seen.eventName, 0x32b40d6718b798dau);
    EXPECT_EQ(sink.seen.count, 2) << "a pair without a key is left out";
    ASSERT_NE(KeyedEventRecord::Find(&sink.seen, 0x11), nullptr);
    EXPECT_EQ(KeyedEventRecord::Find(&sink.seen, 0x11)->GetFloat(), 0.5f);
    EXPECT_TRUE(KeyedEventRecord::Find(&sink.seen, 0x12)->GetBool());
    EXPECT_EQ(KeyedEventRecord::Find(&sink.seen, 0x13), nullptr);
    // An empty handle names no receiver, and the queue stays empty, so the event is dropped when
    // it is posted and not later at delivery.
    component_->PostKeyedEvent(EntityHandle{}, 0x32b40d6718b798da, pairs, 1);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u);
}

// The class of a linked-use target, filed once.
const TypeRecord* LinkedUseRecord() {
    static ClassDescriptor linkedClass{};
    static const bool filed = [] {
        TypeRegistry::Register(&linkedClass, nullptr, 0xb7f3c49575b3d23b, nullptr, 0, kWorldEntityTypeHash);
        return true;
    }();
    return filed ? TypeRegistry::RecordOf(&linkedClass) : nullptr;
}

// The seated primary occupant of a linked-use target hands its side source's play position
// to the entity the target links, while the source plays one of the two seat states.
TEST_F(OccupantTest, ASeatedPrimaryOccupantForwardsItsPhaseToTheLinkedEntity) {
    // Counts the forwarded queries and keeps the last sub-command and phase. Other messages are
    // filtered out by id, so the count reflects the forwarding alone.
    struct Receiver : WorldEntity {
        void HandleMessage(NamedMessage* m) override {
            if (m->id != OccupantComponent::kQueryMessage) return;
            ++count;
            sub = m->Arg(0).GetKey();
            phase = m->Arg(1).GetFloat();
        }
        int32_t count = 0;
        uint64_t sub = 0;
        float phase = 0.0f;
    } receiver;
    WorldEntity target;
    target.typeRecord = LinkedUseRecord();
    LinkComponent link;
    link.entity = receiver.GetHandle();
    Entity::SetLinkComponent(&target, &link);
    animation_.graph.sideSource.playPosition = 0.4f;
    struct Case {
        int32_t mode;
        uint64_t state;
        bool entering;
        bool forwards;
    };
    // Each row changes one condition against the forwarding ones: the state, the mode, or an entry
    // still running. The entering row comes last, so the slot it fills cannot influence another
    // row.
    const Case cases[] = {
        {1, 0xd293294766425a18, false, true},
        {1, 0xd7a3edaf36614e3c, false, true},
        {1, 0x42, false, false},                // another state
        {2, 0xd293294766425a18, false, false},  // a secondary occupant
        {1, 0xd293294766425a18, true, false},   // still entering: not seated
    };
    for (const Case& c : cases) {
        Target(&target, c.mode);
        animation_.graph.sideSource.stateName = c.state;
        if (c.entering) component_->entrySlot.active = 0x1;
        // The count is cleared after the target is set and before the frame, so it covers exactly
        // one update. The message is queued, which is why the pump follows the frame.
        receiver.count = 0;
        Frame();
        GetGlobalMessageQueue()->Pump();
        EXPECT_EQ(receiver.count, c.forwards ? 1 : 0) << c.mode << " " << c.state;
        if (c.forwards) {
            EXPECT_EQ(receiver.sub, 0x83b0a244831e996u);
            EXPECT_EQ(receiver.phase, 0.4f);
        }
    }
    Entity::SetLinkComponent(&target, nullptr);
    animation_.graph.sideSource.stateName = 0;
}

// A linked-use target's seat pose is not played again while the owner's seat state already
// holds the override's names; a played pose hands the seat's part to the owner.
TEST_F(OccupantTest, ASeatPoseAlreadyHeldIsNotPlayedAgainAndAPlayedOneHandsOverThePart) {
    constexpr uint64_t kSeatState = 0xd7a3edaf36614e3c;
    Target(carrier_.get(), 1);
    component_->PlaySeatPose(true);
    EXPECT_EQ(component_->animSlotA.active, 0x3a7d1818c5a5c421u);
    PartRef part;
    // The owner receives a reference and not a pointer. Resolving it must give the very part the
    // carrier's named point belongs to.
    part.value = Entity::GetPartReference(&owner_);
    EXPECT_EQ(PartRef::Get(&part), OccupantComponent::GetNamedPointRecord(carrier_.get()));

    WorldEntity linked;
    linked.typeRecord = LinkedUseRecord();
    Target(&linked, 1);
    AnimState seatState{};
    seatState.nameHash = kSeatState;
    // The graph is placed in the seat state, the condition under which the names are compared at
    // all.
    animation_.graph.activeState = &seatState;
    const struct {
        uint64_t heldFirst, heldSecond, first, second;
        bool plays;
    } cases[] = {
        {0x1, 0x2, 0x1, 0x2, false},  // the same names: held already
        {0x1, 0x2, 0x1, 0x3, false},  // a second name that differs, the first set
        {0x1, 0x0, 0x1, 0x0, true},   // equal second names of 0 do not hold it
        {0x5, 0x2, 0x1, 0x2, true},   // another first name
    };
    for (const auto& c : cases) {
        // The slot is emptied before each case, because a pose played by the previous row would
        // otherwise look like this row's result.
        AnimRequestSlot::Clear(&component_->animSlotA);
        component_->animParameters.firstName = c.heldFirst;
        component_->animParameters.secondName = c.heldSecond;
        component_->poseOverride.firstName = c.first;
        component_->poseOverride.secondName = c.second;
        component_->PlaySeatPose(true);
        EXPECT_EQ(component_->animSlotA.active == kSeatState, c.plays) << c.heldFirst << " " << c.second;
    }
    // The override still holds the names 0x1 and 0x2 from the last row, and the parameters are set
    // to match them. This is the combination that played nothing in the first row, so leaving the
    // seat state is what makes it play.
    animation_.graph.activeState = nullptr;
    component_->animParameters.firstName = 0x1;
    component_->animParameters.secondName = 0x2;
    AnimRequestSlot::Clear(&component_->animSlotA);
    component_->PlaySeatPose(true);
    EXPECT_EQ(component_->animSlotA.active, kSeatState) << "outside the seat state it plays";
}

}  // namespace

namespace {

// The walk is installed as a plain function and cannot carry data of its own, so the entities it
// visits are passed through this global. Empty entries are skipped.
const WorldEntity* g_lenders[2] = {};

// The world walk over two entities, as the world walks its pool.
const WorldEntity* WalkLenders(bool (*match)(const WorldEntity*, uint64_t), uint64_t key) {
    for (const WorldEntity* entity : g_lenders)
        if (entity != nullptr && match(entity, key)) return entity;
    return nullptr;
}

// A straight line at the given x, on the ground, from z = 0 to z = 10. With a step length of 1,
// the number of steps in a search equals its reach.
AnimSurface SurfaceLine(float x) {
    AnimSurface line;
    line.key = 0x77;
    line.stepLength = 1.0f;
    line.pointCount = 2;
    line.points[0] = Vec4{x, 0.0f, 0.0f, 1.0f};
    line.points[1] = Vec4{x, 0.0f, 10.0f, 1.0f};
    return line;
}

// The surface comes from the given component, else (searching) the areas, else the first
// flagged entity that lends one; its nearest point lies within the steps, and flattening
// keeps the origin's height. Nothing found answers the origin.
TEST_F(OccupantTest, TheNearestSurfacePointComesFromTheOwnerTheAreasOrALendingEntity) {
    Transform origin;
    Transform::InitIdentity(&origin);
    origin.position = Vec4{0.0f, 1.0f, 4.0f, 1.0f};
    const OccupantComponent::SurfaceOwnerWalk saved = OccupantComponent::SetSurfaceOwnerWalk(&WalkLenders);
    // The value 9 is neither of the two answers, so reading 0 after the first call proves that the
    // flag was written.
    uint8_t found = 9;
    Transform out;
    OccupantComponent::FindNearestSurfacePoint(&out, nullptr, 0x77, origin, 3, false, true, &found);
    EXPECT_EQ(found, 0);
    ExpectVector(out.position, 0.0f, 1.0f, 4.0f);

    AnimSurfaces::Add(&animation_, SurfaceLine(2.0f));
    // The origin is 2 to the side of the line and 1 above it, a distance of about 2.24. Three
    // steps of length 1 reach it and two do not.
    OccupantComponent::FindNearestSurfacePoint(&out, &animation_, 0x77, origin, 3, false, false, &found);
    EXPECT_EQ(found, 1);
    ExpectVector(out.position, 2.0f, 0.0f, 4.0f);
    OccupantComponent::FindNearestSurfacePoint(&out, &animation_, 0x77, origin, 3, true, false, &found);
    ExpectVector(out.position, 2.0f, 1.0f, 4.0f);
    // Flattening works along the origin's own up axis. Here that axis points to +z, so the nearest
    // point (2, 0, 0) keeps its height of 0 and takes the origin's z of -1.
    Transform tilted = origin;  // its up axis turned onto +z
    tilted.position = Vec4{0.0f, 1.0f, -1.0f, 1.0f};
    tilted.rotation = Quat{0.70710678f, 0.0f, 0.0f, 0.70710678f};
    OccupantComponent::FindNearestSurfacePoint(&out, &animation_, 0x77, tilted, 3, true, false, &found);
    ExpectVector(out.position, 2.0f, 0.0f, -1.0f);
    OccupantComponent::FindNearestSurfacePoint(&out, &animation_, 0x77, origin, 2, false, false, &found);
    EXPECT_EQ(found, 0) << "two steps fall short of the line";
    OccupantComponent::FindNearestSurfacePoint(&out, &animation_, 0x77, origin, 0, false, false, &found);
    EXPECT_EQ(found, 0);
    component_->FindOwnerSurfacePoint(&out, 0x77, origin, 3);
    ExpectVector(out.position, 2.0f, 0.0f, 4.0f);

    AnimSurfaces::AddArea(SurfaceLine(-1.5f));
    OccupantComponent::FindNearestSurfacePoint(&out, nullptr, 0x77, origin, 3, false, true, &found);
    EXPECT_EQ(found, 1);
    ExpectVector(out.position, -1.5f, 0.0f, 4.0f);

    // Search off: the world walk's first flagged entity with the surface lends it.
    WorldEntity unflagged;
    WorldEntity lender;
    AnimationComponent lent{};
    AnimationComponent other{};
    Entity::SetAnimationComponent(&unflagged, &other);
    Entity::SetAnimationComponent(&lender, &lent);
    AnimSurfaces::Add(&other, SurfaceLine(1.0f));
    AnimSurfaces::Add(&lent, SurfaceLine(2.5f));
    lender.flags = OccupantComponent::kSurfaceOwnerFlag;
    // The unflagged entity comes first and its line at x = 1 is nearer, but it is passed over for
    // lack of the flag. The area line added above is nearer too and is not used, since the search
    // is off. The lender's line at 2.5 is about 2.69 away, within three steps.
    g_lenders[0] = &unflagged;
    g_lenders[1] = &lender;
    OccupantComponent::FindNearestSurfacePoint(&out, nullptr, 0x77, origin, 3, false, false, &found);
    EXPECT_EQ(found, 1);
    ExpectVector(out.position, 2.5f, 0.0f, 4.0f);
    // The entities and their animations are local, so the walk's list is emptied, the previous
    // walk is put back, and the animations are detached before the function ends.
    g_lenders[0] = g_lenders[1] = nullptr;
    OccupantComponent::SetSurfaceOwnerWalk(saved);
    Entity::SetAnimationComponent(&unflagged, nullptr);
    Entity::SetAnimationComponent(&lender, nullptr);
    AnimSurfaces::Reset();
}

// A seat object's name is formatted with the value and the owner's name; without one the
// answer is 0.
TEST_F(OccupantTest, ASeatNameNeedsANamedSeatObject) {
    {
        ScopedLogCapture capture;
        EXPECT_EQ(component_->MakeSeatName(carrier_->GetHandle(), 2), 0u);
        EXPECT_TRUE(capture.Contains("seat name: ")) << "the missing name is said";
    }
    // The expected text is the seat's name, the value and the owner's debug name joined by dots,
    // and the answer is its hash. A different value must therefore change the answer.
    carrier_->seatName = "bench";
    const std::string expected = std::string("bench.2.") + owner_.GetDebugName();
    EXPECT_EQ(component_->MakeSeatName(carrier_->GetHandle(), 2), HashName64(std::string_view(expected)));
    EXPECT_NE(component_->MakeSeatName(carrier_->GetHandle(), 3),
              component_->MakeSeatName(carrier_->GetHandle(), 2));
    EXPECT_EQ(component_->MakeSeatName(EntityHandle{}, 2), 0u);
}

}  // namespace

namespace {

// A player's entry kind counts only when the entry move reaches the seat and the way to it is
// walkable; otherwise the choice falls back as if the kind were not offered.
TEST_F(OccupantTest, APlayersEntryKindNeedsTheSeatInReachAndAWalkableWay) {
    static ClassDescriptor playerClass{};
    static const bool filed = [] {
        TypeRegistry::Register(&playerClass, nullptr, 0x7e57d7a3000000f2, nullptr, 0, kWorldEntityTypeHash);
        return true;
    }();
    ASSERT_TRUE(filed);
    const ClassDescriptor* saved = PlayerEntityClass;
    PlayerEntityClass = &playerClass;
    const TypeRecord* ownRecord = owner_.typeRecord;
    owner_.typeRecord = TypeRegistry::RecordOf(&playerClass);
    // The mesh area and the region cover the same square from 0 to 4 in x and z. The owner stands
    // inside it at (1, 0, 1) and is registered as a navigation agent, which is where the owner's
    // agent id comes into use.
    NavMesh::AddArea({0, -1, 0, 0}, {4, 1, 4, 0});
    NavRegions::Add({{0, -1, 0, 0}, {4, 1, 4, 0}, nullptr, NavRegions::kAllObjects});
    owner_.transform.position = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    owner_.agent = NavAgentRegistry::Register(1, owner_.GetHandle(), {}, 1, 0, 0);
    constexpr uint64_t kSide = 0x534a7a2784f0ca79, kPlain = 0xe84ffc513a095335;
    EntryPointTable::Add(&carrier_->entryPoints, kSide, true);
    carrier_->occupancy.openMask = 0x1f;
    const struct {
        Vec4 at;
        uint64_t kind;
        const char* why;
    } cases[] = {
        {{3, 0, 3, 1}, kSide, "in reach, on the walkable ground"},
        {{9, 0, 9, 1}, kPlain, "beyond the move's reach"},
        {{1, 0, 4.5f, 1}, kPlain, "in reach, but off the walkable ground"},
    };
    for (const auto& c : cases) {
        carrier_->transform.position = c.at;
        SeatedEntity::RefreshModel(carrier_.get());
        EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), 0), c.kind) << c.why;
    }
    // The navigation services are shared by the process, so the agent, region, area and path state
    // are all reset here, as the fixture's TearDown does not cover them.
    NavAgentRegistry::Reset();
    NavRegions::Reset();
    NavMesh::Reset();
    PathService::Reset(PathService::Get());
    owner_.typeRecord = ownRecord;
    PlayerEntityClass = saved;
}

}  // namespace

namespace {

// The alignment slot's query binds the slot to the owner's animation and answers its request;
// a target resource is asked for the owner's animation only when the resource operation names
// one; a detach forgets the request's words.
TEST_F(OccupantTest, TheSlotQueryTheTargetResourceAndTheDetachedWords) {
    // The slot is cleared first so that the binding seen afterwards is the work of the query
    // itself. An empty slot answers 0, and after a play the query returns the active request.
    AnimAlignSlot::Clear(&component_->alignSlot);
    EXPECT_EQ(component_->QueryAlignSlot(), 0u);
    EXPECT_EQ(component_->alignSlot.bound, &animation_);
    AnimRequestSlot::Play(&component_->alignSlot, 0x62f81c4baccf5f6f, 0, 0.0f);
    EXPECT_EQ(component_->QueryAlignSlot(), 0x62f81c4baccf5f6fu);

    EXPECT_TRUE(component_->RequestTargetResource(0x4242, 1));
    EXPECT_EQ(animation_.preparedSet, 0x4242u);
    EXPECT_EQ(animation_.preparedFlag, 1);
    // The count is kept so that the refused request can be shown to leave the animation alone,
    // beyond returning false.
    const auto asked = animation_.prepareCount;
    EXPECT_FALSE(component_->RequestTargetResource(0, 1)) << "no resource named";
    EXPECT_EQ(animation_.prepareCount, asked);

    OccupantTargetRequest request;
    request.handle = carrier_->GetHandle();
    request.seatIndex = 1;
    // Both words get non-zero values, so the zeros after the detach show that they were cleared
    // and not simply never set.
    request.requestWord = 7;
    request.requestWordB = 8;
    component_->SetTarget(&request, 0, 0);
    EXPECT_EQ(component_->requestWord, 7u);
    component_->Detach(false);
    EXPECT_EQ(component_->requestWord, 0u);
    EXPECT_EQ(component_->requestWordB, 0u);
    EXPECT_EQ(component_->seatIndex, 0);
    EXPECT_FALSE(component_->HasTarget());
}

}  // namespace
