/*
 * Checks that servers are handed out one per owner, refuse headings while holding, and become
 * available again once their owners no longer exist.
 */
#include <gtest/gtest.h>

#include "engine/motion/motion_mode_server.h"

namespace {

class MotionModeServerTest : public ::testing::Test {
protected:
    // Servers outlast a single test, so they are cleared here to keep one test from using up the
    // next one's.
    void TearDown() override { MotionModeServer::Reset(); }
};

TEST_F(MotionModeServerTest, EachOwnerHasOneServerThatTakesHeadingsUnlessItHolds) {
    WorldEntity owner, other;
    EXPECT_EQ(MotionModeServer::Create(nullptr, 1), nullptr);
    EXPECT_EQ(MotionModeServer::Find(&owner), nullptr);
    MotionModeServer* server = MotionModeServer::Create(&owner, 1);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->mode, 1);
    EXPECT_EQ(MotionModeServer::Create(&owner, 2), server) << "asking again gives the same server";
    EXPECT_EQ(server->mode, 1);
    EXPECT_EQ(MotionModeServer::Find(&owner), server);
    EXPECT_EQ(MotionModeServer::Find(&other), nullptr);

    EXPECT_TRUE(MotionModeServer::TakeHeading(server, Vec4{0, 0, 1, 0}));
    // Set only after one heading was accepted, so the checks below can tell a kept heading from
    // one never given.
    server->hold = 1;
    EXPECT_FALSE(MotionModeServer::TakeHeading(server, Vec4{1, 0, 0, 0}));
    EXPECT_EQ(server->headingsTaken, 1u);
    EXPECT_EQ(server->heading.z, 1.0f) << "a holding server keeps the heading it had";

    MotionModeServer::Destroy(&owner);
    EXPECT_EQ(MotionModeServer::Find(&owner), nullptr);
}

TEST_F(MotionModeServerTest, AServerWhoseOwnerIsGoneServesAnother) {
    WorldEntity later;
    {
        // The inner scope ends these owners' lifetimes without calling Destroy, so the later
        // Create can succeed only by taking back a server whose owner is gone.
        WorldEntity owners[32];
        for (WorldEntity& owner : owners) ASSERT_NE(MotionModeServer::Create(&owner, 1), nullptr);
        EXPECT_EQ(MotionModeServer::Create(&later, 1), nullptr) << "every server is taken";
    }
    MotionModeServer* server = MotionModeServer::Create(&later, 3);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->mode, 3);
    EXPECT_EQ(server->headingsTaken, 0u);
}

}  // namespace
