#include "families/steering/family_a_awareness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "engine/core/app_state_base.h"
#include "engine/core/services.h"
#include "engine/data/named_ref.h"
#include "engine/render/debug_draw.h"
#include "engine/render/debug_rings.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_idle_time.h"
#include "families/entity/tests/family_a_fixture.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/steering/steering_context.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kAppService = 0;  // service 0: the application
constexpr uint64_t kDefinitionKey = 0x51eeb0a4d0f1a001;

// Service 0 with one player entity.
class OnePlayer : public AppInterface {
public:
    // Only the first player has an entity.
    EntityHandle* GetPlayerEntityHandle(EntityHandle* out, int32_t index, uint8_t) override {
        *out = player != nullptr && index == 0 ? player->GetHandle() : EntityHandle{};
        return out;
    }
    const WorldEntity* player = nullptr;
};

struct Heard {
    int32_t sighted = 0;
    int32_t lost = 0;
    uint64_t args[2] = {};
};

void Listen(void* context, NamedMessage* message) {
    auto* heard = static_cast<Heard*>(context);
    (message->id == FamilyAAwareness::kPlayerSighted ? heard->sighted : heard->lost) += 1;
    heard->args[0] = message->Arg(0).GetKey();
    heard->args[1] = message->Arg(1).GetKey();
}

// A family-A entity that moves with a velocity of its own.
class MovingEntity : public FamilyAEntity {
public:
    Vec4* GetMotion(Vec4* out) const override {
        *out = motion;
        return out;
    }
    Vec4 motion{};
};

class FamilyAAwarenessTest : public FamilyAFixture {
protected:
    void SetUp() override {
        FamilyAFixture::SetUp();
        DebugDraw::Clear();
        definition_.senseForwardRadius = 4.0f;
        definition_.senseSideRadius = 2.0f;
        NameRegistry::Register(kDefinitionKey, &definition_);
        entity_ = Make<MovingEntity>(false);
        entity_->scriptId = 0x7100;
        NamedRef::Init(&entity_->dataRecord, kDefinitionKey, 0);
        Transform::InitIdentity(&entity_->transform);
    }
    void TearDown() override {
        for (FamilyAEntity* other : others_) Entity::Destroy(other);
        Entity::Destroy(entity_);
        NameRegistry::Unregister(kDefinitionKey);
        ServiceLocator::Register(kAppService, nullptr, 0);
        registry_->steering = FamilyASteeringSwitches{};
        GetGlobalMessageQueue()->Clear();
        DebugDraw::Clear();
        FamilyAFixture::TearDown();
    }
    // A family-A entity whose mover state stands at `at`.
    FamilyAEntity* Mover(const Vec4& at, bool withState = true) {
        FamilyAEntity* other = Make(false);
        other->scriptId = 0x7200 + others_.size();
        if (withState) {
            states_[others_.size()].locationTransform.position = at;
            other->attachedState = &states_[others_.size()];
        }
        others_.push_back(other);
        return other;
    }

    FamilyADefinition definition_{};
    MovingEntity* entity_ = nullptr;
    std::vector<FamilyAEntity*> others_;
    AttachedStateB states_[8];
};

