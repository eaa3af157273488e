/*
 * Follows pool points through their life on a clock the tests set by hand: CreatePoint puts a slot
 * in use, RefreshAroundPlayer turns it aged, and ExpireStale frees it once it is old and no
 * interaction holds it. Slot n answers to table index 8576 + n, which is how the tests get from an
 * index to its slot. Times are fixed point with 32 fractional bits, so 0x5a00000000 is 90 seconds
 * and one unit more is the smallest step past it.
 */
#include "targeting/pointquery/dynamic_point_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/interaction/interaction.h"
#include "engine/world/slot_pool.h"
#include "targeting/pointquery/tests/point_query_fixture.h"
#include "world/world_entity_manager.h"

namespace {

using DynamicPointPoolTest = PointQueryFixture;

constexpr GameTime kSecond = GameTime{1} << 32;

TEST_F(DynamicPointPoolTest, CreatingAPointNeedsAUsableBodyAndAFreeIndex) {
    DynamicPointPool* pool = GetDynamicPointPool();
    PhysicsScene scene{};
    scene.pointAnswer = 1;
    SceneBody body{0, &scene, nullptr, 0x77, 1};
    PhysicsScene tornDown{};
    tornDown.tearingDown = 1;
    SceneBody dying{0, &tornDown, nullptr, 1, 1};
    SceneBody orphan{SceneBody::kSubBody, &scene, nullptr, 1, 1};
    SceneBody noScene{0, nullptr, nullptr, 1, 1};
    // Refused in turn: no body, a body whose scene is being torn down, a sub-body with no root to
    // take a scene from, and a plain body without a scene.
    const SceneBody* badBodies[] = {nullptr, &dying, &orphan, &noScene};
    for (const SceneBody* bad : badBodies)
        EXPECT_EQ(DynamicPointPool::CreatePoint(pool, {1, 0, 0, 1}, bad), kNoPoint);

    clock_->time = 5 * kSecond;
    const uint16_t index = DynamicPointPool::CreatePoint(pool, {1, 0, 0, 1}, &body);
    // The refused bodies took no slot, so the first good one still gets slot 0. ASSERT stops the
    // test here because the lines below read through entry.
    ASSERT_EQ(index, 8576);
    const PointEntry* entry = PointTable::Find(GetPointTable(), index);
    EXPECT_EQ(PointEntry::Kind(entry), 1);
    EXPECT_EQ(entry->objectId, 0x77u);
    EXPECT_EQ(pool->slots[0].state, DynamicPointPool::kInUse);
    EXPECT_EQ(pool->slots[0].stamp, 5 * kSecond);

    // On moving ground (a body that may move, of several parts, where the scene answers 0).
    SceneBody moving{SceneBody::kMayMove, &scene, nullptr, 2, 3};
    scene.pointAnswer = 0;
    const uint16_t onMoving = DynamicPointPool::CreatePoint(pool, {2, 0, 0, 1}, &moving);
    EXPECT_EQ(PointEntry::Kind(PointTable::Find(GetPointTable(), onMoving)), 6);
    EXPECT_TRUE(PointTable::IsMoving(GetPointTable(), onMoving));

    // A sub-body makes its points in its root's scene.
    SceneBody sub{SceneBody::kSubBody, nullptr, &body, 3, 1};
    EXPECT_NE(DynamicPointPool::CreatePoint(pool, {3, 0, 0, 1}, &sub), kNoPoint);

    // This ends when creation finds no free index; a pool that handed out used slots again would
    // keep it looping for ever.
    while (DynamicPointPool::CreatePoint(pool, {4, 0, 0, 1}, &body) != kNoPoint) {
    }
    const DynamicPointPool before = *pool;
    EXPECT_EQ(DynamicPointPool::CreatePoint(pool, {5, 0, 0, 1}, &body), kNoPoint);  // full
    EXPECT_EQ(std::memcmp(&before, pool, sizeof(before)), 0);
    EXPECT_TRUE(DynamicPointPool::IsPointLive(pool, 8639));
    EXPECT_FALSE(DynamicPointPool::IsPointLive(pool, 100));
}

TEST_F(DynamicPointPoolTest, ARefreshNeedsMoreThanNinetySecondsSinceTheLast) {
    DynamicPointPool* pool = GetDynamicPointPool();
    PhysicsScene scene{};
    scene.pointAnswer = 1;
    SceneBody playerBody{0, &scene, nullptr, 1, 1};
    SceneBody wall{0, &scene, nullptr, 2, 1};
    WorldEntity player;
    player.transform.position = {0, 0, 10, 1};  // away from where the pool last refreshed
    SetPlayerCharacter(&player);
    SceneBodies::Bind(&player, &playerBody);
    // A wall 3 ahead (+z), in reach of the near probes.
    SpatialScene::AddBox({-1, -1, 13, 0}, {1, 1, 14, 0}, {&wall, 0, ~0u});

    // The pool starts with a last refresh time of 0, so the first step comes exactly 90 s later
    // and must do nothing, while the second is one unit past the limit. The refused call must not
    // record its time either, or the second step would come too soon.
    const struct {
        GameTime now;
        bool refreshed;
    } steps[] = {{0x5a00000000, false}, {0x5a00000001, true}};
    for (const auto& step : steps) {
        clock_->time = step.now;
        DynamicPointPool::RefreshAroundPlayer(pool, true);
        EXPECT_EQ(pool->slots[0].state == DynamicPointPool::kInUse, step.refreshed) << step.now;
    }
    const PointEntry* made = PointTable::Find(GetPointTable(), 8576);
    ASSERT_NE(made, nullptr);
    // The point lies on the wall's near face at z = 13, 3 ahead of the player at z = 10, and
    // carries the wall's id 2 rather than the player's 1.
    EXPECT_NEAR(made->position.z, 13.0f, 1e-4f);
    EXPECT_EQ(made->objectId, 2u);
    EXPECT_EQ(pool->lastRefreshTime, 0x5a00000001);

    // The next refresh ages what is in use (and makes the point afresh beside it).
    player.transform.position = {0, 0, 7, 1};  // moved enough
    clock_->time = 0x5a00000001 + 0x5a00000001;
    DynamicPointPool::RefreshAroundPlayer(pool, true);
    EXPECT_EQ(pool->slots[0].state, DynamicPointPool::kAged);
    SceneBodies::Bind(&player, nullptr);
}

// Expiry reads the slots under the dynamic lock, so a refresh ages them only once it holds it.
TEST_F(DynamicPointPoolTest, ARefreshAgesNothingBeforeItHoldsTheDynamicLock) {
    DynamicPointPool* pool = GetDynamicPointPool();
    PhysicsScene scene{};
    scene.pointAnswer = 1;
    SceneBody playerBody{0, &scene, nullptr, 1, 1};
    WorldEntity player;
    player.transform.position = {0, 0, 10, 1};
    SetPlayerCharacter(&player);
    SceneBodies::Bind(&player, &playerBody);
    ASSERT_NE(DynamicPointPool::CreatePoint(pool, {1, 0, 0, 1}, &playerBody), kNoPoint);
    clock_->time = 0x5a00000001;

    PointTable* table = GetPointTable();
    // Held shared, the lock keeps the refresh waiting as a writer for as long as the test needs to
    // look at the slot.
    table->dynamicLock.LockShared();
    std::thread refresh([pool] { DynamicPointPool::RefreshAroundPlayer(pool, true); });
    // Once the refresh waits for the lock, whatever it does before taking it is done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a refresh that never asks for the lock into a failed check instead of an
    // endless wait.
    while (!table->dynamicLock.HasWaitingWriter() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // Both values are read before UnlockShared, because after it the writer goes ahead, stops
    // waiting and ages the slot.
    const bool waited = table->dynamicLock.HasWaitingWriter();
    const int32_t stateWhileHeld = pool->slots[0].state;
    table->dynamicLock.UnlockShared();
    refresh.join();
    // Asserted after the join, since leaving the test with a joinable std::thread would end the
    // process through std::terminate.
    ASSERT_TRUE(waited);
    EXPECT_EQ(stateWhileHeld, DynamicPointPool::kInUse);
    EXPECT_EQ(pool->slots[0].state, DynamicPointPool::kAged);
    SceneBodies::Bind(&player, nullptr);
}

TEST_F(DynamicPointPoolTest, AnAgedPointExpiresAfterMoreThan330SecondsUnlessAnInteractionUsesIt) {
    DynamicPointPool* pool = GetDynamicPointPool();
    PhysicsScene scene{};
    scene.pointAnswer = 1;
    SceneBody body{0, &scene, nullptr, 1, 1};
    const uint16_t kept = DynamicPointPool::CreatePoint(pool, {1, 0, 0, 1}, &body);
    const uint16_t freed = DynamicPointPool::CreatePoint(pool, {2, 0, 0, 1}, &body);
    const uint16_t fresh = DynamicPointPool::CreatePoint(pool, {3, 0, 0, 1}, &body);
    // Written straight into the slots with stamp 0, so that no refresh is needed to age them; the
    // third point is left in use for comparison.
    pool->slots[kept - 8576] = {0, DynamicPointPool::kAged};
    pool->slots[freed - 8576] = {0, DynamicPointPool::kAged};

    // A pooled character whose interaction uses the kept point.
    void* memory = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
    // Built in raw storage aligned to 128, so the test has to call the destructor itself and free
    // the memory with the same alignment.
    WorldEntityManager* manager = WorldEntityManager::Construct(memory);
    WorldEntityManager::Init(manager);
    ServiceLocator::Register(16, manager, sizeof(WorldEntityManager));
    WorldEntity user;
    auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&manager->entityPool));
    ASSERT_NE(record, nullptr);
    EntityHandle::FromEntity(&record->handle, &user);
    InteractionRecord::Init(&record->interaction);
    record->interaction.pointId = kept;

