#include "entities/types/occupant_component.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/segment_probe.h"
#include "engine/spatial/spatial.h"
#include "engine/world/carrier_seating.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

constexpr float kDt = 0.1f;

// An owner whose message dispatch hands every message to its occupant.
class OccupantOwner : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override {
        if (occupant != nullptr) occupant->HandleMessage(message);
    }
    OccupantComponent* occupant = nullptr;
};

class TestPolicy : public OccupantPolicy {
public:
    OccupantState* GetState(WorldEntity*) override { return &state; }
    uint64_t GetSeatName(WorldEntity*, uint64_t) override { return 0; }
    bool IsOccupying(WorldEntity*) override { return occupying; }
    void SetTargetNotify(WorldEntity*, uint64_t) override {}
    void CommitNotify(WorldEntity*, int32_t, uint64_t) override {}
    bool Accepts(WorldEntity*, WorldEntity*, int32_t) override { return true; }
    void ChangeAnimSet(WorldEntity*, uint64_t, uint64_t) override {}
    OccupantState state;
    bool occupying = true;
};

template <typename T>
struct EntityDeleter {
    void operator()(T* entity) const { delete entity; }
};

// An owner standing on a carrier and beside an anchor, both at rest, on a manual clock that
// steps kDt a frame.
class OccupantTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedClock_ = *GetEntityClock();
        clock_.now = SecondsToWorldTime(1000);
        clock_.elapsed = SecondsToTime(kDt);
        GetEntityClock()->frame = 10;
        owner_.clock = &clock_;
        Entity::SetAnimationComponent(&owner_, &animation_);
        Transform identity;
        Transform::InitIdentity(&identity);
        carrier_.reset(new SeatCarrierEntity());
        anchor_.reset(new SeatAnchorEntity());
        SeatedEntity::SetNamedPoint(carrier_.get(), SeatCarrierEntity::kNamedPoint, identity);
        SeatedEntity::SetNamedPoint(anchor_.get(), SeatAnchorEntity::kNamedPoint, identity);
        anchor_->parameters[3] = 1.0f;  // scale
        anchor_->parameters[4] = 5.0f;  // spring rate
        for (SeatedEntity* seated :
             {static_cast<SeatedEntity*>(carrier_.get()), static_cast<SeatedEntity*>(anchor_.get())}) {
            seated->parameters[0] = 100.0f;
            seated->parameters[1] = 100.0f;
            seated->parameters[2] = 100.0f;
        }
        component_ = OccupantComponent::Create();
        ASSERT_NE(component_, nullptr);
        component_->Init(&owner_, &policy_);
        owner_.occupant = component_;
    }
    void TearDown() override {
        OccupantComponent::Destroy(component_);
        Entity::SetAnimationComponent(&owner_, nullptr);
        SegmentProbe::DiscardPending();
        GetGlobalMessageQueue()->Clear();
        SpatialScene::Clear();
        *GetEntityClock() = savedClock_;
    }
    void Target(const WorldEntity* entity, int32_t mode) {
        OccupantTargetRequest request;
        request.handle = entity->GetHandle();
        request.seatIndex = mode;
        component_->SetTarget(&request, 0, 0);
    }
    // One frame: the clock steps, then the update runs.
    void Frame() {
        clock_.now += SecondsToTime(kDt);
        ++GetEntityClock()->frame;
        component_->Update();
    }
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
    OccupantComponent* component_ = nullptr;
};

