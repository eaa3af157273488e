#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "engine/core/services.h"
#include "engine/players/player_registry.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/developer_selection.h"
#include "engine/world/engine_controller.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world_queries.h"
#include "entities/base/class_registry.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_registry.h"
#include "knowledge/actor_coordinator.h"
#include "navigation/path_graph.h"
#include "tasks/data_record_registry.h"
#include "world/tests/world_fixture.h"
#include "world/world_controller.h"

namespace {

// Keeps only the first argument of a table event, which is where the value 7 of the component
// event test arrives.
class CountingComponent : public TableComponent {
public:
    void Refresh() override { ++refreshes; }
    void OnTableEvent(uint64_t a, uint64_t, uint64_t) override { lastEvent = a; }
    int32_t refreshes = 0;
    uint64_t lastEvent = 0;
};

// Returns the same component for both lookups, so one counter object sees refreshes and events.
// The table does not own it.
class OneComponentTable : public CharacterComponentTable {
public:
    TableComponent* GetRefreshComponent() const override { return component; }
    TableComponent* GetEventComponent() const override { return component; }
    CountingComponent* component = nullptr;
};

class EventCharacter : public Character {
public:
    void HandleMessage(NamedMessage* message) override { lastMessage = message->id; }
    // The count goes up before the callback runs, so the event is recorded even when the callback
    // changes the world.
    void OnWorldEvent() override {
        ++worldEvents;
        if (onEvent) onEvent();
    }
    int32_t worldEvents = 0;
    uint64_t lastMessage = 0;
    std::function<void()> onEvent;
};

class CountingPlayer : public PlayerObject {
public:
    void OnWorldEvent() override { ++events; }
    void Reset() override { ++resets; }
    int32_t events = 0;
    int32_t resets = 0;
};

// A registered family-A entity the engine owns (a world reset destroys it).
FamilyAEntity* RegisterFamilyA() {
    // No test deletes the entity itself. A world reset or the DestroyAll in TearDown does, so a
    // test that resets the world should keep a handle and not this pointer.
    auto* entity = new FamilyAEntity;
    entity->engineOwned = 1;
    FamilyARegistry::Register(&entity->registrySlot, entity, 0, 0.0f);
    return entity;
}

class WorldControllerTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The controller's static calls are not handed a manager, so the fixture's one is offered
        // as a service.
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
    }
    // The base fixture goes last, because the steps before it still use its characters and
    // manager.
    void TearDown() override {
        // Component tables and snapshots are locals of the tests and have ended by now, so the
        // characters must stop pointing at them before they are destroyed.
        for (const auto& c : characters_) {
            c->componentTable = nullptr;
            c->attachedState = nullptr;
        }
        // The handle is global. Clearing it lets the next test begin with no controller spawned.
        if (WorldEntity* controller = worldControllerHandle.Resolve()) Entity::Destroy(controller);
        worldControllerHandle.Clear();
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        FamilyARegistry::DestroyAll(GetFamilyARegistry());
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        ResetWorldQueries();
        FrameTimeRing::Reset(GetFrameTimeRing());
        DebugContext::ClearSelection(GetDebugContext());
        WorldFixture::TearDown();
    }
};

TEST_F(WorldControllerTest, EveryEventReachesEveryEntityFamilyAObjectAndKindZeroPlayer) {
    EventCharacter* a = EnterAt<EventCharacter>(0.0f);
    EventCharacter* dormant = EnterAt<EventCharacter>(0.0f);
    dormant->poolFlags |= kDormantFlag;
    Settle();
    // A family-A entity is reached through its attached object, so the event shows up there as a
    // Notify call.
    struct Attached : EngineController {
        Attached() : EngineController(nullptr) {}
        void Notify() override { ++notified; }
        int32_t notified = 0;
    } attached;
    FamilyAEntity* member = RegisterFamilyA();
    member->attachedObject = &attached;
    CountingPlayer kind0, kind1;
    kind1.kind = 1;
    PlayerRegistry::Add(GetPlayerRegistry(), &kind0, false);
    PlayerRegistry::Add(GetPlayerRegistry(), &kind1, false);

    // One event with no special meaning here and two that also do work of their own. All three
    // must be forwarded, hence the counts of 3.
    const uint64_t events[] = {0x1234, WorldEvent::ResetModuleMasks, WorldEvent::NotifyPlayer};
    for (uint64_t event : events) WorldControllerEntity::OnEvent(event, 0, 0);
    EXPECT_EQ(a->worldEvents, 3);
    EXPECT_EQ(dormant->worldEvents, 3);  // filter 7 takes dormant entities too
    EXPECT_EQ(attached.notified, 3);
    EXPECT_EQ(kind0.events, 3);
    // Only players of kind 0 receive world events, though both are registered.
    EXPECT_EQ(kind1.events, 0);
    // A depth of zero shows that the walk gave back each shared hold it took on the world lock.
    EXPECT_EQ(manager_->worldLock.SharedDepthOfThisThread(), 0);
}

