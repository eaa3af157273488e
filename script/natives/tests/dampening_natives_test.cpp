/*
 * Drives the dampening natives through the script harness and reads their answers back. The
 * fixture rebuilds the one global volume list around each test and files a category mask and a
 * named area under hashes, so the natives can find both from bare numbers. Volumes are added first
 * and then queried by point and category. Other cases check that a bad call files one report and
 * adds nothing, and that a character's stimulus profile is set by script id.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "character/class/character.h"
#include "engine/core/services.h"
#include "engine/data/area_registry.h"
#include "engine/script/script_harness.h"
#include "engine/world/world.h"
#include "navigation/perception/dampening_volume_list.h"

namespace {

constexpr uint64_t kAddArea = 0x83205bd96da289c9;
constexpr uint64_t kAddSphere = 0x6097e8791074368b;
constexpr uint64_t kQuery = 0x09ec394c29b84975;
constexpr uint64_t kSmoke = 0x5304e;
constexpr uint64_t kRoom = 0x4004;

using ScriptHarness::Float;
using ScriptHarness::Int;

class DampeningNativesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list is global and outlives a test, so it is built afresh here and again in
        // TearDown; pendingCount then starts at 0 for each test.
        DampeningVolumeList::Construct(GetDampeningVolumeList());
        NameRegistry::Register(kSmoke, &mask_);
        DataService::RegisterArea(kRoom, &room_);
    }
    void TearDown() override {
        DampeningVolumeList::Construct(GetDampeningVolumeList());
        // Both registries were given addresses of fixture members, so the names must go before the
        // fixture does.
        NameRegistry::Unregister(kSmoke);
        DataService::UnregisterArea(kRoom);
    }

    float Query(const Vec4& point, int32_t category) {
        const ScriptCallRecord call = ScriptHarness::Call(kQuery, {values_.Vector(point), Int(category)});
        EXPECT_TRUE(call.reports.empty());
        return ScriptHarness::ResultFloat(call.result);
    }

    uint64_t mask_ = 1u << 2;
    NamedArea room_{{20, 0, 0, 1}, {1, 1, 1, 0}};
    ScriptTestValues values_;
};

TEST_F(DampeningNativesTest, VolumesAddedByScriptDampenTheirCategories) {
    const ScriptCallRecord sphere =
        ScriptHarness::Call(kAddSphere, {values_.Vector({0, 0, 0, 1}), Float(1.0f), Float(3.0f), kSmoke});
    EXPECT_EQ(sphere.result, 0u);
    EXPECT_TRUE(sphere.ReaderClosedProperly());
    EXPECT_EQ(sphere.declaredCount, 4);
    const ScriptCallRecord area = ScriptHarness::Call(kAddArea, {kRoom, Float(2.0f), kSmoke});
    EXPECT_EQ(area.result, 0u);
    EXPECT_EQ(area.declaredCount, 3);
    EXPECT_EQ(GetDampeningVolumeList()->pendingCount, 2u);

    // The sphere runs from 1 to 3, so distance 2 gives (3 - 2) / (3 - 1) = 0.5. The area ends at x
    // = 21 and fades over 2, so x = 22 is halfway as well. Category 2 matches because the mask is
    // 1 << 2; category 1 does not and gets 0.
    EXPECT_FLOAT_EQ(Query({2, 0, 0, 1}, 2), 0.5f);
    EXPECT_FLOAT_EQ(Query({22, 0, 0, 1}, 2), 0.5f);
    EXPECT_FLOAT_EQ(Query({20, 0, 0, 1}, 2), 1.0f);
    EXPECT_FLOAT_EQ(Query({2, 0, 0, 1}, 1), 0.0f);
}

TEST_F(DampeningNativesTest, AMissingOrWrongArgumentIsReportedAndAddsNothing) {
    struct Case {
        const char* what;
        uint64_t native;
        std::vector<uint64_t> arguments;
        bool missing;
    };
    const Case cases[] = {
        {"an area without its category", kAddArea, {kRoom, Float(2.0f)}, true},
        {"a sphere without its radii", kAddSphere, {values_.Vector({0, 0, 0, 1})}, true},
        {"a sphere whose centre is not a vector",
         kAddSphere,
         {0x77, Float(1.0f), Float(2.0f), kSmoke},
         false},
        {"a query without its category", kQuery, {values_.Vector({0, 0, 0, 1})}, true},
        {"a query of no point", kQuery, {0x77, Int(2)}, false},
    };
    // This sphere covers the origin for category 2, so a bad query that went ahead with a zeroed
    // point would not answer 0.
    DampeningVolume sphere;
    DampeningVolume::MakeSphere(&sphere, kSmoke, {0, 0, 0, 1}, 5.0f, 5.0f);
    DampeningVolumeList::Add(GetDampeningVolumeList(), sphere);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptCallRecord call = ScriptHarness::Call(c.native, c.arguments);
        EXPECT_EQ(call.result, 0u) << "the query's fallback is 0";
        EXPECT_TRUE(call.ReaderClosedProperly());
        ASSERT_EQ(call.reports.size(), 1u);
        EXPECT_EQ(call.reports[0].missing, c.missing);
        EXPECT_EQ(GetDampeningVolumeList()->pendingCount, 1u);
    }
}

TEST_F(DampeningNativesTest, AScriptChoosesTheStimulusProfileOfACharacter) {
    constexpr uint64_t kSetProfile = 0x0a438c71a8c46ec1;
    Character character;
    character.scriptId = 0x5c1d;
    const ScriptCallRecord set = ScriptHarness::Call(kSetProfile, {character.scriptId, 0xfeed});
    EXPECT_EQ(set.result, 0u);
    EXPECT_TRUE(set.reports.empty());
    EXPECT_EQ(character.stimulusProfileOverride, 0xfeedu);

    const ScriptCallRecord missing = ScriptHarness::Call(kSetProfile, {character.scriptId});
    ASSERT_EQ(missing.reports.size(), 1u);
    EXPECT_TRUE(missing.reports[0].missing);
    // No character has this id: the argument is present but leads nowhere, so the report is not
    // marked missing and the first override stays.
    const ScriptCallRecord nobody = ScriptHarness::Call(kSetProfile, {0x404, 0xbeef});
    ASSERT_EQ(nobody.reports.size(), 1u);
    EXPECT_FALSE(nobody.reports[0].missing);
    EXPECT_EQ(character.stimulusProfileOverride, 0xfeedu);
}

}  // namespace
