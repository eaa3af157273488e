#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/core/look_ahead_validator.h"
#include "engine/actors/held_item.h"
#include "engine/navigation/point_list.h"
#include "engine/tasks/task_controller_base.h"
#include "gameplay/handle_record.h"
#include "knowledge/entries/actor_knowledge.h"
#include "tasks/task8888.h"
#include "tasks/task_controller.h"
#include "world/tests/world_fixture.h"

namespace {

// The item action's last two waits need the world: the world entity manager must hold the
// character, and no other character may stand on its look-ahead segment.
class ItemActionWorldTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        item_.definition = &definition_;
    }
    void TearDown() override {
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }

    class Holder : public Character {
    public:
        void* GetHeldItem() const override { return item; }
        // Its item is ready to use on its primary target.
        int32_t ComputeItemUseStatus(bool) const override { return 4; }
        bool IsEngaged() const override { return true; }
        bool IsIdle() const override { return true; }
        HeldItem* item = nullptr;
    };

    // A character ready to act at once: a module, a trigger, knowledge of what it acts on.
    void Prepare(Holder* character) {
        clock_.now = GameTime{10000} << 32;
        character->clock = &clock_;
        character->item = &item_;
        character->activeModuleIndex = 5;
        character->handleRecord = &trigger_;
        character->statusFlags[3] |= 0x20;
        character->knowledge = new SingleEntryKnowledge;
        character->knowledge->Flags |= ActorKnowledge::kFlagA;
    }

    uint64_t Reason(Holder* character) {
        Task8888Params params;
        Task8888Params::Init(&params);
        EXPECT_TRUE(TaskControllerBase::Push(character->taskController, 1, Task8888::kTypeId, &params,
                                             sizeof(params)));
        auto* task = static_cast<Task8888*>(TaskControllerBase::GetCurrentState(character->taskController));
        if (task == nullptr) return 1;
        return task->GetBlockReason(character, Character::GetItemUseStatus(character, false));
    }

    HeldItemDefinition definition_{};
    HeldItem item_{};
    HandleRecord trigger_;
    EntityClock clock_{};
};

TEST_F(ItemActionWorldTest, TheWorldMustHoldTheCharacterAndItsLookAheadSegmentMustBeClear) {
    auto outsider = std::make_unique<Holder>();
    Prepare(outsider.get());
    EXPECT_EQ(Reason(outsider.get()), kBlockedNotInWorld);

    Holder* character = EnterAt<Holder>(0.0f);
    Prepare(character);
    Holder* other = EnterAt<Holder>(0.5f);
    other->transform.position = Vec4{0.2f, 0.0f, 5.0f, 1.0f};
    Settle();
    WorldEntityManager::RebuildSpatialHash(manager_);
    EXPECT_EQ(Reason(character), 0u) << "no look-ahead point is armed";

    PointList points;
    PointList::Construct(&points, false);
    character->lookAheadPoints = &points;
    // The validator accepts point 4, so the segment to it is the one tested.
    LookAheadValidator validator;
    character->lookAheadValidator = &validator;
    struct Case {
        Vec4 end;
        uint64_t reason;
    };
    // The other character stands 0.2 off the segment to (0, 0, 8), and before its end; a
    // segment that stops short of it, or passes 2 to its side, is clear.
    const Case cases[] = {
        {Vec4{0.0f, 0.0f, 8.0f, 1.0f}, kBlockedLookAhead},
        {Vec4{0.0f, 0.0f, 3.0f, 1.0f}, 0},
        {Vec4{2.2f, 0.0f, 8.0f, 1.0f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end.x + c.end.z);
        points.points[4].point = c.end;
        points.points[4].flags = ProbePoint::kArmed | ProbePoint::kHasResult;
        EXPECT_EQ(Reason(character), c.reason);
    }
    character->lookAheadValidator = nullptr;
    character->lookAheadPoints = nullptr;
}

}  // namespace
