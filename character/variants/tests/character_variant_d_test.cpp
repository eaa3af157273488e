#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/class/character_records.h"
#include "character/class/scalar_source.h"
#include "character/class/tests/spawn_fixture.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/data/keyed_vector.h"
#include "engine/effects/emitter_service.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/point_table_query.h"
#include "engine/memory/memory.h"
#include "engine/motion/projectile.h"
#include "engine/spatial/static_level.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_state.h"
#include "engine/world/moving_objects.h"
#include "engine/world/world.h"
#include "knowledge/event_tracker.h"
#include "knowledge/throw_target_pair.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

struct OneBoneSkeleton {
    uint64_t name = 0x1;
    Skeleton skeleton{1, &name, nullptr};
};

// A heap that has no room for an event memory and takes everything else.
class NoTrackerHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        if (size == sizeof(EventTracker)) return nullptr;
        return GetDefaultAllocator()->Alloc(size, alignment);
    }
    void Free(void* block, size_t size, size_t alignment) override {
        GetDefaultAllocator()->Free(block, size, alignment);
    }
};

class VariantDTest : public PopulationFixture {
public:
    void SetUp() override {
        PopulationFixture::SetUp();
        CharacterVariantD::ResetCounts();
        EmitterService::ResetForTests();
        params_ = SpawnParams{};
        SpawnDataFixture::Describe(&params_, CharacterVariantD::kTypeHash, 0);
        clock_ = EntityClock{0, Units(1000), 0};
    }
    void TearDown() override {
        owned_.clear();
        EmitterService::ResetForTests();
        PopulationFixture::TearDown();
    }
    // `seatedIn`: the carrier the character sits in and asks to leave at spawn.
    CharacterVariantD* SpawnOne(SpawnResult* result, CharacterVariantB* seatedIn = nullptr) {
        auto owned = std::make_unique<CharacterVariantD>();
        CharacterVariantD* character = owned.get();
        owned_.push_back(std::move(owned));
        if (seatedIn != nullptr) {
            character->carrierHandle = seatedIn->GetHandle();
            character->seatedFlag = 1;
        }
        character->clock = &clock_;
        Entity::CreateAnimationComponent(character);
        Entity::CreateEngineStateRecord(character);
        character->GetAnimationDriver()->skeleton = &bones_.skeleton;
        character->SpawnInit(result, &params_.parameters);
        return character;
    }
    CharacterVariantD* Spawned() {
        SpawnResult result;
        CharacterVariantD* d = SpawnOne(&result);
        EXPECT_EQ(result.code, 0);
        return d;
    }

    SpawnDataFixture data_;
    SpawnParams params_;
    OneBoneSkeleton bones_;
    EntityClock clock_{};
    std::vector<std::unique_ptr<Character>> owned_;
};

TEST_F(VariantDTest, SpawnOutcomes) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        bool behaviourRoot;
        bool trackerRoom;
        int32_t code;
    };
    const Case cases[] = {
        {"the base refuses", false, true, Character::kNoBehaviourRoot},
        {"no room for the event memory", true, false, CharacterVariantD::kAllocationFailed},
        {"spawned", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.behaviourRoot) params_.parameters.behaviourRoot = 0;
        NoTrackerHeap heap;
        CharacterVariantB carrier;
        if (!c.trackerRoom) HeapScope::Push(&heap);
        SpawnResult result;
        CharacterVariantD* d = SpawnOne(&result, &carrier);
        if (!c.trackerRoom) HeapScope::Pop();
        EXPECT_EQ(result.code, c.code);
        const bool spawned = c.code == 0;
        EXPECT_EQ(d->eventTracker != nullptr, spawned);
        EXPECT_EQ(carrier.pendingOccupant.occupant.Resolve(), spawned ? d : nullptr) << "the carrier left";
        EXPECT_EQ(EmitterService::RunningCount(), spawned ? 1 : 0);
        EXPECT_EQ(d->lifecycleNoticeByte, spawned ? 1 : 0);
        EXPECT_NE(d->worldFlags & Character::kPlayerTeamFlag, 0) << "announced before the base runs";
    }
}

