#include "entities/base/owner_action.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

namespace {

constexpr GameTime kSecond = GameTime{1} << 32;

class OwnerActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        OwnerAction::Reset();
        clock_.now = 1000 * kSecond;
        owner_.clock = &clock_;
        other_.clock = &clock_;
    }
    void TearDown() override { OwnerAction::Reset(); }

    EntityClock clock_{};
    WorldEntity owner_;
    WorldEntity other_;
};

// Each owner is evaluated at most its limit of times in a window; a new window starts afresh,
// and one owner's window leaves another's alone.
TEST_F(OwnerActionTest, AnOwnerIsEvaluatedAtMostItsLimitInAWindow) {
    for (int32_t i = 0; i < OwnerAction::kDefaultLimit; ++i)
        EXPECT_EQ(EvaluateOwnerAction(&owner_, nullptr, false), 1u) << "evaluation " << i;
    EXPECT_EQ(EvaluateOwnerAction(&owner_, nullptr, true), 0u);
    EXPECT_EQ(EvaluateOwnerAction(&other_, nullptr, false), 1u);

    clock_.now += SecondsToTime(OwnerAction::kWindowSeconds) - 1;
    EXPECT_EQ(EvaluateOwnerAction(&owner_, nullptr, false), 0u) << "still the first window";
    clock_.now += 1;
    EXPECT_EQ(EvaluateOwnerAction(&owner_, nullptr, false), 1u) << "a new window";
    EXPECT_EQ(OwnerAction::EvaluatedCount(), uint64_t(OwnerAction::kDefaultLimit) + 2);
    EXPECT_EQ(OwnerAction::RefusedCount(), 2u);
    EXPECT_EQ(EvaluateOwnerAction(nullptr, nullptr, false), 0u);
    EXPECT_EQ(OwnerAction::RefusedCount(), 2u) << "no owner is no refusal";
}

// More owners than the table keeps: the one whose window opened first gives its place up, and
// starts a fresh window when it comes back.
TEST_F(OwnerActionTest, APlaceIsTakenFromTheOwnerWhoseWindowOpenedFirst) {
    for (int32_t i = 0; i < OwnerAction::kDefaultLimit; ++i) EvaluateOwnerAction(&owner_, nullptr, false);
    ASSERT_EQ(EvaluateOwnerAction(&owner_, nullptr, false), 0u);
    std::vector<WorldEntity> others(OwnerAction::kOwnerCapacity);
    for (WorldEntity& entity : others) {
        entity.clock = &clock_;
        clock_.now += 1;
        EvaluateOwnerAction(&entity, nullptr, false);
    }
    EXPECT_EQ(EvaluateOwnerAction(&owner_, nullptr, false), 1u);
}

}  // namespace
