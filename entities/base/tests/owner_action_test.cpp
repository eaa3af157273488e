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

// A full table takes the place of an owner that left the world before the oldest window's.
TEST_F(OwnerActionTest, AnOwnerThatLeftTheWorldGivesItsPlaceFirst) {
    for (int32_t i = 0; i < OwnerAction::kDefaultLimit; ++i) EvaluateOwnerAction(&owner_, nullptr, false);
    std::vector<WorldEntity> others(OwnerAction::kOwnerCapacity - 2);
    for (WorldEntity& entity : others) {
        entity.clock = &clock_;
        clock_.now += 1;
        EvaluateOwnerAction(&entity, nullptr, false);
    }
    {
        WorldEntity gone;
        gone.clock = &clock_;
        EvaluateOwnerAction(&gone, nullptr, false);
    }
    EXPECT_EQ(EvaluateOwnerAction(&other_, nullptr, false), 1u);
    EXPECT_EQ(EvaluateOwnerAction(&owner_, nullptr, false), 0u) << "the oldest window is kept";
}

// Of live owners, the one whose window opened first gives its place, wherever it is kept.
TEST_F(OwnerActionTest, OfLiveOwnersTheOldestWindowGivesItsPlace) {
    EvaluateOwnerAction(&owner_, nullptr, false);  // kept first
    std::vector<WorldEntity> others(OwnerAction::kOwnerCapacity - 1);
    for (WorldEntity& entity : others) {
        entity.clock = &clock_;
        clock_.now += 1;
        for (int32_t i = 0; i < OwnerAction::kDefaultLimit; ++i) EvaluateOwnerAction(&entity, nullptr, false);
    }
    // The first kept owner opens a new window, so another's is now the oldest.
    clock_.now += SecondsToTime(OwnerAction::kWindowSeconds);
    for (int32_t i = 0; i < OwnerAction::kDefaultLimit; ++i) EvaluateOwnerAction(&owner_, nullptr, false);
    EXPECT_EQ(EvaluateOwnerAction(&other_, nullptr, false), 1u);
    EXPECT_EQ(EvaluateOwnerAction(&owner_, nullptr, false), 0u) << "its new window stays, at its limit";
}

// A reset forgets every window and count.
TEST_F(OwnerActionTest, AResetForgetsWindowsAndCounts) {
    for (int32_t i = 0; i <= OwnerAction::kDefaultLimit; ++i) EvaluateOwnerAction(&owner_, nullptr, false);
    OwnerAction::Reset();
    EXPECT_EQ(OwnerAction::EvaluatedCount(), 0u);
    EXPECT_EQ(OwnerAction::RefusedCount(), 0u);
    EXPECT_EQ(EvaluateOwnerAction(&owner_, nullptr, false), 1u);
}

}  // namespace