// The reset rebuilds the mask from the modules the type lists: modules 0 and 2 give bits 0 and 2,
// so 0xff becomes 1 + 4 = 0x5.
TEST_F(WorldControllerTest, NamedEventsResetMasksAndReachTableComponents) {
    // A type that lists modules 0 and 2, filed where the reset looks it up again.
    const TypeModuleEntry modules[] = {{0, {}, 0, 0}, {2, {}, 0, 0}};
    const TypeModuleList list{modules, 2};
    CharacterTypeRecord type;
    type.modules = &list;
    const uint64_t typeKey = 0x77;
    void* const typeRecords[] = {const_cast<CharacterTypeRecord*>(&type)};
    // Keys and records are parallel arrays of length one, so looking up typeKey yields the type
    // above.
    const DataRecordTable typeTable{1, &typeKey, typeRecords};
    DataRecordRegistry registry{nullptr, &typeTable};
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry);

    Character* a = EnterAt(0.0f);
    CharacterTypeRef::FromKey(&a->typeRef, typeKey, nullptr);
    a->behaviourState = BehaviourStateRecord::Create();
    a->behaviourState->enableMask = 0xff;
    CountingComponent component;
    OneComponentTable table;
    table.component = &component;
    a->componentTable = &table;
    Settle();

    WorldControllerEntity::OnEvent(WorldEvent::ResetModuleMasks, 0, 0);
    EXPECT_EQ(a->behaviourState->enableMask, 0x5u);
    // The registry is a local, so its name is taken out again once the mask reset has used it.
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDataRecordRegistryName);
    WorldControllerEntity::OnEvent(WorldEvent::RefreshComponents, 0, 0);
    EXPECT_EQ(component.refreshes, 1);
    // Two events have been sent by now and the count is one, so not each event is recorded.
    EXPECT_EQ(GetWorldControllerEngine()->eventsRecorded, 1u);

    // An unrelated id leaves the component untouched, so the 7 below can only come from the
    // matching id.
    WorldControllerEntity::OnComponentEvent(0x9999, 0, 0, 7, 0, 0);
    EXPECT_EQ(component.lastEvent, 0u);
    WorldControllerEntity::OnComponentEvent(WorldEvent::ComponentEvent, 0, 0, 7, 0, 0);
    EXPECT_EQ(component.lastEvent, 7u);
}

// What counts is whether the global handle still resolves, not whether it was ever set: after
// Destroy it resolves to null without being cleared, and the next call spawns again.
TEST_F(WorldControllerTest, EnsureSpawnedSpawnsOnceAndAgainAfterTheControllerIsGone) {
    WorldControllerEntity::EnsureSpawned();
    WorldEntity* first = worldControllerHandle.Resolve();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(CheckedCast<WorldControllerEntity>(first), nullptr);
    WorldControllerEntity::EnsureSpawned();
    EXPECT_EQ(worldControllerHandle.Resolve(), first);

    Entity::Destroy(first);
    EXPECT_EQ(worldControllerHandle.Resolve(), nullptr);
    WorldControllerEntity::EnsureSpawned();
    EXPECT_NE(worldControllerHandle.Resolve(), nullptr);
}