TEST_F(FamilyAAwarenessTest, TheNearestMoverInsideTheViewEllipseIsSensedAndItsBorderNever) {
    // Forward 4, side 2: the ellipse's centre lies sqrt(12) ahead, its far border 4 beyond.
    const float centre = std::sqrt(12.0f);
    FamilyAGatherList list;
    FamilyAGatherList::Clear(&list);
    const Vec4 points[] = {{0.0f, 0.0f, centre + 4.0f, 1.0f},  // on the border: n = 1
                           {1.0f, 9.0f, centre, 1.0f},         // height is ignored: n = 0.25
                           {0.0f, 0.0f, centre + 1.0f, 1.0f},  // n = 1 / 16: the nearest
                           {0.0f, 0.0f, centre, 1.0f}};        // no mover state: not a candidate
    for (int32_t i = 0; i < 4; ++i) list.entries[i].handle = Mover(points[i], i != 3)->GetHandle();
    list.countA = 2;
    list.countB = 2;

    SenseQuery query;
    SenseNearest(&query, entity_->transform, 4.0f, 2.0f, 4, &list, true);
    EXPECT_EQ(query.best, others_[2]);
    EXPECT_EQ(query.bestKind, SenseQuery::kFamilyAKind);
    EXPECT_NEAR(query.bestDistance.x, 1.0f / 16.0f, 1e-5f);
    // Every candidate is drawn, the border green and beyond it grey.
    ASSERT_EQ(DebugDraw::SphereCount(), 3u);
    EXPECT_EQ(DebugDraw::SphereAt(0).colour, 0xff00ff00u);

    // Without the list bit the list is not read; alone on the border, nothing is chosen.
    SenseNearest(&query, entity_->transform, 4.0f, 2.0f, 1, &list, false);
    EXPECT_EQ(query.best, nullptr);
    list.countA = 1;
    list.countB = 0;
    SenseNearest(&query, entity_->transform, 4.0f, 2.0f, 4, &list, false);
    EXPECT_EQ(query.best, nullptr);
}

TEST_F(FamilyAAwarenessTest, AWideEllipseStillLiesAheadAlongTheForwardAxis) {
    FamilyAGatherList list;
    FamilyAGatherList::Clear(&list);
    const float centre = std::sqrt(12.0f);
    list.entries[0].handle = Mover({3.0f, 0.0f, centre, 1.0f})->GetHandle();  // x within the side radius 4
    list.countB = 1;
    SenseQuery query;
    SenseNearest(&query, entity_->transform, 2.0f, 4.0f, 4, &list, false);
    EXPECT_EQ(query.focus.z, centre);
    EXPECT_NEAR(query.bestDistance.x, 9.0f / 16.0f, 1e-5f);
    // Turned half round, the same mover is behind the entity and out of view.
    entity_->transform.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};
    SenseNearest(&query, entity_->transform, 2.0f, 4.0f, 4, &list, false);
    EXPECT_EQ(query.best, nullptr);
}

TEST_F(FamilyAAwarenessTest, TheWorldSourceSensesEveryLiveEntityOfTheWorldsPool) {
    void* memory = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
    WorldEntityManager* manager = WorldEntityManager::Construct(memory);
    WorldEntityManager::Init(manager);
    ServiceLocator::Register(kWorldEntityManagerServiceId, manager, sizeof(WorldEntityManager));
    FamilyAEntity* near = Mover({0.0f, 0.0f, std::sqrt(12.0f), 1.0f});
    FamilyAEntity* far = Mover({0.0f, 0.0f, 20.0f, 1.0f});
    for (FamilyAEntity* entity : {far, near}) {
        ScopedExclusiveLock hold(&manager->worldLock);
        auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&manager->entityPool));
        ASSERT_NE(record, nullptr);
        record->pending = 0;
        EntityHandle::FromEntity(&record->handle, entity);
        InteractionRecord::Init(&record->interaction);
    }

    SenseQuery query;
    SenseNearest(&query, entity_->transform, 4.0f, 2.0f, 2, nullptr, false);
    EXPECT_EQ(query.best, near);
    SenseNearest(&query, entity_->transform, 4.0f, 2.0f, 5, nullptr, false);
    EXPECT_EQ(query.best, nullptr) << "the world is not read without its bit";

    ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
    WorldEntityManager::Release(manager);
    manager->~WorldEntityManager();
    ::operator delete (memory, std::align_val_t{128});
}