// The thrower's definition is its own unless the description names one; its records say it
// comes from a thrower.
TEST_F(VariantDTest, TheThrowersDefinitionAndRecordKind) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    ASSERT_NE(d->taskController, nullptr);
    PhaseResult result;
    d->InitialiseTaskParameters(&result, &params_.parameters, 0);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(d->taskController->definitionName, CharacterVariantD::kTaskParameterDefault);
    SpawnParameterSet::Set(&params_.parameters, CharacterVariantD::kTaskParameterKey,
                           TypedValue::MakeKey(0x77));
    d->InitialiseTaskParameters(&result, &params_.parameters, 0);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(d->taskController->definitionName, 0x77u);
    RecordSource record;
    d->FillRecordSource(&record, 0, 0);
    EXPECT_EQ(record.kind, CharacterVariantD::kRecordSourceKind);
    EXPECT_NE(record.flags & RecordSource::kFilled, 0) << "the base filled it first";
}

TEST_F(VariantDTest, ByteParametersFillTheFirstSlotFirst) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* name;
        int32_t first;  // -1: not given
        int32_t second;
        uint8_t slots[2];
    };
    const Case cases[] = {
        {"none", -1, -1, {255, 255}},
        {"the second alone", -1, 7, {7, 255}},
        {"the first alone", 5, -1, {5, 255}},
        {"both", 5, 7, {5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.first >= 0)
            SpawnParameterSet::Set(&params_.parameters, CharacterVariantD::kFirstByteParameter,
                                   TypedValue::MakeInt(c.first));
        if (c.second >= 0)
            SpawnParameterSet::Set(&params_.parameters, CharacterVariantD::kSecondByteParameter,
                                   TypedValue::MakeInt(c.second));
        CharacterVariantD* d = Spawned();
        EXPECT_EQ(d->byteParameters[0], c.slots[0]);
        EXPECT_EQ(d->byteParameters[1], c.slots[1]);
    }
}

TEST_F(VariantDTest, RemovalStopsTheEmitterAndTheFrameRefreshesItsParameters) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    d->Update();
    EXPECT_FLOAT_EQ(
        EmitterService::GetParameter(d->emitterHandle, CharacterVariantD::kEmitterFlagParameter, -1.0f),
        0.0f);
    EXPECT_NE(
        EmitterService::GetParameter(d->emitterHandle, CharacterVariantD::kEmitterSessionParameter, -1.0f),
        -1.0f);
    d->OnRemoveFromWorld(0, 0, 0);
    EXPECT_EQ(EmitterService::Find(d->emitterHandle), nullptr);
    EXPECT_EQ(d->eventTracker, nullptr);
}

// Detaching in slot 1 releases only slot 1, and only while occupants may be released; either
// way the carrier's request is cleared and the character leaves the carrier.
TEST_F(VariantDTest, DetachFromCarrier) {
    ScopedAssertThrow assertThrow;
    for (const bool releases : {true, false}) {
        SCOPED_TRACE(releases ? "occupants released" : "only the request");
        CharacterVariantB carrier;
        Character other;
        CharacterVariantD* d = Spawned();
        carrier.occupantSlots[0] = other.GetHandle();
        carrier.occupantSlots[1] = d->GetHandle();
        CharacterVariantB::SetPendingOccupant(&carrier, d, 1);
        d->carrierHandle = carrier.GetHandle();
        d->seatedFlag = 1;
        d->auxFlags = releases ? CharacterVariantD::kReleaseOnDetachFlag : 0;
        CharacterVariantD::DetachFromCarrier(d);
        EXPECT_EQ(carrier.pendingOccupant.occupant.Resolve(), nullptr);
        EXPECT_EQ(carrier.pendingOccupant.slot, 0) << "the request cleared in slot 0";
        EXPECT_EQ(carrier.occupantSlots[0].Resolve(), &other);
        EXPECT_EQ(carrier.occupantSlots[1].Resolve(), releases ? nullptr : d);
        EXPECT_EQ(d->carrierHandle.Resolve(), nullptr);
        EXPECT_EQ(d->seatedFlag, 0);
        EXPECT_EQ(d->supportState, 1);
        carrier.occupantSlots[0].Clear();
        carrier.occupantSlots[1].Clear();
    }
    CharacterVariantD* alone = Spawned();
    alone->supportState = 0;
    CharacterVariantD::DetachFromCarrier(alone);
    EXPECT_EQ(alone->supportState, 1) << "without a carrier the state is still cleared";
}