    clock_->time = 0x14a00000000;  // exactly 330 s: nothing goes yet
    DynamicPointPool::ExpireStale(pool);
    EXPECT_EQ(pool->slots[freed - 8576].state, DynamicPointPool::kAged);
    clock_->time = 0x14a00000001;
    DynamicPointPool::ExpireStale(pool);
    EXPECT_EQ(pool->slots[freed - 8576].state, DynamicPointPool::kFree);
    EXPECT_EQ(PointTable::Find(GetPointTable(), freed), nullptr);
    EXPECT_EQ(pool->slots[kept - 8576].state, DynamicPointPool::kAged);
    EXPECT_EQ(pool->slots[fresh - 8576].state, DynamicPointPool::kInUse);
    // The first frame after the use ends frees it.
    record->interaction.pointId = InteractionRecord::kNoPoint;
    // The clock has not moved since the last call: the kept slot was already past 330 s and the
    // interaction alone held it back.
    DynamicPointPool::ExpireStale(pool);
    EXPECT_EQ(pool->slots[kept - 8576].state, DynamicPointPool::kFree);

    // 7 is none of the slot states, and expiry asserts on it; the fixture turns that assert into
    // an exception.
    pool->slots[5].state = 7;
    EXPECT_THROW(DynamicPointPool::ExpireStale(pool), AssertionFailure);
    pool->slots[5].state = DynamicPointPool::kFree;
    // Unregistered before it is released, so that nothing can look up a manager that is going
    // away.
    ServiceLocator::Register(16, nullptr, 0);
    WorldEntityManager::Release(manager);
    manager->~WorldEntityManager();
    ::operator delete (memory, std::align_val_t{128});
}