// The ray starts at the origin and its vector gives both direction and reach. The sphere at z = 20
// with radius 1 is met at 19, ahead of the one at 50. The third sphere is closer to the origin but
// 10 off the axis, so it is missed.
TEST_F(WorldControllerTest, PickAlongRayTakesTheNearestSphereHit) {
    EntityHandle out;
    WorldControllerEntity::PickAlongRay(&out, {0, 0, 0, 1}, {0, 0, 100, 0});
    EXPECT_EQ(out, EntityHandle{});

    CharacterSnapshot nearShot, farShot;
    Character* farOne = EnterAt(0.0f);
    Character* nearOne = EnterAt(0.0f);
    Character* beside = EnterAt(0.0f);
    CharacterSnapshot besideShot;
    farShot.sphereCentre = {0, 0, 50, 1};
    nearShot.sphereCentre = {0, 0, 20, 1};
    besideShot.sphereCentre = {10, 0, 5, 1};
    for (CharacterSnapshot* s : {&farShot, &nearShot, &besideShot}) s->sphereRadius = 1.0f;
    farOne->attachedState = &farShot;
    nearOne->attachedState = &nearShot;
    beside->attachedState = &besideShot;
    Settle();

    WorldControllerEntity::PickAlongRay(&out, {0, 0, 0, 1}, {0, 0, 100, 0});
    EXPECT_EQ(out, nearOne->GetHandle());
    // A reach of 10 ends before the nearest surface at 19.
    WorldControllerEntity::PickAlongRay(&out, {0, 0, 0, 1}, {0, 0, 10, 0});  // too short
    EXPECT_EQ(out, EntityHandle{});

    // The update picks along the camera ray only on a pick click with the switch on.
    nearOne->scriptId = 0x42;
    WorldControllerEngine* engine = GetWorldControllerEngine();
    engine->pickingSwitch = 1;
    // The switch is on but there is no click yet, so nothing is selected.
    WorldControllerEntity::UpdatePicking(0, 0);
    EXPECT_EQ(GetDebugContext()->selectionCount, 0);
    clock_->pickInput = 0x2;
    WorldControllerEntity::UpdatePicking(0, 0);
    ASSERT_EQ(GetDebugContext()->selectionCount, 1);
    // The selection stores the entity's script id, not its handle, which is why an id was assigned
    // above.
    EXPECT_EQ(GetDebugContext()->selection[0], 0x42u);
}

// With a time scale of 0 the manager still notes the frame step, but the ring takes nothing and
// the counter keeps its 9.
TEST_F(WorldControllerTest, FrameTimeRingTakesTheCounterWhileTheClockRunsAndDropsTheOldest) {
    FrameTimeRing* ring = GetFrameTimeRing();
    clock_->frameStepSeconds = 0.25f;
    clock_->timeScale = 0.0f;
    FrameTimeCounter = 9;
    FrameTimeRing::Update(manager_);
    EXPECT_FLOAT_EQ(manager_->lastFrameStep, 0.25f);
    EXPECT_EQ(ring->count, 0u);
    EXPECT_EQ(FrameTimeCounter, 9u);

    clock_->timeScale = 1.0f;
    // Writes the values 0 to kCapacity + 1, two more than fit. The values 0 and 1 fall out, so the
    // oldest left is 2 and the newest kCapacity + 1.
    for (uint64_t i = 0; i < FrameTimeRing::kCapacity + 2; ++i) {
        FrameTimeCounter = i;
        FrameTimeRing::Update(manager_);
    }
    // The counter is set back to zero once its value has gone into the ring.
    EXPECT_EQ(FrameTimeCounter, 0u);
    ASSERT_EQ(ring->count, FrameTimeRing::kCapacity);
    EXPECT_EQ(FrameTimeRing::At(ring, 0), 2u);
    EXPECT_EQ(FrameTimeRing::At(ring, FrameTimeRing::kCapacity - 1), FrameTimeRing::kCapacity + 1);
}

