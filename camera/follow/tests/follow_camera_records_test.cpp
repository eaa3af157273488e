/*
 * Builds settings records from parsed JSON and checks that each is filed in the name registry
 * under its key, that a taken key is refused with a reason, and that a reset takes back only what
 * was filed this way. A test loads text through the fixture, hands the root to AddFromData and
 * reads the result back with NameRegistry::Get. The set and the registry are shared between tests,
 * so TearDown resets the set, and a test that registers a name itself has to unregister it.
 */
#include "camera/follow/follow_camera_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "camera/follow/follow_camera_settings.h"
#include "engine/core/name_hash.h"
#include "engine/data/tests/json_data.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kProfile = 0x5e77195e77195e01;

class FollowCameraRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {}
    void TearDown() override { FollowCameraSettingsRecords::Reset(); }
    // The tree belongs to json_, which every call loads again, so a test is done with one root
    // before it loads the next.
    const PropertyTree* Load(const std::string& text) {
        json_.Load(text, "camera.json");
        return json_.Root();
    }

    JsonData json_{&JsonData::HexOrNameKey};
};

// A record is the tuned one with the data's values over it, filed under its key; a second
// record of that key, or of a key something else holds, is refused and changes nothing; the
// reset takes back only what it filed.
TEST_F(FollowCameraRecordsTest, RecordsAreFiledUnderTheirKeysOnceAndResetTakesThemBack) {
    // The second key is stored negated, so its 0 becomes noAutoTurn 1.
    const PropertyTree* record = Load(R"({"0x72025068adb48618": 0.9, "0xc3bf3298ee62f279": 0})");
    ASSERT_NE(record, nullptr);
    const char* why = nullptr;
    ASSERT_TRUE(FollowCameraSettingsRecords::AddFromData(kProfile, record, &why));
    const auto* filed = static_cast<const FollowCameraSettings*>(NameRegistry::Get(kProfile));
    ASSERT_NE(filed, nullptr);
    FollowCameraSettings tuned{};
    FollowCameraSettings::InitTuned(&tuned);
    EXPECT_FLOAT_EQ(filed->boomRangeMax, 0.9f);
    EXPECT_EQ(filed->noAutoTurn, 1);
    EXPECT_FLOAT_EQ(filed->boomRangeMin, tuned.boomRangeMin) << "a key the data lacks keeps its tuned value";
    EXPECT_FLOAT_EQ(filed->pivotHeight, tuned.pivotHeight);

    EXPECT_FALSE(FollowCameraSettingsRecords::AddFromData(kProfile, Load("{}"), &why));
    EXPECT_STREQ(why, "a record is filed under its key already");
    EXPECT_EQ(NameRegistry::Get(kProfile), filed);
    EXPECT_EQ(FollowCameraSettingsRecords::Count(), 1);

    static int other = 0;
    NameRegistry::Register(kProfile + 1, &other);
    EXPECT_FALSE(FollowCameraSettingsRecords::AddFromData(kProfile + 1, Load("{}"), &why));
    FollowCameraSettingsRecords::Reset();
    EXPECT_EQ(NameRegistry::Get(kProfile), nullptr);
    EXPECT_EQ(NameRegistry::Get(kProfile + 1), &other);
    NameRegistry::Unregister(kProfile + 1);
}

TEST_F(FollowCameraRecordsTest, AFullSetRefusesTheNextRecord) {
    const char* why = nullptr;
    // The keys run from kProfile + 16 up. The last one tried, kProfile + 64, is unused only while
    // kCapacity is at most 48; a used key would be refused for another reason.
    for (int32_t i = 0; i < FollowCameraSettingsRecords::kCapacity; ++i)
        ASSERT_TRUE(FollowCameraSettingsRecords::AddFromData(kProfile + 16 + i, Load("{}"), &why)) << i;
    EXPECT_FALSE(FollowCameraSettingsRecords::AddFromData(kProfile + 64, Load("{}"), &why));
    EXPECT_STREQ(why, "the follow camera's settings records are full");
    EXPECT_EQ(NameRegistry::Get(kProfile + 64), nullptr);
}

}  // namespace
