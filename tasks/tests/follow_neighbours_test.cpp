// The follow task's score of the place near other followers, on a world pool.

#include <gtest/gtest.h>

#include <cmath>

#include "character/variants/character_variants.h"
#include "engine/data/named_records.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/tasks/task_controller_base.h"
#include "tasks/task_controller.h"
#include "tasks/taskd828.h"
#include "world/tests/world_fixture.h"

namespace {

// The world fixture's manager, reached as the task reaches it: through its service.
class FollowNeighboursTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
    }
    void TearDown() override {
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }
};

// Only other variant-D characters with a snapshot count: the nearest one's distance, or the
// distance to the way to its goal when its snapshot marks one, read through the near curve.
TEST_F(FollowNeighboursTest, TheNearestOtherFollowerOrItsWayToItsGoalSetsTheScore) {
    auto* self = EnterAt<CharacterVariantD>(0.0f, false);
    GiveSnapshot(self, 1, 0.0f);
    auto* plain = EnterAt<Character>(0.5f, false);  // no variant D
    GiveSnapshot(plain, 1, 0.5f);
    EnterAt<CharacterVariantD>(0.6f, false);  // no snapshot
    Settle();
    float distance = 0.0f;
    EXPECT_EQ(TaskD828::NearestOtherCharacterScore(self, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, &distance),
              TaskD828::NeutralFactor);
    EXPECT_EQ(distance, FLT_MAX) << "nobody counted";

    auto* other = EnterAt<CharacterVariantD>(3.0f, false);
    CharacterSnapshot* snapshot = GiveSnapshot(other, 1, 3.0f);
    Settle();
    EXPECT_FLOAT_EQ(TaskD828::NearestOtherCharacterScore(self, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, &distance),
                    1.0f);
    EXPECT_FLOAT_EQ(distance, 3.0f);
    EXPECT_FLOAT_EQ(TaskD828::NearestOtherCharacterScore(self, Vec4{2.0f, 0.0f, 0.0f, 1.0f}, &distance),
                    0.25f);
    EXPECT_FLOAT_EQ(distance, 1.0f);

    // Walking to a goal beside the point: the way there passes within 0.5 of it.
    snapshot->goalFlags |= CharacterSnapshot::kGoalValid;
    snapshot->goal.position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    EXPECT_FLOAT_EQ(TaskD828::NearestOtherCharacterScore(self, Vec4{3.5f, 0.0f, 2.0f, 1.0f}, &distance),
                    0.0f);
    EXPECT_FLOAT_EQ(distance, 0.5f);
}

// Around a carried target, a ring point where another follower stands is no place to go: with
// followers on every ring point but one, that one is chosen.
TEST_F(FollowNeighboursTest, TheDecisionLeavesTheRingPointsOtherFollowersTake) {
    constexpr uint64_t kSettingsId = 0xfeed0088;
    FollowSettings settings;
    NameRegistry::RegisterTyped(0, kSettingsId, FollowSettings::kType, &settings);
    NavMesh::Reset();
    NavMesh::AddArea(Vec4{-60.0f, -1.0f, -60.0f, 0.0f}, Vec4{60.0f, 1.0f, 60.0f, 0.0f});
    Character target;
    target.transform.position = Vec4{20.0f, 0.0f, 0.0f, 1.0f};
    Character carrier;
    carrier.transform.position = target.transform.position;
    target.carrierHandle = carrier.GetHandle();
    SetPlayerCharacter(&target);
    Character follower;
    for (const int32_t kind : {37, 38}) {
        InteractionKindDef def;
        def.kind = kind;
        InteractionKindTable::File(GetInteractionKindTable(), def);
        Character::StoreInteractionList(&follower, InteractionCandidateList{}, kind);
    }
    constexpr int32_t kFree = 7;
    const float step = 6.28318531f / 22.0f;
    for (int32_t i = 0; i < TaskD828::kDirections; ++i) {
        if (i == kFree) continue;
        const Vec4 at = target.transform.position +
                        Vec4{4.0f * std::cos(i * step), 0.0f, -4.0f * std::sin(i * step), 0.0f};
        auto* other = EnterAt<CharacterVariantD>(at.x, false);
        other->transform.position = at;
        GiveSnapshot(other, 1, at.x);
    }
    Settle();
    TaskD828Params params;
    TaskD828Params::Init(&params, kSettingsId);
    ASSERT_TRUE(
        TaskControllerBase::Push(follower.taskController, 2, TaskD828::kTypeId, &params, sizeof(params)));
    auto* task = static_cast<TaskD828*>(TaskControllerBase::GetCurrentState(follower.taskController));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->hasDestination, 1);
    EXPECT_NEAR(task->chosenAngle, kFree * step, 1e-4f);

    TaskControllerBase::Clear(follower.taskController);
    SetPlayerCharacter(nullptr);
    NameRegistry::UnregisterNamed(0, kSettingsId);
    InteractionKindTable::Reset(GetInteractionKindTable());
    NavMesh::Reset();
}

}  // namespace
