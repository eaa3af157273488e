#include "entities/types/side_reach_controller.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/spatial/segment_probe.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "engine/world/world_groups.h"

namespace {

constexpr float kDt = 0.1f;

class TestPolicy : public SideReachPolicy {
public:
    bool Choose(const WorldEntity*) override { return choose; }
    bool AcceptForward(const WorldEntity*) override { return acceptForward; }
    bool AllowAlternate(const WorldEntity*) override { return allowAlternate; }
    bool choose = false;
    bool acceptForward = true;
    bool allowAlternate = true;
};

// A moving owner whose block holds its controller, as the engine lays it out.
class Owner : public WorldEntity {
public:
    Vec4* GetMotion(Vec4* out) const override {
        *out = motion;
        return out;
    }
    Vec4 motion;
    alignas(16) unsigned char controllerMemory[sizeof(SideReachController)];
};

// An owner walking along +z at 1.5 m/s with an arm on each side (slot 0 on +x, slot 1 on -x,
// hands 0.3 m out at 0.8 m); its pose's one node holds the reference point and the two hand
// points, B 0.1 m and A 0.2 m ahead of it.
class SideReachTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpatialScene::Clear();
        SegmentProbe::DiscardPending();
        WorldGroups::ResetForTests();
        SetFrameDeltaTime(kDt);
        owner_ = std::make_unique<Owner>();
        animation_ = std::make_unique<AnimationComponent>();
        registry_ = ContactRegistry{};
        walk_ = {0, 0, 1.5f, 0};
        owner_->handleSlot->blockSize = sizeof(Owner);
        clock_.now = SecondsToWorldTime(100);
        clock_.frame = 50;
        owner_->clock = &clock_;
        owner_->transform = Transform{{0, 0, 0, 1}, Quat{}};
        owner_->motion = {0, 0, 1.5f, 0};
        PlaceBones();
        Entity::SetPoseComponent(owner_.get(), &pose_);
        Entity::SetAnimationComponent(owner_.get(), animation_.get());
        Entity::SetContactRegistry(owner_.get(), &registry_);
        tracks_.tracks[0] = {SideReachController::kReferencePoint, 0.0f, 0,
                             Transform{{0, 0.5f, 0, 1}, Quat{}}, 1};
        tracks_.tracks[1] = {SideReachController::kPointA, 0.0f, 0, Transform{{0, 0.5f, 0.2f, 1}, Quat{}}, 1};
        tracks_.tracks[2] = {SideReachController::kPointB, 0.0f, 0, Transform{{0, 0.5f, 0.1f, 1}, Quat{}}, 1};
        tracks_.count = 3;
        state_.nameHash = 0x51;
        state_.tracks = &tracks_;
        layer_ = AnimGraphLayer{{&state_}, 1, 1.0f};
        animation_->graph.layers[0] = &layer_;
        animation_->graph.layerCount = 1;
        animation_->graph.activeState = &state_;
        controller_ = SideReachController::Create(owner_->controllerMemory);
        ASSERT_NE(controller_, nullptr);
        controller_->Init(owner_.get(), &policy_);
    }
    void TearDown() override {
        controller_->~SideReachController();
        Entity::SetPoseComponent(owner_.get(), nullptr);
        Entity::SetAnimationComponent(owner_.get(), nullptr);
        Entity::SetContactRegistry(owner_.get(), nullptr);
        Entity::SetActiveInteraction(owner_.get(), nullptr);
        SpatialScene::Clear();
        SegmentProbe::DiscardPending();
        WorldGroups::ResetForTests();
        g_sideReachEnabled = 1;
        g_engineReachVeto = 0;
        g_sideReachBlockingEntity.Clear();
    }
    void PlaceBones() {
        const float z = owner_->transform.position.z;
        const float xs[3] = {0.2f, 0.25f, 0.3f};
        const float ys[3] = {1.4f, 1.1f, 0.8f};
        for (int32_t j = 0; j < 3; ++j) {
            bones_[j] = {{xs[j], ys[j], z, 1}, Quat{}};
            bones_[3 + j] = {{-xs[j], ys[j], z, 1}, Quat{}};
        }
    }
    // A wall along the walk on side 0 (+x) or side 1 (-x), 0.8 m off.
    static void AddWall(int32_t side) {
        const float x0 = side == 0 ? 0.8f : -1.0f;
        SpatialScene::AddBox({x0, 0, -5, 1}, {x0 + 0.2f, 3, 200, 1}, {nullptr, 0, 0x2});
    }
    static void AddCeiling() {
        SpatialScene::AddBox({-2, 2.2f, -5, 1}, {2, 2.4f, 200, 1}, {nullptr, 0, 0x2});
    }
    // One frame: the owner moves, the controller updates, the probe batches flip and the
    // segment probes answer.
    void Frame(float x = 0.5f, float seconds = kDt) {
        SetFrameDeltaTime(seconds);
        clock_.now += SecondsToTime(seconds);
        ++clock_.frame;
        owner_->transform.position = owner_->transform.position + walk_ * seconds;
        PlaceBones();
        controller_->Update(x);
        SpatialScene::FlipBatches();
        SegmentProbe::DeliverReady();
    }
    const LimbChainSlot& Slot(int32_t i) const { return controller_->slots[i]; }
    AnimParameter* Parameter(uint64_t name) {
        return AnimationComponent::FindParameter(animation_.get(), name);
    }
    uint64_t ClipOf(uint64_t name) { return GetAnimSource(Parameter(name))->clip; }

    std::unique_ptr<Owner> owner_;
    EntityClock clock_{};
    Vec4 walk_{0, 0, 1.5f, 0};
    uint64_t boneNames_[6] = {0xa1, 0xa2, 0xa3, 0xb1, 0xb2, 0xb3};
    Transform bones_[6];
    int8_t limbEnds_[2] = {2, 5};
    int8_t limbRoots_[2] = {0, 3};
    int8_t limbMiddles_[2] = {1, 4};
    Skeleton skeleton_{6, boneNames_, bones_, 0, limbEnds_, 2, limbRoots_, limbMiddles_};
    PoseComponent pose_{&skeleton_};
    std::unique_ptr<AnimationComponent> animation_ = std::make_unique<AnimationComponent>();
    AnimStateTracks tracks_{};
    AnimState state_{};
    AnimGraphLayer layer_{};
    ContactRegistry registry_;
    TestPolicy policy_;
    SideReachController* controller_ = nullptr;
};