TEST_F(DynamicPointPoolTest, InitWithoutTheClockServiceStopsAtLineThirty) {
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    int32_t line = 0;
    // The hook lambda captures nothing, so it reaches the local variable through this static
    // pointer.
    static int32_t* reported;
    reported = &line;
    const AssertReportHook previous = GetAssertReportHook();
    SetAssertReportHook([](const char*, const char*, const char*, int at, const char*) {
        *reported = at;
        // Throwing leaves Init at the failed check, so no later check can overwrite the reported
        // line.
        throw AssertionFailure("", "", "");
    });
    EXPECT_THROW(DynamicPointPool::Init(GetDynamicPointPool()), AssertionFailure);
    SetAssertReportHook(previous);
    EXPECT_EQ(line, 30);
    ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
}

}  // namespace

namespace {

TEST_F(DynamicPointPoolTest, InitMakesThePoolTheTablesSourceAndCollectingTakesLiveSlotsUpToTheMost) {
    void* before = GetPointTable()->dynamicSource;
    auto own = std::make_unique<DynamicPointPool>();
    DynamicPointPool::Init(own.get());
    EXPECT_EQ(GetPointTable()->dynamicSource, own.get());
    // Put back before own is destroyed at the end of the test, or the table would keep a pointer
    // to a dead pool.
    PointTable::RegisterDynamicSource(GetPointTable(), before);

    DynamicPointPool* pool = GetDynamicPointPool();
    PhysicsScene scene{};
    scene.pointAnswer = 1;
    SceneBody body{0, &scene, nullptr, 0x77, 1};
    for (float x : {1.0f, 2.0f, 3.0f})
        ASSERT_NE(DynamicPointPool::CreatePoint(pool, {x, 0, 0, 1}, &body), kNoPoint);
    // This takes a slot number, not a table index: slot 1 is point 8577.
    DynamicPointPool::FreePoint(pool, 1, 0);
    uint16_t out[4] = {};
    ASSERT_EQ(DynamicPointPool::CollectPoints(pool, out, 4, 0, nullptr), 2);
    EXPECT_EQ(out[0], 8576);
    EXPECT_EQ(out[1], 8578) << "the freed slot is passed over";
    EXPECT_EQ(DynamicPointPool::CollectPoints(pool, out, 1, 0, nullptr), 1);
}

}  // namespace