void ExpectVector(const Vec4& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST_F(OccupantTest, SetTargetWithoutHandleIdAndSeatKeyChangesNothing) {
    Target(carrier_.get(), 1);
    const GameTime stamped = component_->targetTime;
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
    const int32_t expected[5] = {-1, -1, 0, 1, -1};
    for (int32_t mode = 0; mode < 5; ++mode)
        EXPECT_EQ(OccupantComponent::ModeToSide(mode), expected[mode]) << mode;
}

// The probe answers a frame later, under its mutex; a record that is no longer pending takes
// nothing, and the answer for an owner that is gone is dropped.
TEST_F(OccupantTest, GroundProbeCompletesOnlyWhilePendingAndForALiveOwner) {
    SpatialScene::AddBox({-1, -1, -1, 1}, {1, 0, 1, 1}, {nullptr, 0, 0x20});
    auto start = [&] {
        component_->probe.owner = owner_.GetHandle();
        component_->probe.state = 0;
        component_->probe.start = {0, 2, 0, 1};
        component_->probe.offset = {0, -4, 0, 0};
        component_->StartGroundProbe();
    };
    start();
    EXPECT_EQ(component_->probe.state, 1);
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
    GetEntityClock()->frame += 3;  // a gap
    Frame();
    ExpectVector(component_->GetSeatLoad(), 0, 0, 0);

    PhysicsBody body{};
    carrier_->part.physics = &body;
    Frame();
    BodyPart::SetVelocities(&carrier_->part, {1, 0, 0, 0}, {});
    Frame();
    const float u = kDt * OccupantComponent::kSeatLoadUnit;
    ExpectVector(component_->GetSeatLoad(), 1.0f / u, 1, 0);
    carrier_->part.physics = nullptr;
}

TEST_F(OccupantTest, FastFlagChangesAtMostOncePer300SecondsAndNotBeforeSuppressUntil) {
    Target(carrier_.get(), 1);
    carrier_->motionFlag = 1;
    carrier_->motionValue = 10.0f;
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
    Frame();
    EXPECT_EQ(component_->announced, 1);
    EXPECT_EQ(component_->announcedTarget, carrier_->GetHandle());
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "entered once";
    GetGlobalMessageQueue()->Clear();

    Target(carrier_.get(), 2);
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
    EXPECT_EQ(component_->GetAlignAvailability(), 0);
    AnimGraph::AddKnownState(&animation_.graph, OccupantComponent::kTransitionRequest);
    EXPECT_EQ(component_->GetAlignAvailability(), 1);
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
    constexpr uint64_t kPlain = 0xe84ffc513a095335, kSide = 0x534a7a2784f0ca79, kHigh = 0x9a46ff9baa276602;
    EntryPointTable& table = carrier_->entryPoints;
    OccupancyRecord& occupancy = carrier_->occupancy;
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), 0), kPlain) << "nothing offered";
    EntryPointTable::Add(&table, kSide, true);
    EntryPointTable::Add(&table, kHigh, true);
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), kHigh), kPlain) << "offered but not open";
    occupancy.openMask = 0xf;
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), kHigh), kHigh) << "the preferred kind first";
    occupancy.takenKind = kHigh;
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), kHigh), kSide) << "a free kind that is not taken";
    table.free[0] = table.free[1] = 0;
    EXPECT_EQ(component_->ChooseEntryKind(carrier_.get(), kHigh), kHigh) << "else the first accepted";
}

TEST_F(OccupantTest, TheWantedCandidateWinsOverANearerOne) {
    struct Candidates : OccupantComponent {
        int32_t CollectCandidates(const CandidateRequest*, const EntryCandidate** out) override {
            out[0] = &near;
            out[1] = &far;
            return 2;
        }
        EntryCandidate near{0x1, Transform{{0.5f, 0, 0, 1}, Quat{}}};
        EntryCandidate far{0x2, Transform{{3, 0, 0, 1}, Quat{}}};
    };
    void* block = MemAlloc(sizeof(Candidates));
    auto* candidates = new (block) Candidates();
    candidates->Init(&owner_, &policy_);
    OccupantTargetRequest request;
    request.handle = carrier_->GetHandle();
    request.seatIndex = 1;
    candidates->SetTarget(&request, 0, 0);
    CandidateRequest plain;
    EXPECT_EQ(candidates->ChooseNearestCandidate(&plain), &candidates->near);
    CandidateRequest wanting;
    wanting.preferred = &candidates->far;
    EXPECT_EQ(candidates->ChooseNearestCandidate(&wanting), &candidates->far);
    candidates->~Candidates();
    MemFree(block, sizeof(Candidates));
}

// A model without its named point is reported once; the seat falls back to the entity's own
// transform and there is no body to measure.
TEST_F(OccupantTest, AMissingNamedPointIsReportedAndFallsBack) {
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
    EXPECT_FALSE(Query(0x45861b3ed2efd82f).GetBool());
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
    const HeapTag tag = {18, 0};
    MemFreeTagged(load, sizeof(Vec4), &tag);
    const TypedValue mode = Query(0x6b3413a8f00076d6);
    auto* modeValue = static_cast<int32_t*>(mode.GetPointer());
    EXPECT_EQ(*modeValue, 2);
    MemFreeTagged(modeValue, sizeof(int32_t), &tag);

    component_->holdForced = 1;
    Query(0xc13dbc0d58b90642);
    EXPECT_EQ(component_->holdCountdown, 2);
    EXPECT_EQ(component_->holdForced, 0) << "the sub-command alone clears the forced hold";
    Query(0xc13dbc0d58b90642, TypedValue::MakeBool(true));
    EXPECT_EQ(component_->holdForced, 1);

    Query(0x93bc0fc6c692ad76);
    EXPECT_EQ(component_->suppressUntil, clock_.now + SecondsToWorldTime(60));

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
    Query(0x83b0a244831e996, TypedValue::MakeFloat(0.9f));
    EXPECT_EQ(component_->animParameters.phase, 0.9f);
    EXPECT_NEAR(animation_.graph.sideSource.playPosition, 0.2f + kDt, 1e-5f);
    Query(0x83b0a244831e996, TypedValue::MakeFloat(0.31f));
    EXPECT_NEAR(animation_.graph.sideSource.playPosition, 0.3f, 1e-5f) << "within the dead zone";
    Query(0x2366d0ee7dbe17ce, TypedValue::MakeFloat(-1.0f));
    EXPECT_EQ(component_->animSlotA.requestCount, 0) << "a negative time plays nothing";
}

}  // namespace