TEST_F(VariantDTest, ASeatedThrowerAsksForTheFreeSlotOnItsNextUpdate) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier;
    Character other;
    CharacterVariantD* d = Spawned();
    d->carrierHandle = carrier.GetHandle();
    d->seatedFlag = 1;
    carrier.occupantSlots[0] = other.GetHandle();
    d->Update();
    EXPECT_EQ(carrier.pendingOccupant.occupant.Resolve(), d);
    EXPECT_EQ(carrier.pendingOccupant.slot, 1) << "slot 0 is taken";
    EXPECT_EQ(d->seatedFlag, 0);
    carrier.occupantSlots[0].Clear();
}

TEST_F(VariantDTest, ANewLinkedObjectDropsThePreviousOneEvenWhenItsSpawnFails) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    Character previous;
    d->linkedObject = previous.GetHandle();
    d->linkedItemId = 0x5;
    CharacterVariantD::SpawnLinkedObject(d, 0x6, 0);  // no class makes linked objects here
    EXPECT_EQ(d->linkedObject.Resolve(), nullptr);
    EXPECT_EQ(CharacterVariantD::GetLinkedItemId(d), 0x6u);
    EXPECT_EQ(CharacterVariantD::DropLinkedHandle(d), 0);
    EXPECT_EQ(CharacterVariantD::GetLinkedItemId(d), 0u);
}

// The throw event becomes the throw message and is taken, so the base never sees it.
TEST_F(VariantDTest, TheThrowModuleEventIsTakenAndSentOn) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    int32_t heard = 0;
    const NamedMessageListener listener = [](void* context, NamedMessage* /*message*/) {
        ++*static_cast<int32_t*>(context);
    };
    RegisterNamedMessageListener(CharacterVariantD::kThrowEventMessage, listener, &heard);
    NamedEventSource event{};
    event.sourceName = CharacterVariantD::kThrowModuleEvent;
    EXPECT_TRUE(d->HandleModuleEvent(&event));
    EXPECT_EQ(heard, 1);
    event.sourceName = 0x1234;
    EXPECT_FALSE(d->HandleModuleEvent(&event)) << "other events are the base's, which takes none";
    EXPECT_EQ(heard, 1);
    UnregisterNamedMessageListener(CharacterVariantD::kThrowEventMessage, listener, &heard);
}

TEST(TargetSpecPair, PromotionMovesOnlySetSpecs) {
    ScopedAssertThrow assertThrow;
    Character aimed;
    TargetSpecPair pair;
    TargetSpecPair::Construct(&pair);
    TargetSpec none;
    EXPECT_FALSE(TargetSpecPair::GetActive(&pair, &none));

    pair.pending[0].pointFrozen = 1;
    pair.pending[0].point = Vec4{1, 2, 3, 1};
    pair.pending[0].endFlag = 1;
    EXPECT_EQ(TargetSpecPair::PromotePending(&pair), 0) << "pending 1 was not set";
    EXPECT_FLOAT_EQ(pair.active[0].point.x, 1.0f);
    EXPECT_FALSE(TargetSpecPair::IsSet(pair.pending[0])) << "emptied";
    EXPECT_FALSE(TargetSpecPair::IsSet(pair.active[1]));

    pair.pending[1].linkedEntity = aimed.GetHandle();
    pair.pending[1].endFlag = 1;
    EXPECT_EQ(TargetSpecPair::PromotePending(&pair), 1);
    TargetSpec active;
    ASSERT_TRUE(TargetSpecPair::GetActive(&pair, &active));
    EXPECT_FLOAT_EQ(active.point.x, 1.0f) << "active 0 first";
    pair.active[0].point = kNoPosition;
    ASSERT_TRUE(TargetSpecPair::GetActive(&pair, &active));
    EXPECT_EQ(active.linkedEntity.Resolve(), &aimed);
}

