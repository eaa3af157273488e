#include <gtest/gtest.h>

#include <vector>

#include "engine/core/assert.h"
#include "knowledge/actor_coordinator.h"

namespace {

constexpr uint64_t kGuard = 0x21b06238fc4153dd;
constexpr uint64_t kScout = 0x685cb05372a4a120;

class CoordinatorRolesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t i = 0; i < 3; ++i) {
            members_[i].id = 100 + i;
            members_[i].handleSlot = HandleSlot::Acquire(&members_[i]);
        }
    }
    void TearDown() override {
        for (WorldEntity& member : members_) HandleSlot::Release(member.handleSlot);
    }

    ScopedAssertThrow assertThrow_;
    ActorCoordinator coordinator_;
    WorldEntity members_[3];
};

TEST_F(CoordinatorRolesTest, ARoleAdmitsItsLimitOfHoldersNumberedInTheOrderTheyTookIt) {
    WorldEntity* a = &members_[0];
    WorldEntity* b = &members_[1];
    WorldEntity* c = &members_[2];
    EXPECT_TRUE(ActorCoordinator::IsRoleWanted(&coordinator_, a, kGuard));
    EXPECT_TRUE(ActorCoordinator::TakeRole(&coordinator_, a, kGuard, 0));
    EXPECT_TRUE(ActorCoordinator::TakeRole(&coordinator_, a, kGuard, 0)) << "taking a held role again holds";
    EXPECT_EQ(ActorCoordinator::CountRoleHolders(&coordinator_, kGuard), 1);

    // One holder by default: the others are blocked and not wanted.
    EXPECT_TRUE(ActorCoordinator::IsRoleBlocked(&coordinator_, b, kGuard));
    EXPECT_FALSE(ActorCoordinator::IsRoleWanted(&coordinator_, b, kGuard));
    EXPECT_FALSE(ActorCoordinator::TakeRole(&coordinator_, b, kGuard, 0));
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, b, kGuard));
    EXPECT_TRUE(ActorCoordinator::TakeRole(&coordinator_, b, kScout, 0)) << "roles are apart";

    ASSERT_TRUE(ActorCoordinator::SetRoleLimit(&coordinator_, kGuard, 3));
    EXPECT_TRUE(ActorCoordinator::TakeRole(&coordinator_, b, kGuard, 0));
    EXPECT_TRUE(ActorCoordinator::TakeRole(&coordinator_, c, kGuard, 0));
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, a, kGuard), 1);
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, b, kGuard), 2);
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, c, kGuard), 3);
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, b, kScout), 1);

    ActorCoordinator::DropRole(&coordinator_, a, kGuard);
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, a, kGuard));
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, a, kGuard), -1);
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, b, kGuard), 1);
    EXPECT_EQ(ActorCoordinator::GetRoleNumber(&coordinator_, c, kGuard), 2);
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, b, kScout)) << "dropping one role keeps the others";
}

TEST_F(CoordinatorRolesTest, AFullTableTakesNoMoreHoldings) {
    std::vector<uint64_t> keys;
    for (int32_t i = 0; i < CoordinatorRoles::kCapacity; ++i) {
        keys.push_back(0x1000 + static_cast<uint64_t>(i));
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &members_[0], keys.back(), 0));
    }
    EXPECT_FALSE(ActorCoordinator::TakeRole(&coordinator_, &members_[1], kGuard, 0));
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &members_[1], kGuard));
    ActorCoordinator::DropRole(&coordinator_, &members_[0], keys[5]);
    EXPECT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &members_[1], kGuard, 0));
}

}  // namespace
