/*
 * Checks how often a character makes an instance again when the world refuses it, and which
 * registered definitions a lookup accepts. The retry tests script the refusals through
 * InstanceCreation's shared test state, run the creation call, then read back the created and
 * finished counts. That state outlives a single call, so the fixture resets it around each test
 * and the table loop resets it again for each case.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/core/phase_result.h"
#include "engine/world/instance_creation.h"
#include "engine/world/world.h"
#include "navigation/tuning_record.h"

namespace {

class InstanceRetries : public ::testing::Test {
protected:
    void SetUp() override {
        InstanceCreation::ResetForTests();
        TuningRecord::Construct(&tuning_);
        c_.tuningRecord = &tuning_;
    }
    void TearDown() override {
        // The character drops its pointer to the fixture's tuning record before either member is
        // destroyed.
        c_.tuningRecord = nullptr;
        InstanceCreation::ResetForTests();
    }

    ScopedAssertThrow assertThrow_;
    TuningRecord tuning_{};
    Character c_;
};

// The world refuses; the tuning asks for retries or does not; the world's strict test holds
// only for the first six attempts.
TEST_F(InstanceRetries, RefusedInstancesAreMadeAgainUpToTwelveTimes) {
    const struct {
        const char* name;
        bool retry;
        bool refuseAll;
        bool refuseStrict;
        int32_t made;
        int32_t attemptsAfter;
    } cases[] = {
        {"no retries asked", false, true, false, 1, 0},
        {"the world accepts", true, false, false, 1, 0},
        {"the world always refuses", true, true, false, 12, 12},
        {"only the strict test refuses", true, false, true, 7, 6},
    };
    for (const auto& k : cases) {
        InstanceCreation::ResetForTests();
        InstanceCreation::SetRefusalsForTests(k.refuseAll, k.refuseStrict);
        tuning_.instanceFlags = k.retry ? 0x04 : 0x00;
        c_.instanceAttempts = 0;
        // The code starts at 7 so that reading 0 afterwards proves the call wrote the result.
        PhaseResult out{7, nullptr};
        c_.CreateInstanceWithRetries(&out, nullptr, 0x1234);
        EXPECT_EQ(out.code, 0) << k.name;
        EXPECT_EQ(InstanceCreation::CreatedCount(), k.made) << k.name;
        EXPECT_EQ(c_.instanceAttempts, k.attemptsAfter) << k.name << ": the counter keeps its value";
        // However many instances were made, 1, 7 or 12, one is finished per call.
        EXPECT_EQ(InstanceCreation::FinishedCount(), 1) << k.name;
    }
}

TEST_F(InstanceRetries, WithoutATuningRecordOneInstanceIsMadeFromTheDescriptionsRecord) {
    c_.tuningRecord = nullptr;
    // The world refuses everything, yet one instance per call is expected, because without a
    // tuning record nothing asks for retries.
    InstanceCreation::SetRefusalsForTests(true, false);
    const InstanceSourceRecord record{0x77, 1, 2};
    const InstanceDescription description{&record, nullptr};
    PhaseResult out;
    c_.CreateInstanceWithRetries(&out, &description, 0x1234);
    EXPECT_EQ(InstanceCreation::CreatedCount(), 1);
    const InstanceDescription withoutRecord{nullptr, nullptr};
    c_.CreateInstanceWithRetries(&out, &withoutRecord, 0x1234);
    // The count carries on from the first call, as nothing resets it in between.
    EXPECT_EQ(InstanceCreation::CreatedCount(), 2) << "made from the character's own source";
}

TEST(InstanceDefinitions, OnlyADefinitionWithTheInstanceTagCounts) {
    constexpr uint64_t kKey = 0x5ca70000000a0001;
    InstanceDefinition tagged{InstanceCreation::kDefinitionTypeTag, {{1, 2}, Vec4{}}};
    InstanceDefinition other{0x1, {{3, 4}, Vec4{}}};
    NameRegistry::RegisterInGroup(InstanceCreation::kDefinitionGroup, kKey, &tagged);
    EXPECT_EQ(InstanceCreation::FindDefinition(kKey), &tagged);
    // Registering under the same key replaces the tagged entry, so the lookup now meets the wrong
    // tag and yields null.
    NameRegistry::RegisterInGroup(InstanceCreation::kDefinitionGroup, kKey, &other);
    EXPECT_EQ(InstanceCreation::FindDefinition(kKey), nullptr);
    // Both definitions are locals, so the key is set to null before they go out of scope.
    NameRegistry::RegisterInGroup(InstanceCreation::kDefinitionGroup, kKey, nullptr);
}

}  // namespace