class VariantDArcTest : public VariantDTest {
public:
    void SetUp() override {
        VariantDTest::SetUp();
        StaticLevel::Clear();
        d_ = Spawned();
        d_->transform.position = Vec4{0, 0, 0, 1};
    }
    void TearDown() override {
        StaticLevel::Clear();
        VariantDTest::TearDown();
    }
    void AimAt(const Vec4& point, float speed = 12.0f) {
        TargetSpec& pending = d_->eventTracker->throwTargets.pending[0];
        pending.pointFrozen = 1;
        pending.point = point;
        pending.pointParam = speed;
    }
    static StaticShapeInfo Wall() { return StaticShapeInfo{~uint64_t{0}, 0, 0, nullptr}; }

    CharacterVariantD* d_ = nullptr;
};

// Clear, blocked and no target: the arc's sixteen rays, their answer, and a last batch that
// stands while nothing is aimed at.
TEST_F(VariantDArcTest, TheArcCheckCastsSixteenRaysTowardTheActiveSpec) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD::UpdateThrowTrajectory(d_);
    EXPECT_EQ(d_->trajectoryRays.valid, 0) << "no spec: no rays";
    CharacterVariantD::CollectTrajectoryResult(d_);
    EXPECT_EQ(d_->trajectoryClear, 0);

    AimAt(Vec4{10, 0, 0, 1});
    CharacterVariantD::UpdateThrowTrajectory(d_);
    EXPECT_EQ(d_->trajectoryRays.resultCount, CharacterVariantD::kArcRays);
    EXPECT_EQ(d_->trajectoryRays.setting, CharacterVariantD::kArcRaySetting);
    EXPECT_FLOAT_EQ(d_->trajectoryRays.rays[0].from.y, 1.5f) << "from the launch point";
    EXPECT_NEAR(d_->trajectoryRays.rays[15].to.x, 10.0f, 0.05f) << "the last ray ends at the target";
    CharacterVariantD::CollectTrajectoryResult(d_);
    EXPECT_EQ(d_->trajectoryClear, 1);

    StaticLevel::AddBox(Vec4{4, -1, -1, 1}, Vec4{5, 10, 1, 1}, Wall());
    CharacterVariantD::UpdateThrowTrajectory(d_);
    CharacterVariantD::CollectTrajectoryResult(d_);
    EXPECT_EQ(d_->trajectoryClear, 0) << "a wall across the arc";

    d_->eventTracker->throwTargets.active[0].point = kNoPosition;
    d_->trajectoryRays.valid = 1;
    d_->trajectoryRays.resultCount = 3;
    CharacterVariantD::UpdateThrowTrajectory(d_);
    EXPECT_EQ(d_->trajectoryRays.resultCount, 3) << "the last batch stands";
}

TEST_F(VariantDArcTest, RaysTheBatchDidNotAnswerCountAsFree) {
    ScopedAssertThrow assertThrow;
    RayQueryBatch& rays = d_->trajectoryRays;
    rays.valid = 1;
    rays.resultCount = 8;
    for (int32_t i = 0; i < CharacterVariantD::kArcRays; ++i) rays.hitCounts[i] = i >= 8 ? 1 : 0;
    CharacterVariantD::CollectTrajectoryResult(d_);
    EXPECT_EQ(d_->trajectoryClear, 1);
    rays.valid = 1;
    rays.resultCount = 9;
    CharacterVariantD::CollectTrajectoryResult(d_);
    EXPECT_EQ(d_->trajectoryClear, 0);
}

