/*
 * Tests the run-mode questions and the mode toggle against a fresh AppState, registered as service
 * 0 for each test. Marker entities are registered under the two types the toggle spawns, and their
 * SpawnInit logs the type and the instance in globals that the tests read back. The platform flag,
 * the local player record and the service registration also outlive a test, so the teardown resets
 * them.
 */
#include "entities/appstate/app_mode_queries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/assert.h"
#include "engine/platform/session.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

namespace {

// Entities of the two marker types, so a test sees which ToggleModeSwitch spawned.
std::vector<uint64_t> g_spawned;
// Holds the instances so that TearDown can destroy them; g_spawned holds only types and is cleared
// in SetUp.
std::vector<WorldEntity*> g_markers;

// Each type hash makes its own class with its own static descriptor, which lets the registry tell
// the two markers apart though they share this code.
template <uint64_t kType>
class MarkerEntity : public WorldEntity {
public:
    static ClassDescriptor descriptor;
    void SpawnInit(SpawnResult* out, const SpawnParameterSet*) override {
        *out = SpawnResult{};
        g_spawned.push_back(kType);
        g_markers.push_back(this);
    }
};
template <uint64_t kType>
ClassDescriptor MarkerEntity<kType>::descriptor{};

template <uint64_t kType>
void* MakeMarker(void*, void* place) {
    return FactoryCreate<MarkerEntity<kType>>(place);
}

// The initialiser runs the registrations during static initialisation, ahead of the tests; its
// true result gives SetUp something to assert.
const bool g_markersRegistered = [] {
    TypeRegistry::Register(&MarkerEntity<kModeSwitchOnType>::descriptor, nullptr, kModeSwitchOnType,
                           &MakeMarker<kModeSwitchOnType>, 0, kWorldEntityTypeHash);
    TypeRegistry::Register(&MarkerEntity<kModeSwitchOffType>::descriptor, nullptr, kModeSwitchOffType,
                           &MakeMarker<kModeSwitchOffType>, 0, kWorldEntityTypeHash);
    return true;
}();

class AppModeQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_markersRegistered);
        AppState::Register(app_.get());
        g_spawned.clear();
    }
    void TearDown() override {
        PlatformFlag = 0;
        // A test registers a record from its own stack, which is gone by now, so the pointer must
        // not stay behind.
        SetLocalPlayerRecord(nullptr);
        // The fixture frees app_ only after TearDown, so unregistering here means the service
        // never points at a destroyed object.
        AppState::Register(nullptr);
        for (WorldEntity* marker : g_markers) Entity::Destroy(marker);
        g_markers.clear();
    }

    // Gives the application a mode whose third mode test holds (or none).
    void SetOtherMode(bool on) { app_->modeHash[0] = on ? 0x2d7b3df1e4e75761 : 0; }

    // Declared before app_, so it is constructed first and destroyed last, and covers the state's
    // whole life.
    ScopedAssertThrow assertThrow_;
    std::unique_ptr<AppState> app_ = std::make_unique<AppState>();
};

