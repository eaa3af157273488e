/*
 * Drives the frame decision and the frame step of family-A entities with hand-set frame counters,
 * and checks which frames update an entity and what a skipped frame leaves behind. The cadence
 * tests turn nine frames into a string of digits that is compared with a table. The later tests
 * follow an entity through sleep, the render object's callback while asleep, waking, and the view
 * test that ends in removal. Clock, registry switches and render object table are shared, so what
 * a case sets there is put back before it can affect another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/playback_object.h"
#include "engine/render/display_component.h"
#include "engine/render/frame.h"
#include "engine/render/render_object.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/physics_service.h"
#include "engine/world/world.h"
#include "families/entity/family_a_component.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/tests/family_a_fixture.h"
#include "navigation/inventory.h"

namespace {

// Gives the test control over the id, which decides on which frame of its cadence an entity is
// updated.
class IdFamilyA : public FamilyAEntity {
public:
    uint64_t GetId() const override { return id; }
    uint64_t id = 0;
};

class FamilyAFrameStepTest : public FamilyAFixture {
protected:
    void SetUp() override {
        FamilyAFixture::SetUp();
        physics_ = std::make_unique<PhysicsService>();
        PhysicsService::SetUp(physics_.get());
        ServiceLocator::Register(17, physics_.get(), sizeof(PhysicsService));
    }
    void TearDown() override {
        // Render objects go back to the table while their entities still exist; the base TearDown
        // destroys the registered entities.
        for (RenderObject* object : objects_) RenderObjectTable::Release(GetRenderObjectTable(), object);
        ServiceLocator::Register(17, nullptr, 0);
        FamilyAFixture::TearDown();
    }

    // An entity the cadence may skip, in movement mode 0 and visible.
    IdFamilyA* Cadenced(uint64_t id) {
        IdFamilyA* entity = Make<IdFamilyA>();
        entity->id = id;
        entity->flags2 |= FamilyAEntityBase::kCadenceFlag;
        // Clears the whole byte, since the always-update and forced-update bits live in it and
        // either would beat the cadence.
        entity->flagsD = 0;
        entity->flagsA |= FamilyAEntity::kVisible;
        return entity;
    }

    RenderObject* GiveRenderObject(FamilyAEntity* entity) {
        RenderObject* object = RenderObjectTable::Acquire(GetRenderObjectTable(), entity);
        objects_.push_back(object);
        entity->renderObject = object;
        return object;
    }

    std::unique_ptr<PhysicsService> physics_;
    std::vector<RenderObject*> objects_;
};

// The frames out of 0..8 in which the entity is updated, and those with skipNext false.
std::string Frames(FamilyAEntity* entity, FrameState* clock, bool wantSkipNextFalse) {
    std::string frames;
    for (uint64_t f = 0; f < 9; ++f) {
        clock->frameCounter = f;
        bool skipNext = true;
        const bool update = FamilyAEntity::ShouldUpdateThisFrame(entity, &skipNext);
        // One digit a frame, which stays readable because the loop ends at 8: updates in frames 2
        // and 7 give "27".
        if (wantSkipNextFalse ? !skipNext : update) frames += std::to_string(f);
    }
    return frames;
}

// An entity is updated when frame mod cadence equals id mod cadence. For id 4 and cadence 3 that
// is 4 mod 3 = 1, so frames 1, 4 and 7; skipNext is false in the frame just before an update, here
// 0, 3 and 6. Distance 30 is beyond far and gives cadence 3, 15 lies between and gives 2, 5 is
// nearer than near and gives 1. With the flagsE bit clear the distance is ignored and the cadence
// is 5.
TEST_F(FamilyAFrameStepTest, TheCadenceSpreadsEntitiesByIdOverItsFrames) {
    struct Case {
        const char* name;
        uint64_t id;
        float viewDistance;
        uint8_t flagsE;
        const char* updated;
        const char* skipNextFalse;
    };
    // Near 10, far 20; the distance picks 1, 2 or 3 only while on screen three frames ago.
    const Case cases[] = {
        {"cadence 3, id mod 3 = 1", 4, 30.0f, 0x08, "147", "036"},
        {"cadence 2", 3, 15.0f, 0x08, "1357", "02468"},
        {"cadence 1", 3, 5.0f, 0x08, "012345678", "012345678"},
        {"cadence 5 without the on-screen bit", 7, 30.0f, 0x00, "27", "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdFamilyA* entity = Cadenced(c.id);
        entity->lodDistanceNear = 10.0f;
        entity->lodDistanceFar = 20.0f;
        entity->viewDistance = c.viewDistance;
        entity->flagsE = c.flagsE;
        EXPECT_EQ(Frames(entity, clock_, false), c.updated);
        EXPECT_EQ(Frames(entity, clock_, true), c.skipNextFalse);
    }
}

// Every case starts from an entity with id 7 in cadence 5, updated in frames 2 and 7, and applies
// its own change. A result of "27" means that the cadence stayed in force, all nine digits mean
// that it was bypassed, and an empty string means no update at all. The near case gives "147",
// which is cadence 3 with 7 mod 3 = 1.
TEST_F(FamilyAFrameStepTest, ModesAndSwitchesThatUpdateEveryFrameOrNever) {
    struct Case {
        const char* name;
        int32_t mode;
        void (*arrange)(FamilyAEntity*, FamilyARegistry*);
        const char* updated;
    };
    const Case cases[] = {
        {"mode 0 by the cadence", 0, [](FamilyAEntity*, FamilyARegistry*) {}, "27"},
        {"mode 1", 1, [](FamilyAEntity*, FamilyARegistry*) {}, "012345678"},
        {"mode 6", 6, [](FamilyAEntity*, FamilyARegistry*) {}, "012345678"},
        {"mode 8 is outside -1..7", 8, [](FamilyAEntity*, FamilyARegistry*) {}, "012345678"},
        {"mode -2 is outside -1..7", -2, [](FamilyAEntity*, FamilyARegistry*) {}, "012345678"},
        {"never by the cadence", 2, [](FamilyAEntity* e, FamilyARegistry*) { e->flagsA |= 0x02; }, ""},
        {"cadence flag clear", 0, [](FamilyAEntity* e, FamilyARegistry*) { e->flags2 = 0; }, "012345678"},
        {"update-all switch", 0, [](FamilyAEntity*, FamilyARegistry* r) { r->updateAllSwitch = 1; },
         "012345678"},
        {"always-update flag", 0, [](FamilyAEntity* e, FamilyARegistry*) { e->flagsD |= 0x40; }, "012345678"},
        {"cadence by distance, out of view", 0,
         [](FamilyAEntity* e, FamilyARegistry* r) {
             r->cadenceByDistance = 1;
             e->flagsA &= static_cast<uint8_t>(~FamilyAEntity::kVisible);
         },
         "27"},
        {"cadence by distance, in view and near", 0,
         [](FamilyAEntity*, FamilyARegistry* r) { r->cadenceByDistance = 1; }, "147"},
        {"mode 7 without a family component", 7, [](FamilyAEntity*, FamilyARegistry*) {}, "27"},
        {"mode 7 with a family component below the threshold", 7,
         [](FamilyAEntity* e, FamilyARegistry*) {
             static FamilyAComponent low;
             low.value = 0.1f;
             e->familyComponent = &low;
         },
         "012345678"},
        {"disabled with a player", 0,
         [](FamilyAEntity* e, FamilyARegistry*) {
             static PlaybackObject player;
             e->flagsB |= FamilyAEntity::kEventsBlocked;
             e->player = &player;
         },
         "012345678"},
        {"disabled without a player", 0,
         [](FamilyAEntity* e, FamilyARegistry*) { e->flagsB |= FamilyAEntity::kEventsBlocked; }, "27"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdFamilyA* entity = Cadenced(7);
        entity->motionMode = c.mode;
        c.arrange(entity, registry_);
        EXPECT_EQ(Frames(entity, clock_, false), c.updated);
        // The registry is shared by all cases, so a switch left on would decide the next one. The
        // entity stays registered until TearDown and is left without pointers to objects it does
        // not own.
        registry_->updateAllSwitch = 0;
        registry_->cadenceByDistance = 0;
        entity->familyComponent = nullptr;
        entity->player = nullptr;
    }
    // The one-shot forced update is used once.
    IdFamilyA* forced = Cadenced(7);
    forced->flagsD |= FamilyAEntity::kForcedUpdate;
    // Frame 0 is not a cadence frame for id 7, so the first true can come only from the flag, and
    // the false after it shows that the flag was used up.
    clock_->frameCounter = 0;
    bool skipNext = false;
    EXPECT_TRUE(FamilyAEntity::ShouldUpdateThisFrame(forced, &skipNext));
    EXPECT_FALSE(FamilyAEntity::ShouldUpdateThisFrame(forced, &skipNext));
}

// A skipped frame puts the entity to sleep, hooks SyncSleepingRenderObject to its render object
// and saves the transform which that callback compares with. The next updated frame undoes the
// sleep and picks the update mode. The wake table then shows that a definition switch, a busy
// player or an inventory is each enough for mode 3, and that an idle player leaves mode 2.
TEST_F(FamilyAFrameStepTest, ASkippedEntitySleepsOnceAndWakesIntoItsUpdateMode) {
    IdFamilyA* entity = Cadenced(2);  // cadence 5: updated in frames 2 and 7
    RenderObject* object = GiveRenderObject(entity);
    PhysicsBody body;
    entity->physicsBody = &body;
    entity->transform.position = {4, 0, 4, 1};

    clock_->frameCounter = 0;
    FamilyAEntity::FrameStep(entity);
    EXPECT_NE(entity->stateFlags & FamilyAEntityBase::kAsleepFlag, 0u);
    EXPECT_EQ(entity->updateMode, 0);
    EXPECT_EQ(object->sleepCallback.load(), &FamilyAEntity::SyncSleepingRenderObject);
    EXPECT_EQ(body.asleep, 1);
    EXPECT_EQ(entity->cachedTransform.position, entity->transform.position);
    EXPECT_EQ(entity->cachedTransformValid, 1);
    clock_->frameCounter = 1;
    FamilyAEntity::FrameStep(entity);
    EXPECT_FLOAT_EQ(entity->skippedTime, 2.0f / 32.0f);  // each skipped frame's step

    clock_->frameCounter = 2;
    FamilyAEntity::FrameStep(entity);
    EXPECT_EQ(entity->stateFlags & FamilyAEntityBase::kAsleepFlag, 0u);
    EXPECT_EQ(entity->updateMode, 2);
    EXPECT_EQ(object->sleepCallback.load(), nullptr);
    EXPECT_EQ(body.asleep, 0);

    struct WakeCase {
        const char* name;
        void (*arrange)(FamilyAEntity*, FamilyADefinition*, PlaybackObject*);
        int32_t mode;
    };
    const WakeCase wakes[] = {
        {"wake switch 320", [](FamilyAEntity*, FamilyADefinition* d, PlaybackObject*) { d->wakeSwitchA = 1; },
         3},
        {"wake switch 396", [](FamilyAEntity*, FamilyADefinition* d, PlaybackObject*) { d->wakeSwitchB = 1; },
         3},
        {"wake switch 424", [](FamilyAEntity*, FamilyADefinition* d, PlaybackObject*) { d->wakeSwitchC = 1; },
         3},
        {"a busy player", [](FamilyAEntity* e, FamilyADefinition*, PlaybackObject* p) { e->player = p; }, 3},
        {"an inventory",
         [](FamilyAEntity* e, FamilyADefinition*, PlaybackObject*) {
             static uint64_t items;
             e->inventory = reinterpret_cast<Inventory*>(&items);
         },
         3},
        {"an idle player",
         [](FamilyAEntity* e, FamilyADefinition*, PlaybackObject* p) {
             p->stateWord = 0;
             e->player = p;
         },
         2},
    };
    constexpr uint64_t kDefinitionKey = 0x7171;
    for (const WakeCase& c : wakes) {
        SCOPED_TRACE(c.name);
        FamilyADefinition definition{};
        NameRegistry::Register(kDefinitionKey, &definition);
        PlaybackObject player{};
        // Busy unless the case sets the word to 0; the player matters only when a case attaches it
        // to the entity.
        player.stateWord = 1;
        NamedRef::Init(&entity->dataRecord, kDefinitionKey, 0);
        c.arrange(entity, &definition, &player);
        // 3 mod 5 is not 2, so this frame sends the entity back to sleep; 7 mod 5 is 2, so the
        // later one wakes it. The mode is picked on waking, so each case needs this pair.
        clock_->frameCounter = 3;
        FamilyAEntity::FrameStep(entity);  // skipped: asleep
        clock_->frameCounter = 7;
        FamilyAEntity::FrameStep(entity);
        EXPECT_EQ(entity->updateMode, c.mode);
        // Undone before the definition and the player go out of scope, since the registry and the
        // entity were given their addresses.
        entity->player = nullptr;
        entity->inventory = nullptr;
        NameRegistry::Unregister(kDefinitionKey);
    }
}

// Calls the callback directly, without FrameStep, and reads the counters. The render object moves
// only when the transform differs from the cached one, while the body's updates count each call, 3
// in the end. The body is refreshed when the entity goes from still to moved or back, which
// cachedTransformValid keeps track of.
TEST_F(FamilyAFrameStepTest, ASleepingRenderObjectFollowsOnlyWhenTheEntityMoved) {
    FamilyAEntity* entity = Make();
    RenderObject* object = GiveRenderObject(entity);
    PhysicsBody body;
    entity->physicsBody = &body;
    entity->cachedTransform = entity->transform;
    entity->cachedTransformValid = 0;

    FamilyAEntity::SyncSleepingRenderObject(object);
    EXPECT_EQ(object->moves, 0u);
    EXPECT_EQ(body.refreshes, 0u);
    EXPECT_EQ(object->baseCallbacks, 1u);

    entity->transform.position = {1, 0, 0, 1};
    FamilyAEntity::SyncSleepingRenderObject(object);
    EXPECT_EQ(object->moves, 1u);
    EXPECT_EQ(object->linkNotifies, 1u);
    EXPECT_EQ(object->transform.position, entity->transform.position);
    EXPECT_EQ(body.refreshes, 1u);
    EXPECT_EQ(entity->cachedTransformValid, 1);
    // Still again: the body is refreshed once more because the moved state changed.
    FamilyAEntity::SyncSleepingRenderObject(object);
    EXPECT_EQ(object->moves, 1u);
    EXPECT_EQ(body.refreshes, 2u);
    EXPECT_EQ(body.updates, 3u);
    EXPECT_EQ(entity->touched, 1);
}

// Takes one entity from visible to removed. At z 40 the view distance comes out as 39, below the
// far distance of 50, so the render level is 0; at z 60 it is beyond 50 and the level becomes 2.
// Removal then needs three things together: the entity is culled, it carries kRemovableWhenCulled,
// and keepCulled is off.
TEST_F(FamilyAFrameStepTest, TheFrameStepMeasuresTheViewAndRemovesACulledRemovableEntity) {
    constexpr uint64_t kDefinitionKey = 0x7272;
    FamilyADefinition definition{};
    definition.renderFarDistance = 50.0f;
    NameRegistry::Register(kDefinitionKey, &definition);
    FamilyAEntity* entity = Make();
    NamedRef::Init(&entity->dataRecord, kDefinitionKey, 0);
    RenderObject* object = GiveRenderObject(entity);
    entity->transform.position = {0, 0, 40, 1};

    // The render side saw it on screen three frames ago.
    for (int32_t f = 0; f < 10; ++f) EngineFrameEndStep();
    // Ten frame ends lie behind, so three frames ago is 10 - 3 = 7.
    RenderObjectTable::RecordVisibility(
        GetRenderObjectTable(), 7, RenderObjectTable::IndexOf(GetRenderObjectTable(), object), true, true);
    FamilyAEntity::FrameStep(entity);
    EXPECT_NE(entity->flagsE & FamilyAEntity::kOnScreenThreeFramesAgo, 0);
    EXPECT_NE(entity->flagsA & FamilyAEntity::kVisible, 0);
    EXPECT_FLOAT_EQ(entity->viewDistance, 39.0f);
    EXPECT_EQ(object->level, 0);  // nearer than the render far distance
    entity->transform.position = {0, 0, 60, 1};
    FamilyAEntity::FrameStep(entity);
    EXPECT_EQ(object->level, 2);

    registry_->hideAll = 1;
    FamilyAEntity::FrameStep(entity);
    EXPECT_EQ(entity->flagsA & FamilyAEntity::kVisible, 0);

    // Culled (beyond a far plane at 0) and allowed to go: removed.
    registry_->viewPlanes[4] = {0, 0, -1, 0};
    // With the plane above, z 60 gives 60 x -1 + 0 = -60, which is outside. The first step below
    // still removes nothing, because keepCulled is on.
    entity->flagsD |= FamilyAEntity::kRemovableWhenCulled;
    registry_->keepCulled = 1;
    FamilyAEntity::FrameStep(entity);
    EXPECT_EQ(Entity::PendingRemovalCount(), 0u);
    registry_->keepCulled = 0;
    FamilyAEntity::FrameStep(entity);
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u);
    ResetFramesForTests();
    NameRegistry::Unregister(kDefinitionKey);
}

}  // namespace