// Rays cast in one frame engage the side in the next; the hand then goes onto the wall's
// plane with its named point ahead of it, and the side's grant and animation set are taken.
TEST_F(SideReachTest, TheSideBesideAWallEngagesAndItsHandGoesOntoThePlane) {
    AddWall(0);
    controller_->Activate(1.0f, 0.0f);
    Frame();
    EXPECT_EQ(controller_->engaged[0], 0) << "no ray was read yet";
    Frame();
    ASSERT_EQ(controller_->engaged[0], 1);
    EXPECT_EQ(controller_->engaged[1], 0) << "nothing on side 1";
    EXPECT_TRUE(ContactRegistry::IsHeld(&registry_, 1));
    EXPECT_FALSE(ContactRegistry::IsHeld(&registry_, 2));
    EXPECT_NEAR(controller_->contact[0].position.x, 0.75f, 1e-4f) << "the hit, a little off the wall";
    EXPECT_EQ(controller_->reachWeight[0], 1.0f);
    Frame();
    ASSERT_GT(Slot(0).targetCount, 0u);
    EXPECT_EQ(Slot(1).targetCount, 0u) << "an idle side is discarded";
    EXPECT_NEAR(Slot(0).target.x, 0.65f, 1e-4f) << "the plane, less point B's 0.1 m toward the owner";
    EXPECT_NEAR(Slot(0).target.y, 0.8f, 1e-4f);
    EXPECT_GT(Slot(0).targetWeight, 0.0f);
    EXPECT_EQ(ClipOf(SideReachController::kParamA0), 0x88c74dbda43e3133u)
        << "the plain set without the policy";
    EXPECT_EQ(ClipOf(SideReachController::kParamB0), 0x822baa63fd907dbcu);
    EXPECT_EQ(Parameter(SideReachController::kParamB0)->capacity, 15);
    EXPECT_EQ(Parameter(SideReachController::kParamB0)->kind, 2);
    EXPECT_EQ(Parameter(SideReachController::kParamA1)->kind, 1);
    EXPECT_GT(Parameter(SideReachController::kParamB0)->current, 0.01f);

    // While a side is engaged the policy's choice of set is kept.
    policy_.choose = true;
    Frame();
    ASSERT_EQ(controller_->engaged[0], 1);
    EXPECT_EQ(ClipOf(SideReachController::kParamA0), 0x88c74dbda43e3133u);

    // The other side is idle: it scores nothing even with a contact it could reach.
    controller_->contact[1] = controller_->contact[0];
    controller_->contact[1].position.x = -controller_->contact[0].position.x;
    const SideReachController::Score idle = controller_->SideReachScore(1);
    EXPECT_FALSE(idle.ok);
    EXPECT_EQ(idle.score, 0.0f);
    EXPECT_EQ(idle.clip, 0.0f);
}

