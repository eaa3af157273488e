/*
 * Takes a point drive through its life: refused starts, a running drive that is ticked and given
 * requests, a reset and a second start. A start needs both a component and a nonzero node key;
 * until one succeeds there is no record to read.
 */
#include "engine/animation/point_drive.h"

#include <gtest/gtest.h>

#include "engine/animation/animation.h"

TEST(PointDrive, RunsOnANodeUntilResetAndFillsItsRequests) {
    PointDrive drive;
    EXPECT_FALSE(PointDrive::Start(&drive, nullptr, 0x10, nullptr, 1)) << "no component";
    AnimationComponent animation{};
    EXPECT_FALSE(PointDrive::Start(&drive, &animation, 0, nullptr, 1)) << "no node";
    EXPECT_FALSE(PointDrive::IsRunning(&drive));
    EXPECT_EQ(PointDrive::GetRecord(&drive), nullptr);
    ASSERT_TRUE(PointDrive::Start(&drive, &animation, 0x10, nullptr, 1));
    EXPECT_TRUE(PointDrive::IsRunning(&drive));
    EXPECT_TRUE(PointDrive::IsActive(&drive));
    ASSERT_NE(PointDrive::GetRecord(&drive), nullptr);
    EXPECT_EQ(PointDrive::GetRecord(&drive)->key, 0x10u);
    // Kept for comparison with the requests below and with the id of the second start.
    const uint32_t id = drive.id;
    PointDrive::Tick(&drive, 0.5f);
    EXPECT_EQ(drive.elapsed, 0.5f);

    PointDrive::Request request{};
    request.key = 0x20;
    // The request's kind is left at its default here, which is the kind that takes the drive's id.
    PointDrive::PostRequest(&drive, request, 730);
    EXPECT_EQ(drive.lastRequest.driveId, id) << "kind 3: filled from the drive";
    EXPECT_EQ(drive.lastRequest.line, 730);
    request.kind = 1;
    PointDrive::PostRequest(&drive, request, 5);
    EXPECT_EQ(drive.lastRequest.driveId, 0u) << "other kinds are kept as they come";
    EXPECT_EQ(drive.requests, 2u);

    const PointDrive::Record blend =
        PointDrive::FillBlendRecord(*PointDrive::GetRecord(&drive), 0x30, 0.1f, 0.2f, 2);
    EXPECT_EQ(blend.key, 0x30u);
    EXPECT_EQ(blend.weights[1], 0.2f);
    EXPECT_EQ(blend.mode, 2);

    PointDrive::SetTarget(&drive, Transform{});
    PointDrive::Reset(&drive);
    EXPECT_FALSE(PointDrive::IsRunning(&drive));
    // Reset also drops the target set just before it.
    EXPECT_EQ(drive.targetSet, 0);
    PointDrive::Tick(&drive, 0.5f);
    EXPECT_EQ(drive.elapsed, 0.5f) << "a reset drive does not run on";
    ASSERT_TRUE(PointDrive::Start(&drive, &animation, 0x10, nullptr, 1));
    EXPECT_NE(drive.id, id) << "each start its own id";
}