TEST_F(FamilyAAwarenessTest, ThePlayerIsSightedOncePerEntryUnlessTheSightingRepeats) {
    Heard heard;
    RegisterNamedMessageListener(FamilyAAwareness::kPlayerSighted, &Listen, &heard);
    RegisterNamedMessageListener(FamilyAAwareness::kPlayerLost, &Listen, &heard);
    OnePlayer app;
    ServiceLocator::Register(kAppService, &app, sizeof(app));
    FamilyAEntity* player = Mover({0.0f, 0.0f, 3.0f, 1.0f});
    app.player = player;
    NavRegion* region = reinterpret_cast<NavRegion*>(&heard);  // only tested for null
    entity_->region = region;
    auto watch = [&] {
        entity_->WatchPlayer(0);
        GetGlobalMessageQueue()->Pump();
    };

    watch();
    watch();
    EXPECT_EQ(heard.sighted, 1);
    EXPECT_EQ(heard.args[0], 0x7100u);
    EXPECT_EQ(heard.args[1], player->scriptId);

    definition_.repeatSighting = 1;
    watch();
    watch();
    EXPECT_EQ(heard.sighted, 3);

    // Out of view: one lost event with an empty entity.
    states_[0].locationTransform.position = {0.0f, 0.0f, -3.0f, 1.0f};
    watch();
    watch();
    EXPECT_EQ(heard.lost, 1);
    EXPECT_EQ(heard.args[1], 0u);

    // A disabled entity watches nothing.
    states_[0].locationTransform.position = {0.0f, 0.0f, 3.0f, 1.0f};
    entity_->flagsB |= FamilyAEntity::kEventsBlocked;
    watch();
    EXPECT_EQ(heard.sighted, 3);
    entity_->region = nullptr;

    UnregisterNamedMessageListener(FamilyAAwareness::kPlayerSighted, &Listen, &heard);
    UnregisterNamedMessageListener(FamilyAAwareness::kPlayerLost, &Listen, &heard);
}

class ReactionTest : public FamilyAAwarenessTest {
protected:
    void SetUp() override {
        FamilyAAwarenessTest::SetUp();
        entity_->motionController = FamilyAMotionController::Create(0);
        FamilyAMotionController::Init(entity_->motionController, nullptr, entity_);
        entity_->timerEnd = kIdleTimerValue;
    }
    FamilyAMotionController* controller() { return entity_->motionController; }
};

TEST_F(ReactionTest, AMoverComingCloseMakesTheEntityReactByTheSideItComesFrom) {
    definition_.reactToPassing = 1;
    struct Case {
        Vec4 from;  // where the mover is, moving toward the entity
        int32_t reaction;
    };
    const Case cases[] = {{{0.0f, 0.0f, -1.0f, 1.0f}, 1},   // from behind
                          {{1.0f, 0.0f, 0.0f, 1.0f}, 0},    // beside, on the +x side
                          {{-1.0f, 0.0f, 0.0f, 1.0f}, 2},   // beside, on the -x side
                          {{0.0f, 0.0f, 1.0f, 1.0f}, -1}};  // from ahead: none
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reaction);
        controller()->pendingReaction = -1;
        ReactToApproach(entity_, c.from, Vec4{} - c.from);
        EXPECT_EQ(controller()->pendingReaction, c.reaction);
    }
    // Moving away, or with the developer switch, nothing.
    controller()->pendingReaction = -1;
    ReactToApproach(entity_, {0.0f, 0.0f, -1.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f});
    registry_->steering.disableDirectionClassA = 1;
    ReactToApproach(entity_, {0.0f, 0.0f, -1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_EQ(controller()->pendingReaction, -1);
}

TEST_F(ReactionTest, TheApproachIsMeasuredAgainstTheEntitysOwnMotion) {
    definition_.reactToPassing = 1;
    // A mover standing still behind an entity that walks away from it does not come closer.
    entity_->motion = {0.0f, 0.0f, 1.0f, 0.0f};
    ReactToApproach(entity_, {0.0f, 0.0f, -1.0f, 1.0f}, Vec4{});
    EXPECT_EQ(controller()->pendingReaction, -1);
    // Backing toward it, it does.
    entity_->motion = {0.0f, 0.0f, -1.0f, 0.0f};
    ReactToApproach(entity_, {0.0f, 0.0f, -1.0f, 1.0f}, Vec4{});
    EXPECT_EQ(controller()->pendingReaction, 1);
}

TEST_F(ReactionTest, AStandingEntityWatchesANearMoverLongEnoughBeforeItTurnsByItsSide) {
    definition_.reactWhileStanding = 1;
    FamilyAMotionController::SetMode(controller(), FamilyAMotionController::kStandMode, -1.0f);
    uint64_t mode = 0;
    ASSERT_EQ(*FamilyAMotionController::GetModeId(controller(), &mode), FamilyAMotionController::kStandMode);
    const GameTime now = NowOf(entity_);

    // The first sight starts the watch stamp and keeps it.
    ReactToApproach(entity_, {0.0f, 0.0f, -2.0f, 1.0f}, Vec4{});
    EXPECT_EQ(entity_->timerEnd, now);
    EXPECT_EQ(controller()->pendingReaction, -1);

    struct Case {
        Vec4 from;
        int32_t reaction;
    };
    const Case cases[] = {{{0.0f, 0.0f, -2.0f, 1.0f}, 4},   // behind
                          {{2.0f, 0.0f, 0.0f, 1.0f}, 5},    // beside, +x
                          {{-2.0f, 0.0f, 0.0f, 1.0f}, 6},   // beside, -x
                          {{0.0f, 0.0f, 0.0f, 1.0f}, 3},    // on the entity: no side
                          {{0.0f, 0.0f, 2.0f, 1.0f}, -1}};  // ahead
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reaction);
        controller()->pendingReaction = -1;
        entity_->timerEnd = now - FamilyAAwareness::kReactionWatch - 1;
        ReactToApproach(entity_, c.from, Vec4{});
        EXPECT_EQ(controller()->pendingReaction, c.reaction);
    }
    // Watched exactly the watch time: not yet.
    controller()->pendingReaction = -1;
    entity_->timerEnd = now - FamilyAAwareness::kReactionWatch;
    ReactToApproach(entity_, {0.0f, 0.0f, -2.0f, 1.0f}, Vec4{});
    EXPECT_EQ(controller()->pendingReaction, -1);
    // Beyond the standing distance the stamp idles again.
    ReactToApproach(entity_, {0.0f, 0.0f, -5.0f, 1.0f}, Vec4{});
    EXPECT_EQ(entity_->timerEnd, kIdleTimerValue);
}