TEST_F(AppModeQueriesTest, RunModeQueriesFollowTheModeAndThePlatformFlag) {
    EXPECT_EQ(PlatformFlag, 0) << "no platform session flow until the platform says so";
    // Service 1's speed step asks three of them.
    EXPECT_EQ(GetFramePlatformQueries().mode, &PlatformModeQuery);
    EXPECT_EQ(GetFramePlatformQueries().state1, &PlatformModeIsOne);
    EXPECT_EQ(GetFramePlatformQueries().state1WithPlayer, &PlatformModeIsOneWithLocalFlag);
    // Bit 0x2 is the one the local-flag question needs; the end of this test swaps it for 0x4 to
    // show the answer turn false.
    LocalPlayerRecord player = {0x2};
    SetLocalPlayerRecord(&player);
    struct Case {
        int32_t runMode;
        int32_t modeSwitch;
        bool otherMode;
        bool one, oneWithFlag, set, query, two;
    };
    // The last two rows differ only in otherMode: with run mode 2 and the switch at 1, the query
    // answer goes from true to false while set and two stay true.
    const Case cases[] = {
        {0, 0, false, false, false, false, false, false}, {1, 0, false, true, true, true, false, false},
        {2, 0, false, false, false, true, false, true},   {2, 1, false, false, false, true, true, true},
        {2, 1, true, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        app_->runMode = c.runMode;
        app_->modeSwitch = c.modeSwitch;
        SetOtherMode(c.otherMode);
        // Each row runs with the flag at 0 first, where all five platform questions must be false
        // whatever the row expects.
        for (int32_t flag : {0, 1}) {
            PlatformFlag = flag;
            const bool on = flag != 0;
            EXPECT_EQ(PlatformModeIsOne(), on && c.one) << c.runMode;
            EXPECT_EQ(PlatformModeIsOneWithLocalFlag(), on && c.oneWithFlag) << c.runMode;
            EXPECT_EQ(PlatformModeIsSet(), on && c.set) << c.runMode;
            EXPECT_EQ(PlatformModeQuery(), on && c.query) << c.runMode;
            EXPECT_EQ(PlatformModeIsTwo(nullptr, nullptr), on && c.two) << c.runMode;
            // These two do not look at the platform flag.
            EXPECT_EQ(IsPlainMode(nullptr, nullptr), !c.otherMode);
            EXPECT_EQ(AppStateTestC(nullptr, nullptr), c.otherMode);
        }
    }
    PlatformFlag = 1;
    // Run mode 1 with the flag set is the combination that held in the second row, so the false
    // answers below can only come from the player record.
    app_->runMode = 1;
    player.flags = 0x4;
    EXPECT_FALSE(PlatformModeIsOneWithLocalFlag());
    SetLocalPlayerRecord(nullptr);
    EXPECT_FALSE(PlatformModeIsOneWithLocalFlag());
    // Still true with no player record, so this question does not depend on one.
    EXPECT_TRUE(PlatformStateQuery1());
}

TEST_F(AppModeQueriesTest, PlainModeWithoutServiceZeroAndWithAnyModeTest) {
    // With no service 0 to ask, the plain-mode question answers true and the third mode test
    // false.
    AppState::Register(nullptr);
    EXPECT_TRUE(IsPlainMode(nullptr, nullptr));
    EXPECT_FALSE(AppStateTestC(nullptr, nullptr));
    AppState::Register(app_.get());
    app_->modeHash[0] = 0x1234;
    std::strcpy(app_->modeName[0], "arena");
    EXPECT_FALSE(IsPlainMode(nullptr, nullptr)) << "the first mode test";
    // Reuses the same slot, so the 0x1234 mode is gone and cannot be what makes the next answer
    // false.
    app_->modeHash[0] = 0x3027ec72e554bda5;
    std::strcpy(app_->modeName[0], "");
    EXPECT_FALSE(IsPlainMode(nullptr, nullptr)) << "the second mode test";
}

TEST_F(AppModeQueriesTest, TwoTogglesSpawnTheOnThenTheOffMarker) {
    ToggleModeSwitch(nullptr, nullptr);
    EXPECT_EQ(app_->modeSwitch, 1);
    ToggleModeSwitch(nullptr, nullptr);
    EXPECT_EQ(app_->modeSwitch, 0);
    // Comparing the whole vector checks order and number together: the switch goes 0, 1, 0 and
    // each change spawns exactly one marker.
    EXPECT_EQ(g_spawned, (std::vector<uint64_t>{kModeSwitchOnType, kModeSwitchOffType}));
}

TEST_F(AppModeQueriesTest, TheModeLockClearsTheSwitchAndSpawnsNothing) {
    // Starting at 1 shows the locked toggle clearing the switch; the second call starts at 0,
    // where an unlocked toggle would give 1, and must leave it at 0.
    app_->modeSwitch = 1;
    app_->modeLock = 1;
    ToggleModeSwitch(nullptr, nullptr);
    EXPECT_EQ(app_->modeSwitch, 0);
    ToggleModeSwitch(nullptr, nullptr);
    EXPECT_EQ(app_->modeSwitch, 0);
    EXPECT_TRUE(g_spawned.empty());
}

}  // namespace