// The rays see only shapes their filter shares a bit with.
TEST_F(SideReachTest, AWallOutsideTheRayFilterIsNotSeen) {
    SpatialScene::AddBox({0.8f, 0, -5, 1}, {1.0f, 3, 200, 1}, {nullptr, 0, 0x1});
    controller_->Activate(1.0f, 0.0f);
    Frame();
    Frame();
    EXPECT_EQ(controller_->engaged[0], 0);
}

// A wall the side ray reaches but the hand's own ray does not: the side engages, and its
// reach weight falls as the clip plays on.
TEST_F(SideReachTest, AHandThatFindsNoWallLetsItsReachWeightFall) {
    SpatialScene::AddBox({-1.0f, 0, -5, 1}, {-0.95f, 3, 200, 1}, {nullptr, 0, 0x2});
    controller_->Activate(1.0f, 0.0f);
    Frame();
    Frame();
    ASSERT_EQ(controller_->engaged[1], 1);
    Frame();
    Frame();
    EXPECT_GT(controller_->clipTime[1], 0.0f);
    EXPECT_LT(controller_->reachWeight[1], 1.0f);
}

// The owner walks past its contact: the side lets go of it and its grant, and engages again
// only once the waiting time x has passed since it last engaged.
TEST_F(SideReachTest, ASecondEngagementWaitsForTheWaitingTime) {
    AddWall(0);
    controller_->Activate(1.0f, 0.0f);
    constexpr float kWait = 3.0f;
    Frame(kWait);
    Frame(kWait);
    ASSERT_EQ(controller_->engaged[0], 1);
    const GameTime first = controller_->engageStamp0;
    int32_t frames = 0;
    while (controller_->engaged[0] == 1 && frames++ < 100) Frame(kWait);
    ASSERT_EQ(controller_->engaged[0], 0) << "the contact fell behind";
    EXPECT_FALSE(ContactRegistry::IsHeld(&registry_, 1)) << "its grant went back";
    while (controller_->engaged[0] == 0 && frames++ < 200) Frame(kWait);
    ASSERT_EQ(controller_->engaged[0], 1);
    EXPECT_GT(controller_->engageStamp0 - first, SecondsToTime(kWait));
    EXPECT_LT(controller_->engageStamp0 - first, SecondsToTime(kWait + 0.25));
}

TEST_F(SideReachTest, ANegativeXTheSwitchOffOrTheVetoDeactivateAtOnce) {
    struct Case {
        const char* name;
        float x;
        uint8_t enabled;
        uint8_t veto;
    };
    for (const Case& c :
         {Case{"x < 0", -1.0f, 1, 0}, Case{"switch off", 0.5f, 0, 0}, Case{"veto", 0.5f, 1, 1}}) {
        controller_->Activate(1.0f, 0.5f);
        Frame();
        ASSERT_TRUE(controller_->IsActive()) << c.name;
        g_sideReachEnabled = c.enabled;
        g_engineReachVeto = c.veto;
        Frame(c.x);
        EXPECT_FALSE(controller_->IsActive()) << c.name;
        EXPECT_EQ(controller_->targetWeight, 0.0f) << c.name;
        g_sideReachEnabled = 1;
        g_engineReachVeto = 0;
    }
}