TEST_F(ReactionTest, AStrongReactionIsMarkedWhenTheMoverIsElsewhereOrGone) {
    definition_.reactWhileStanding = 1;
    FamilyAMotionController::SetMode(controller(), FamilyAMotionController::kStandMode, -1.0f);
    struct Case {
        int32_t current;
        Vec4 from;
        bool marked;
    };
    const Case cases[] = {{4, {0.0f, 0.0f, -2.0f, 1.0f}, false},  // the same class
                          {3, {0.0f, 0.0f, -2.0f, 1.0f}, true},   // another class
                          {5, {0.0f, 0.0f, -9.0f, 1.0f}, true}};  // out of reach
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        controller()->flags = 0;
        controller()->currentReaction = c.current;
        ReactToApproach(entity_, c.from, Vec4{});
        EXPECT_EQ((controller()->flags & FamilyAMotionController::kStrongReaction) != 0, c.marked);
    }
}

TEST_F(ReactionTest, TheDirectionPictureIsYellowForAMoverComingClose) {
    registry_->steering.drawDirectionClass = 1;
    ReactToApproach(entity_, {0.0f, 0.0f, -1.0f, 1.0f}, {0.0f, 0.0f, 2.0f, 0.0f});
    ASSERT_EQ(DebugDraw::TextCount(), 1u);
    EXPECT_EQ(DebugDraw::TextAt(0).colour, 0xff00ffffu);
    ASSERT_EQ(DebugDraw::RingCount(), 1u);
    EXPECT_EQ(DebugDraw::RingAt(0).radius, FamilyAAwareness::kCloseDistance);
    ASSERT_EQ(DebugDraw::LineCount(), 2u);
    EXPECT_EQ(DebugDraw::LineAt(0).to, (Vec4{0.0f, 0.0f, -1.0f, 1.0f}));
    EXPECT_EQ(DebugDraw::LineAt(1).colour, 0xff00ffffu);
    EXPECT_FLOAT_EQ(DebugDraw::LineAt(1).to.z, 2.0f);

    DebugDraw::Clear();
    ReactToApproach(entity_, {0.0f, 0.0f, -9.0f, 1.0f}, Vec4{});
    EXPECT_EQ(DebugDraw::TextAt(0).colour, 0xffffffffu);
}