TEST_F(WorldControllerTest, WorldResetEmptiesTheWorldsRegistries) {
    ActorCoordinator coordinator;
    CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    // Only the handle is kept, because the reset destroys the entity and a pointer would dangle.
    const EntityHandle member = RegisterFamilyA()->GetHandle();
    CountingPlayer kind1;
    kind1.kind = 1;
    PlayerRegistry::Add(GetPlayerRegistry(), &kind1, false);
    manager_->pendingActionCount = 2;
    GetPathGraph()->nodeCount = 3;

    WorldControllerEntity::OnWorldReset(0, 0);
    EXPECT_EQ(GetPathGraph()->nodeCount, 0);
    EXPECT_EQ(GetCoordinatorRegistry()->occupancy, 0u);
    EXPECT_EQ(FamilyARegistry::Count(GetFamilyARegistry()), 0);
    EXPECT_FALSE(member.IsValid());  // the reset destroyed the family's entities
    // The reset reaches a player of kind 1, which the forwarding of world events leaves out.
    EXPECT_EQ(kind1.resets, 1);
    EXPECT_EQ(manager_->pendingActionCount, 0);
}

// An entity's world-event operation may take others out of the world; the forwarding walk
// lets the world lock go first and skips what is gone.
TEST_F(WorldControllerTest, AWorldEventThatRemovesAnEntityNeverReachesIt) {
    // The first entity removes the second while the event is being passed on; the third shows that
    // the walk carries on afterwards.
    EventCharacter* first = EnterAt<EventCharacter>(0.0f);
    EventCharacter* second = EnterAt<EventCharacter>(0.0f);
    EventCharacter* third = EnterAt<EventCharacter>(0.0f);
    Settle();
    first->onEvent = [&] {
        {
            // Taking the lock exclusively from inside the event works only if the walk no longer
            // holds it shared.
            ScopedExclusiveLock hold(&manager_->worldLock);
            SlotPool::Free(&manager_->entityPool,
                           WorldEntityManager::FindRecordOfHandle(manager_, second->GetHandle()));
        }
        // The pool record is freed first, so the pool no longer lists the character when it is
        // destroyed here. From then on second dangles, and the test does not touch it again.
        std::erase_if(characters_, [&](const auto& owned) { return owned.get() == second; });
    };

    WorldControllerEntity::OnEvent(0x1234, 0, 0);
    EXPECT_EQ(first->worldEvents, 1);
    EXPECT_EQ(third->worldEvents, 1);
    EXPECT_EQ(manager_->worldLock.SharedDepthOfThisThread(), 0);
}

// The message goes to the player whether or not the switch is on; the switch adds only the
// engine's notification count.
TEST_F(WorldControllerTest, ThePlayerEventMessagesThePlayerAndSignalsOnlyWhenSwitchedOn) {
    EventCharacter player;
    SetPlayerCharacter(&player);
    WorldControllerEngine* engine = GetWorldControllerEngine();
    WorldControllerEntity::OnEvent(WorldEvent::NotifyPlayer, 0, 0);
    EXPECT_EQ(player.lastMessage, kPlayerNotifyMessage);
    EXPECT_EQ(engine->notifications, 0u);
    engine->notificationSwitch = 1;
    WorldControllerEntity::OnEvent(WorldEvent::NotifyPlayer, 0, 0);
    EXPECT_EQ(engine->notifications, 1u);
    WorldControllerEntity::OnEvent(0x1234, 0, 0);  // other events do not signal
    EXPECT_EQ(engine->notifications, 1u);
}

// Create must hand out a cleared object aligned to 32 bytes. MarkMoved then stores the new
// transform, clears one bit of flags2 and sets the moved flag in flags3.
TEST_F(WorldControllerTest, TheFactoryBuildsAClearedControllerThatDestroyFrees) {
    auto* controller = static_cast<WorldControllerEntity*>(WorldControllerEntity::Create(nullptr, nullptr));
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(CheckedCast<WorldControllerEntity>(controller), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(controller) % 32, 0u);
    EXPECT_EQ(controller->flags3, 0);

    controller->flags2 = 0xff;
    Transform moved;
    Transform::InitIdentity(&moved);
    moved.position = {1.0f, 2.0f, 3.0f, 1.0f};
    WorldControllerEntity::MarkMoved(controller, moved, 0);
    // From 0xff only bit 7 is cleared; the other seven stay set.
    EXPECT_EQ(controller->flags2, 0x7f);
    EXPECT_EQ(controller->flags3, WorldControllerEntity::kMovedSetFlag);
    EXPECT_EQ(controller->transform.position.y, 2.0f);
    WorldControllerEntity::Destroy(controller, 1);  // the sanitizer build reports a leak otherwise
}