// Held objects of the owner block one side each by kind; another's, or another kind, none;
// the global blocking entity blocks side 0.
TEST_F(SideReachTest, HeldObjectsAndTheBlockingEntityBlockTheirSide) {
    AddWall(0);
    AddWall(1);
    WorldEntity other;
    WorldEntity held;
    WorldGroups::Join(WorldGroup::HeldObjects, &held);
    struct Case {
        uint64_t kind;
        const WorldEntity* user;
        bool blockingEntity;
        uint8_t blocked0;
        uint8_t blocked1;
    };
    const Case cases[] = {
        {SideReachController::kHeldBlocksSide0, owner_.get(), false, 1, 0},
        {SideReachController::kHeldBlocksSide1, owner_.get(), false, 0, 1},
        {SideReachController::kHeldBlocksSide0, &other, false, 0, 0},
        {0x1234, owner_.get(), false, 0, 0},
        {0x1234, owner_.get(), true, 1, 0},
    };
    controller_->Activate(1.0f, 0.0f);
    for (const Case& c : cases) {
        Entity::SetHeldObjectUse(&held, {EntityHandle::FromEntity(c.user), c.kind});
        if (c.blockingEntity) g_sideReachBlockingEntity = EntityHandle::FromEntity(&other);
        Frame(0.0f);
        Frame(0.0f);
        EXPECT_EQ(controller_->blocked[0], c.blocked0) << std::hex << c.kind;
        EXPECT_EQ(controller_->blocked[1], c.blocked1) << std::hex << c.kind;
        EXPECT_EQ(controller_->engaged[0], 1 - c.blocked0) << "a blocked side stays idle";
        EXPECT_EQ(controller_->engaged[1], 1 - c.blocked1);
        controller_->Deactivate(0.0f);
        Frame(0.0f);
        controller_->Activate(1.0f, 0.0f);
        g_sideReachBlockingEntity.Clear();
    }
    Entity::SetHeldObjectUse(&held, {});
}

// A low surface above, with the policy choosing it, puts side 0 in the alternate mode: it
// takes the surface above through ray 5, the set changes, and side 1 never engages though a
// wall stands beside it.
TEST_F(SideReachTest, AlternateModeNeverEngagesSide1) {
    AddWall(0);
    AddWall(1);
    AddCeiling();
    policy_.choose = true;
    controller_->Activate(1.0f, 0.0f);
    int32_t engagedFrames = 0;
    for (int32_t i = 0; i < 40; ++i) {
        Frame();
        EXPECT_EQ(controller_->engaged[1], 0) << "frame " << i;
        engagedFrames += controller_->engaged[0];
    }
    EXPECT_GT(engagedFrames, 3) << "side 0 holds the surface above while it passes over";
    EXPECT_EQ(controller_->alternateMode, 1);
    EXPECT_GE(controller_->engageStamp0, SecondsToWorldTime(100)) << "side 0 engaged in the alternate mode";
    EXPECT_EQ(ClipOf(SideReachController::kParamA0), 0xcccad0be5291cbe8u);
}

// The side flag and the policy's choice are taken while no side is engaged and kept while one
// is: the set's keys follow them, not the graph's flag or the policy of later frames.
TEST_F(SideReachTest, BetweenTwoWallsWithoutACeilingBothSidesEngage) {
    AddWall(0);
    AddWall(1);
    policy_.choose = true;
    animation_->graph.sideSource.swapped = 1;
    controller_->Activate(1.0f, 0.0f);
    Frame();
    Frame();
    EXPECT_EQ(controller_->alternateMode, 0);
    EXPECT_EQ(controller_->engaged[0], 1);
    EXPECT_EQ(controller_->engaged[1], 1);
    EXPECT_EQ(ClipOf(SideReachController::kParamA0), 0x356ae4d9530fb4c9u) << "the chosen set, sides swapped";
    animation_->graph.sideSource.swapped = 0;
    policy_.choose = false;
    Frame();
    ASSERT_EQ(controller_->engaged[0], 1);
    EXPECT_EQ(controller_->sideFlag, 1);
    EXPECT_EQ(ClipOf(SideReachController::kParamA0), 0x356ae4d9530fb4c9u);
}

TEST_F(SideReachTest, ModeOneSelectsItsSetWhateverThePolicy) {
    for (const bool choose : {false, true}) {
        policy_.choose = choose;
        controller_->mode = 1;
        controller_->Activate(1.0f, 0.0f);
        Frame();
        EXPECT_EQ(ClipOf(SideReachController::kParamA0), 0xb5b25a5853c0cde5u) << choose;
        EXPECT_EQ(ClipOf(SideReachController::kParamA1), 0xb5b25a5853c0cde5u) << choose;
        EXPECT_EQ(ClipOf(SideReachController::kParamB0), 0x87d052663b980172u) << choose;
        EXPECT_EQ(ClipOf(SideReachController::kParamB1), 0x87d052663b980172u) << choose;
    }
}