TEST_F(ReactionTest, AWeakReactionRunningOnlyShowsItsLabelAndKeepsTheWatchStamp) {
    definition_.reactToPassing = 1;
    entity_->timerEnd = 77;
    controller()->currentReaction = 1;
    ReactToApproach(entity_, {0.0f, 0.0f, -1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_EQ(controller()->pendingReaction, -1);
    EXPECT_EQ(entity_->timerEnd, 77);
    EXPECT_EQ(DebugDraw::TextCount(), 1u);
    EXPECT_EQ(DebugDraw::TextAt(0).colour, 0xff0000ffu);

    // A reaction past the weak ones is no reason to stay out.
    controller()->currentReaction = 3;
    DebugDraw::Clear();
    ReactToApproach(entity_, {0.0f, 0.0f, -1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_EQ(entity_->timerEnd, kIdleTimerValue);
    EXPECT_EQ(DebugDraw::TextCount(), 0u);

    // Once none runs, a step that takes no standing branch idles the stamp again.
    entity_->timerEnd = 77;
    controller()->currentReaction = -1;
    ReactToApproach(entity_, {0.0f, 0.0f, -1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_EQ(entity_->timerEnd, kIdleTimerValue);
}

TEST_F(ReactionTest, TheGoalOverlayDrawsTheArrivalAreaAndTheBarBehindTheGoal) {
    SteeringContext context;
    context.tuning = &definition_;
    context.facing = {0.0f, 0.0f, 1.0f, 0.0f};
    context.facingRight = {1.0f, 0.0f, 0.0f, 0.0f};
    definition_.arrivalRadius = 0.75f;
    FamilyAMotionRecord& record = entity_->motionRecord;
    record.goal.position = {0.0f, 0.0f, 5.0f, 1.0f};

    // No range of its own: a ring of the fallback radius, orange until arrived.
    DrawGoalOverlay(entity_, &context);
    ASSERT_EQ(DebugDraw::RingCount(), 1u);
    EXPECT_EQ(DebugDraw::RingAt(0).radius, 0.75f);
    EXPECT_EQ(DebugDraw::RingAt(0).colour, 0xff007fffu);
    EXPECT_EQ(DebugDraw::LineCount(), 0u);

    // Oriented arrival with a range, arrived, and a bar 2 behind: a white line across the
    // goal with its two end marks, then the bar and its two lines to the goal.
    DebugDraw::Clear();
    record.targetKind = 0x4;
    record.range = 1.0f;
    record.arrived = 1;
    record.rangeValue2 = 2.0f;
    DrawGoalOverlay(entity_, &context);
    EXPECT_EQ(DebugDraw::RingCount(), 0u);
    ASSERT_EQ(DebugDraw::LineCount(), 6u);
    EXPECT_EQ(DebugDraw::LineAt(0).from.x, -1.0f);
    EXPECT_EQ(DebugDraw::LineAt(0).colour, 0xffffffffu);
    EXPECT_EQ(DebugDraw::LineAt(1).from.z, 4.75f);  // an end mark along the facing
    EXPECT_EQ(DebugDraw::LineAt(1).to.z, 5.25f);
    EXPECT_EQ(DebugDraw::LineAt(3).from.z, 3.0f);
    EXPECT_EQ(DebugDraw::LineAt(3).from.x, -1.0f);
    EXPECT_EQ(DebugDraw::LineAt(3).to.x, 1.0f);
    EXPECT_EQ(DebugDraw::LineAt(3).colour, 0x54ff0000u);

    // Bit 1 of the target kind leaves the bar out.
    DebugDraw::Clear();
    record.targetKind = 0x6;
    DrawGoalOverlay(entity_, &context);
    EXPECT_EQ(DebugDraw::LineCount(), 3u);
}

}  // namespace
