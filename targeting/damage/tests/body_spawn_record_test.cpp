/*
 * Fills a BodySpawnRecord with junk bytes and checks field by field that Init alone brings it to
 * its defaults.
 */
#include "targeting/damage/body_spawn_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

TEST(BodySpawnRecord, InitLeavesNothingOfAnEarlierBodyAndFacesEveryPoseTheDefaultWay) {
    auto record = std::make_unique<BodySpawnRecord>();
    // The pattern is neither zero nor a sensible default, so a field that Init skips shows up in
    // the checks below; fresh memory might happen to be zero and hide it.
    std::memset(static_cast<void*>(record.get()), 0xab, sizeof(BodySpawnRecord));

    BodySpawnRecord::Init(record.get());

    const Quat identity{};
    EXPECT_EQ(record->rotation.w, identity.w);
    EXPECT_EQ(record->rotation.x, 0.0f);
    EXPECT_EQ(record->position, (Vec4{0.0f, 0.0f, 0.0f, 1.0f})) << "the default point's w lane";
    for (const BodyPose& pose : record->poses) {
        EXPECT_EQ(pose.position, Vec4{});
        // A rotation of all zeros would turn nothing properly, so each pose needs the identity's w
        // of 1.
        EXPECT_EQ(pose.rotation.w, 1.0f);
        EXPECT_EQ(pose.rotation.y, 0.0f);
    }
    for (const uint64_t value : record->values) EXPECT_EQ(value, 0u);
    for (const uint8_t byte : record->poseBlock) EXPECT_EQ(byte, 0u);
    EXPECT_EQ(record->modelId, 0u);
    EXPECT_EQ(record->anchorBone, 0u);
    for (const BodyZone& zone : record->zones.zones) {
        EXPECT_EQ(zone.state, ZoneState::None);
        EXPECT_EQ(zone.keyMask, 0u);
    }
    // Key 0 is what marks a slot as free.
    for (const uint64_t key : record->zones.ruleKeys) EXPECT_EQ(key, 0u) << "every rule slot free";
    EXPECT_EQ(record->severing.severity, 0u);
    EXPECT_EQ(record->severing.region, nullptr);
    EXPECT_EQ(record->bodyType, 0u);
    EXPECT_EQ(record->ids[0], 0u);
    EXPECT_EQ(record->ids[1], 0u);
    EXPECT_EQ(record->team, 0u);
    for (const uint8_t flag : record->flags) EXPECT_EQ(flag, 0u);
    EXPECT_EQ(record->tag, 0u);
}