TEST(VariantDFlightTime, AZeroHorizontalSpeedTakesTheDefaultTime) {
    EXPECT_FLOAT_EQ(CharacterVariantD::FlightTime(Vec4{0, 0, 0, 1}, Vec4{0, 5, 0, 1}, Vec4{0, 9, 0, 0}),
                    1.0f);
    EXPECT_FLOAT_EQ(CharacterVariantD::FlightTime(Vec4{0, 0, 0, 1}, Vec4{6, 0, 8, 1}, Vec4{3, 1, 4, 0}),
                    2.0f);
}

TEST(VariantDProjectile, EachKindLaunchesWithItsKey) {
    const uint64_t cases[][2] = {{0x2a3164cb4a1c95d9, 0x5588ad085a1fc3df},
                                 {0xcb7e4696d38d13e3, 0xcddb9ff5a0da1f2b},
                                 {0xe11aca4625d26fa9, 0x63da9a692d8640c9},
                                 {0xf9236d1e24832c9a, 0x2490a725040ab6be},
                                 {0x1234, 0}};
    for (const auto& c : cases) EXPECT_EQ(CharacterVariantD::ProjectileKey(c[0]), c[1]) << std::hex << c[0];
}

TEST_F(VariantDArcTest, ALaunchedObjectFliesAndIsOnTheMovingList) {
    ScopedAssertThrow assertThrow;
    Projectile::ResetForTests();
    MovingObjects::Clear();
    Character held;
    d_->linkedObject = held.GetHandle();
    TargetSpec spec;
    Task51FAParams::Init(&spec);
    spec.pointFrozen = 1;
    spec.point = Vec4{8, 0, 0, 1};
    spec.pointParam = 12.0f;
    ASSERT_TRUE(CharacterVariantD::LaunchThrownObject(d_, spec));
    EXPECT_EQ(d_->linkedObject.Resolve(), nullptr) << "let go";
    const ProjectileFlight* flight = Projectile::FindFlight(held.GetHandle());
    ASSERT_NE(flight, nullptr);
    EXPECT_LE(flight->velocity.y, 20.0f);
    EXPECT_EQ(MovingObjects::Count(), 1);
    Projectile::StepAll(10.0f);
    EXPECT_EQ(MovingObjects::Count(), 0) << "a landed object leaves the list";
    Projectile::ResetForTests();
}

// The incoming scan: nothing qualifying chooses nothing; of two at the same distance the first
// in the list wins; a near one raises the higher priority.
TEST_F(VariantDArcTest, TheIncomingScanChoosesTheNearestQualifyingObject) {
    ScopedAssertThrow assertThrow;
    Character first;
    Character second;
    Character slow;
    const MovingObjectEntry slowOnly[] = {{Vec4{0, 1, 2, 1}, Vec4{0, 0, -0.1f, 0}, slow.GetHandle(), 0}};
    EXPECT_EQ(CharacterVariantD::ChooseIncoming(d_, slowOnly, 1).index, -1);
    const MovingObjectEntry away[] = {{Vec4{0, 1, 2, 1}, Vec4{0, 0, 10, 0}, first.GetHandle(), 0}};
    EXPECT_EQ(CharacterVariantD::ChooseIncoming(d_, away, 1).index, -1) << "moving away";

    const MovingObjectEntry twins[] = {{Vec4{0, 2.5f, 4, 1}, Vec4{0, 0, -10, 0}, first.GetHandle(), 0},
                                       {Vec4{0, 2.5f, -4, 1}, Vec4{0, 0, 10, 0}, second.GetHandle(), 0}};
    const CharacterVariantD::IncomingChoice choice = CharacterVariantD::ChooseIncoming(d_, twins, 2);
    EXPECT_EQ(choice.index, 0);
    EXPECT_NEAR(choice.distance, 0.0f, 1.0e-3f) << "both pass through the character's reach";

    MovingObjects::Clear();
    MovingObjects::Set(second.GetHandle(), Vec4{5, 2.5f, 4, 1}, Vec4{0, 0, -10, 0}, 0);
    CharacterVariantD::ScanIncomingObjects(d_);
    EXPECT_EQ(d_->targetRequest.entity.Resolve(), nullptr) << "passing 5 m away: beyond the react distance";
    MovingObjects::Clear();
    MovingObjects::Set(first.GetHandle(), Vec4{0, 2.5f, 4, 1}, Vec4{0, 0, -10, 0}, 0);
    CharacterVariantD::ScanIncomingObjects(d_);
    EXPECT_EQ(d_->targetRequest.entity.Resolve(), &first);
    EXPECT_EQ(d_->targetRequest.priority, 4);
    EXPECT_EQ(d_->targetRequest.expiry, clock_.now + CharacterVariantD::kIncomingRequestTime);
    MovingObjects::Clear();
}