TEST_F(SideReachTest, AClipThatCannotBeSetDeactivatesAtOnce) {
    // A plain parameter under the clip parameter's name has no source to play on.
    AnimationComponent::AddParameter(animation_.get(), SideReachController::kParamB1);
    controller_->Activate(1.0f, 0.5f);
    controller_->weight = 0.5f;
    Frame();
    EXPECT_FALSE(controller_->IsActive());
}

// After 150 s without motion the reach weights fall to 0 while the sides stay engaged; a
// side whose reach still holds keeps its weight, but only side 0 can.
TEST_F(SideReachTest, After150SecondsAtRestTheReachWeightsFall) {
    struct Case {
        float shuffle;  // m/s: an owner all but standing
        float weight0;
        float weight1;
    };
    bool first = true;
    for (const Case& c : {Case{0.05f, 0.0f, 0.0f}, Case{0.3f, 1.0f, 0.0f}}) {
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        AddWall(0);
        AddWall(1);
        controller_->Activate(1.0f, 0.0f);
        Frame();
        Frame();
        ASSERT_EQ(controller_->engaged[0], 1);
        ASSERT_EQ(controller_->engaged[1], 1);
        walk_ = {};
        owner_->motion = {0, 0, c.shuffle, 0};
        for (int32_t i = 0; i < 140; ++i) Frame(0.5f, 1.0f);
        EXPECT_GT(controller_->reachWeight[1], 0.5f) << "not yet 150 s";
        for (int32_t i = 0; i < 20; ++i) Frame(0.5f, 1.0f);
        EXPECT_EQ(controller_->engaged[0], 1) << c.shuffle;
        EXPECT_EQ(controller_->engaged[1], 1) << c.shuffle;
        EXPECT_EQ(controller_->reachWeight[0], c.weight0) << c.shuffle;
        EXPECT_EQ(controller_->reachWeight[1], c.weight1) << c.shuffle;
    }
}

// Joints that coincide give the limb no length: the side scores 0 instead of dividing by it.
TEST_F(SideReachTest, AnArmWithoutLengthScoresZero) {
    AddWall(0);
    controller_->Activate(1.0f, 0.0f);
    Frame();
    Frame();
    ASSERT_EQ(controller_->engaged[0], 1);
    const SideReachController::Score whole = controller_->SideReachScore(0);
    EXPECT_TRUE(whole.ok);
    EXPECT_GT(whole.score, 0.0f);
    limbRoots_[0] = limbMiddles_[0] = limbEnds_[0];
    controller_->Init(owner_.get(), &policy_);
    controller_->engaged[0] = 1;
    const SideReachController::Score none = controller_->SideReachScore(0);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.score, 0.0f);
    skeleton_.limbRoots = skeleton_.limbMiddles = nullptr;
    controller_->Init(owner_.get(), &policy_);
    controller_->engaged[0] = 1;
    EXPECT_FALSE(controller_->SideReachScore(0).ok) << "a chain whose set-up gives only its end";
}

// While the owner uses an object ahead, the segment probe writes its hit into the controller
// through the owner; a hit at most 3 frames old becomes the hand's pull point, an older one is
// ignored.
TEST_F(SideReachTest, TheTrackerPhasePullsTheHandToAFreshDeferredHitOnly) {
    SpatialScene::AddBox({-2, 0, 0.6f, 1}, {2, 3, 0.8f, 1}, {nullptr, 0, 0x2});
    walk_ = {};
    owner_->motion = {};
    ActiveInteraction interaction;
    interaction.progress = 0.6f;
    Entity::SetActiveInteraction(owner_.get(), &interaction);
    InteractionTracker::Bind(&controller_->tracker, &interaction);
    controller_->Activate(1.0f, 0.0f);
    interaction.progress = 0.95f;
    Frame();
    Frame();
    EXPECT_EQ(controller_->tracker.startCount, 0u) << "past its exit the tracker is not started";
    interaction.progress = 0.6f;
    Frame();
    EXPECT_EQ(controller_->tracker.startCount, 1u);
    EXPECT_EQ(controller_->forwardHit.valid, 1);
    Frame();
    ASSERT_NE(controller_->deferredHit[0].word, SideReachController::kEmptyHit)
        << "the probe's answer arrived";
    EXPECT_NEAR(controller_->deferredHit[0].position.z, 0.6f, 1e-4f);
    EXPECT_NEAR(controller_->deferredHit[0].normal.z, -1.0f, 1e-4f);

    struct Case {
        uint64_t age;
        float facing;  // the normal's z: -1 faces the owner
        uint8_t pulled;
    };
    for (const Case& c : {Case{4, -1.0f, 0}, Case{3, 1.0f, 0}, Case{3, -1.0f, 1}}) {
        controller_->pullPoint.valid = 0;
        const uint32_t before = Slot(0).targetCount;
        SpatialScene::Clear();  // no new answers: the kept hit alone counts
        controller_->deferredHit[0].word = clock_.frame + 1 - c.age;
        controller_->deferredHit[0].normal.z = c.facing;
        Frame();
        EXPECT_EQ(controller_->pullPoint.valid, c.pulled) << c.age;
        EXPECT_EQ(Slot(0).targetCount - before, c.pulled) << c.age;
    }
    EXPECT_NEAR(Slot(0).target.z, 0.55f, 1e-4f) << "a little off the surface";
}

