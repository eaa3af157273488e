#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "app/frame/tests/frame_world.h"
#include "engine/core/assert.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "world/world_update.h"

namespace {

// Counts its steps; the phase-2 walk may run on any worker.
class CountingController : public EntityController {
public:
    void PhaseStep() override { steps.fetch_add(1); }
    std::atomic<int32_t> steps{0};
};

// A character the engine owns, entered into the frame world's pool like a spawned one. It
// counts its late ticks and, when `retiring`, asks the world update to retire it.
class WitnessCharacter : public Character {
public:
    bool IsOutOfAction() const override { return retiring; }
    bool CanTakeBinding() const override { return retiring; }
    void LateTick() override { lateTicks.fetch_add(1); }

    bool retiring = false;
    std::atomic<int32_t> lateTicks{0};
};

// Whole frames run through the frame job see the world's steps act on the characters.
class FrameWorldStepsTest : public ::testing::Test {
protected:
    void TearDown() override {
        DrainFrameLoopCounters();
        for (const EntityHandle& handle : witnesses_) {
            WorldEntity* entity = handle.Resolve();
            if (entity == nullptr) continue;
            WorldEntityManager::RemoveEntity(world_.manager(), entity);
            Entity::Destroy(entity);
        }
    }

    WitnessCharacter* Enter() {
        auto* character = new WitnessCharacter;
        character->engineOwned = 1;
        character->flags |= Character::kFrameActiveFlag;
        character->controller = &controllers_[witnesses_.size()];
        EXPECT_TRUE(WorldEntityManager::EnterEntity(world_.manager(), character));
        witnesses_.push_back(character->GetHandle());
        return character;
    }

    ScopedAssertThrow assertThrow_;
    FrameWorld world_{2};
    CountingController controllers_[2];
    std::vector<EntityHandle> witnesses_;
};

// Phase 2's world jobs walk every character (the controller step, the world's frame step) and
// phase 7's late pass ticks every active one, once a frame each.
TEST_F(FrameWorldStepsTest, EachFrameStepsEveryCharacterInPhaseTwoAndTicksItInTheLatePass) {
    WitnessCharacter* first = Enter();
    WitnessCharacter* second = Enter();
    first->HoldOffFrames = 5;
    second->HoldOffFrames = 5;

    world_.RunFrame();
    world_.RunFrame();
    DrainFrameLoopCounters();

    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const WitnessCharacter* c = i == 0 ? first : second;
        EXPECT_EQ(controllers_[i].steps.load(), 2) << "phase 2's controller walk";
        EXPECT_EQ(c->HoldOffFrames, 3) << "the world's phase-2 frame step";
        EXPECT_EQ(c->lateTicks.load(), 2) << "the late world pass";
    }
}

// A character the world update lists for retirement ends in phase 7 of a stepping frame; its
// neighbour stays.
TEST_F(FrameWorldStepsTest, ACharacterTheWorldUpdateRetiresEndsInPhaseSeven) {
    WitnessCharacter* retiring = Enter();
    WitnessCharacter* staying = Enter();
    retiring->retiring = true;
    Entity::AddTag(retiring, WorldUpdate::kRetirementTag);
    const EntityHandle retiringHandle = retiring->GetHandle();
    const uint64_t entered = world_.manager()->entityPool.inUse;

    // The first update promotes the newcomers; a later one lists the retiring character.
    for (int32_t frame = 0; frame < 2 && retiringHandle.Resolve() != nullptr; ++frame) world_.RunFrame();
    DrainFrameLoopCounters();

    EXPECT_EQ(retiringHandle.Resolve(), nullptr);
    EXPECT_EQ(WorldEntityManager::FindRecordOfHandle(world_.manager(), retiringHandle), nullptr);
    EXPECT_EQ(world_.manager()->entityPool.inUse, entered - 1);
    EXPECT_EQ(witnesses_[1].Resolve(), staying);
}

}  // namespace