// Of the spawn points, one whose owner matches the side wins over nearer ones that do not; among
// equals the nearer, and the earlier of equal distances.
TEST_F(VariantDTest, TheSpawnPointMatchingTheSideWins) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    d->transform.position = Vec4{0, 0, 0, 1};
    Character waiting;  // state 0: matches side 1
    waiting.scriptId = 501;
    waiting.stateWord = 0;
    Character busy;  // state 1: matches side 2
    busy.scriptId = 502;
    busy.stateWord = 1;
    auto answer = [](uint16_t id, uint32_t owner, float x, uint8_t apart = 0) {
        return InteractionPointAnswer{apart, id, owner, Vec4{x, 0, 0, 1}};
    };
    struct Case {
        const char* name;
        std::vector<InteractionPointAnswer> answers;
        int32_t side;
        int32_t expected;
    };
    const Case cases[] = {
        {"none", {}, 1, -1},
        {"side 0: the nearest", {answer(1, 501, 3), answer(2, 502, 1)}, 0, 1},
        {"the matching owner over a nearer one", {answer(1, 502, 1), answer(2, 501, 3)}, 1, 1},
        {"side 2 matches the busy owner", {answer(1, 501, 1), answer(2, 502, 3)}, 2, 1},
        {"a point set apart never matches", {answer(1, 501, 1, 1), answer(2, 0, 3)}, 1, 0},
        {"equal distances keep the earlier", {answer(1, 501, 2), answer(2, 501, 2)}, 1, 0},
        {"empty answers are skipped",
         {answer(InteractionPointAnswer::kEmpty, 501, 0), answer(2, 0, 5)},
         1,
         1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharacterVariantD::ChooseSpawnPoint(d, c.answers.data(),
                                                      static_cast<int32_t>(c.answers.size()), c.side),
                  c.expected)
            << c.name;
    const struct {
        uint64_t kind;
        uint32_t flags;
        int32_t side;
    } kinds[] = {{0x1f7698c061c208c9, 66, 0}, {0x2407637546e597a1, 1, 1},  {0x3fb6d7987b09ae82, 1, 2},
                 {0x69d88ef4b2618980, 1, 0},  {0xef3b788fe726687d, 64, 0}, {0x5, 0, 0}};
    for (const auto& k : kinds) {
        EXPECT_EQ(CharacterVariantD::SpawnPointFilterOf(k.kind).flags, k.flags) << std::hex << k.kind;
        EXPECT_EQ(CharacterVariantD::SpawnPointFilterOf(k.kind).side, k.side) << std::hex << k.kind;
    }
}