// What the engine ray of a pick reports: one entity at a distance.
EntityHandle rayHit;
float rayDistance = 0.0f;
// A plain function cannot capture a test's locals, so the result to report travels through the two
// variables above. It reports success whatever they hold, so an empty rayHit is how a test says
// that nothing was hit.
bool CastToRayHit(const Vec4&, const Vec4&, EntityHandle* hit, float* distance) {
    *hit = rayHit;
    *distance = rayDistance;
    return true;
}

// Three sources compete by distance: the engine ray, a snapshot sphere met at 20 - 1 = 19 and a
// family-A body met at 10 - 1 = 9. The ray's entity wins only if it can be picked and lies nearer
// than 9 without being behind the origin.
TEST_F(WorldControllerTest, PickAlongRayWeighsTheEngineRaySnapshotsAndFamilyABodiesByDistance) {
    SetPickRayCast(CastToRayHit);
    Character* shot = EnterAt(0.0f);
    CharacterSnapshot snapshot;
    snapshot.sphereCentre = {0, 0, 20, 1};
    snapshot.sphereRadius = 1.0f;
    shot->attachedState = &snapshot;
    Settle();
    // Neither of these two is entered into the world, so a pick can find them only through the
    // engine ray.
    Character rayCharacter;
    WorldEntity notPickable;
    FamilyAEntity& bodyOwner = *RegisterFamilyA();
    PhysicsBody body;
    body.sphereCentre = {0, 0, 10, 1};
    body.sphereRadius = 1.0f;
    bodyOwner.physicsBody = &body;
    // A family-A body takes part only while its owner is in view.
    Entity::SetInView(&bodyOwner, true);

    struct Case {
        const WorldEntity* rayEntity;
        float rayAt;
        const WorldEntity* picked;
    };
    const Case cases[] = {
        {&rayCharacter, 5.0f, &rayCharacter},  // nearer than every sphere
        {&rayCharacter, 30.0f, &bodyOwner},    // the family-A body at 9 beats the snapshot at 19
        {&notPickable, 1.0f, &bodyOwner},      // neither a character nor a prop
        {&rayCharacter, -1.0f, &bodyOwner},    // behind the origin
    };
    for (const Case& c : cases) {
        rayHit = EntityHandle::FromEntity(c.rayEntity);
        rayDistance = c.rayAt;
        EntityHandle out;
        WorldControllerEntity::PickAlongRay(&out, {0, 0, 0, 1}, {0, 0, 100, 0});
        EXPECT_EQ(out, EntityHandle::FromEntity(c.picked)) << "ray at " << c.rayAt;
    }
    // A body the engine does not see is passed over.
    Entity::SetInView(&bodyOwner, false);
    rayHit.Clear();
    EntityHandle unseen;
    WorldControllerEntity::PickAlongRay(&unseen, {0, 0, 0, 1}, {0, 0, 100, 0});
    // With the ray's hit cleared and the body out of view, the snapshot at 19 is the only
    // candidate left.
    EXPECT_EQ(unseen, shot->GetHandle());
    Entity::ForgetTargets(&bodyOwner);

    // The entity is brought back into view without its body, so this time the missing body alone
    // keeps it from being picked.
    bodyOwner.physicsBody = nullptr;
    Entity::SetInView(&bodyOwner, true);
    rayHit.Clear();
    EntityHandle out;
    WorldControllerEntity::PickAlongRay(&out, {0, 0, 0, 1}, {0, 0, 100, 0});
    EXPECT_EQ(out, shot->GetHandle());  // a registered entity without a body is not picked
    Entity::ForgetTargets(&bodyOwner);
    // The hook stays in place until it is replaced, so it is removed before other tests pick along
    // a ray.
    SetPickRayCast(nullptr);
}

}  // namespace