// Hand points the tracker's source cannot give are said on channel 3; below the plain probe's
// progress no probe goes out then, from it on the probe goes from the plain points.
TEST_F(SideReachTest, UnsampledTrackerPointsAreReportedAndProbeOnlyFromThePlainPoints) {
    SpatialScene::AddBox({-2, 0, 0.6f, 1}, {2, 3, 0.8f, 1}, {nullptr, 0, 0x2});
    walk_ = {};
    owner_->motion = {};
    AnimState source{};  // holds no keyed points
    ActiveInteraction interaction;
    interaction.progress = 0.4f;
    interaction.source = &source;
    Entity::SetActiveInteraction(owner_.get(), &interaction);
    InteractionTracker::Bind(&controller_->tracker, &interaction);
    controller_->Activate(1.0f, 0.0f);
    ScopedLogCapture capture;
    for (int32_t i = 0; i < 4; ++i) Frame();
    ASSERT_EQ(controller_->forwardHit.valid, 1);
    int32_t warnings = 0;
    for (const LogLine& line : capture.Lines()) warnings += line.channel == 3 ? 1 : 0;
    EXPECT_GE(warnings, 1);
    EXPECT_EQ(controller_->deferredHit[0].word, SideReachController::kEmptyHit);
    EXPECT_EQ(controller_->deferredHit[1].word, SideReachController::kEmptyHit);
    interaction.progress = 0.6f;
    Frame();
    Frame();
    EXPECT_NE(controller_->deferredHit[0].word, SideReachController::kEmptyHit) << "from the plain points";
    EXPECT_EQ(controller_->deferredHit[1].word, SideReachController::kEmptyHit);
}

// A later answer facing the owner from farther than the aligned distance marks the deferred
// hit aligned; the tracker then does not start on progress alone.
TEST_F(SideReachTest, AnAlignedDeferredHitKeepsTheTrackerFromStarting) {
    SpatialScene::AddBox({-2, 0, 0.6f, 1}, {2, 3, 0.8f, 1}, {nullptr, 0, 0x2});
    walk_ = {};
    owner_->motion = {};
    ActiveInteraction interaction;
    interaction.progress = 0.6f;
    Entity::SetActiveInteraction(owner_.get(), &interaction);
    InteractionTracker::Bind(&controller_->tracker, &interaction);
    controller_->deferredHit[1] = DeferredHitRecord{clock_.frame, {0, 1, 0.6f, 1}, {0, 0, -1, 0}};
    controller_->Activate(1.0f, 0.0f);
    Frame();
    Frame();
    EXPECT_EQ(controller_->deferredAligned, 1);
    EXPECT_EQ(controller_->tracker.startCount, 0u);
}

TEST_F(SideReachTest, RelocateMovesWhatLiesInTheMovedBlock) {
    Owner* const before = owner_.get();
    const ptrdiff_t delta = 0x1000;
    controller_->Relocate(delta, before, before + 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(controller_->owner), reinterpret_cast<uintptr_t>(before) + delta);
    EXPECT_EQ(controller_->policy, &policy_) << "the policy lies outside";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Slot(0).owner), reinterpret_cast<uintptr_t>(before) + delta);
    controller_->Relocate(-delta, reinterpret_cast<char*>(before) + delta,
                          reinterpret_cast<char*>(before + 1) + delta);
    EXPECT_EQ(controller_->owner, before);
}

}  // namespace