// An announced thrower entering the world takes the spawn point near it and, when the point
// asks for it, stands on it.
TEST_F(VariantDTest, WorldEntryTakesTheNearbySpawnPoint) {
    ScopedAssertThrow assertThrow;
    InteractionPoints::Reset();
    CharacterVariantD* d = Spawned();
    d->transform.position = Vec4{0, 0, 0, 1};
    Transform far{};
    far.position = Vec4{30, 0, 0, 1};
    Transform near{};
    near.position = Vec4{2, 0, 1, 1};
    InteractionPoints::PlaceOnObject(7, far, 19, 0);
    InteractionPoints::PlaceOnObject(8, near, 19, 0);
    InteractionPoints::SetFlags(8, CharacterVariantD::kSnapToPointFlag);
    PhaseResult result;
    d->OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(d->physicsActive, 1);
    EXPECT_EQ(CharacterVariantD::GetCounts().spawnPoints.load(), 1u);
    EXPECT_FLOAT_EQ(d->transform.position.x, 2.0f) << "placed on the point";
    EXPECT_FLOAT_EQ(d->transform.position.z, 1.0f);

    d->stepFlags |= 0x08;  // keeps its place
    d->transform.position = Vec4{0, 0, 0, 1};
    d->OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_FLOAT_EQ(d->transform.position.x, 0.0f);
    d->stepFlags = 0;
    d->worldFlags &= static_cast<uint8_t>(~Character::kPlayerTeamFlag);  // not announced
    d->OnEnterWorld(&result, nullptr, nullptr);
    EXPECT_FLOAT_EQ(d->transform.position.x, 0.0f);
    EXPECT_EQ(CharacterVariantD::GetCounts().spawnPoints.load(), 1u);
    InteractionPoints::Reset();
}

TEST_F(VariantDTest, TheKeyedFlagIsReadFromTheStore) {
    ScopedAssertThrow assertThrow;
    CharacterVariantD* d = Spawned();
    EXPECT_FALSE(CharacterVariantD::IsFlaggedInKeyedValues(d));
    const uint64_t key = CharacterVariantD::kFlaggedKey;
    for (const int32_t value : {2, 1}) {
        SortedKeyInsertResult inserted;
        LockedKeyVector::InsertOrAssign(d->GetKeyedStore(), &inserted, &key, TypedValue::MakeInt(value));
        EXPECT_EQ(CharacterVariantD::IsFlaggedInKeyedValues(d), value == 1) << value;
    }
    uint64_t answer = 0;
    EXPECT_EQ(*d->GetClassKey(&answer), CharacterVariantD::kClassKey);
    EXPECT_EQ(*d->GetTypeNameKey(&answer), CharacterVariantD::kTypeNameKey);
}

// The scalar source is switched to mode 1 with channel 1 on; probe B looks ahead by the spread
// of the two named points (none here: straight above the character).
TEST_F(VariantDTest, TheSpawnSetsTheScalarSourceAndProbeBLooksAhead) {
    ScopedAssertThrow assertThrow;
    ScalarSource source;
    auto owned = std::make_unique<CharacterVariantD>();
    CharacterVariantD* d = owned.get();
    owned_.push_back(std::move(owned));
    d->scalarSource = &source;
    d->clock = &clock_;
    Entity::CreateAnimationComponent(d);
    Entity::CreateEngineStateRecord(d);
    d->GetAnimationDriver()->skeleton = &bones_.skeleton;
    SpawnResult result;
    d->SpawnInit(&result, &params_.parameters);
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(source.mode, 1);
    EXPECT_EQ(source.channel, 1);
    EXPECT_EQ(source.channelOn, 1);
    d->transform.position = Vec4{0, 0, 5, 1};
    CharacterVariantD::UpdateProbeB(d);
    EXPECT_FLOAT_EQ(d->probeB.lastPoint.z, 5.0f);
    EXPECT_FLOAT_EQ(d->probeB.lastPoint.y, 0.5f);
    d->scalarSource = nullptr;
}

}  // namespace
