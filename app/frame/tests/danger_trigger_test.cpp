#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/frame/phase_5_jobs.h"
#include "engine/actors/frame_relations.h"
#include "engine/core/assert.h"
#include "engine/core/time.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"

namespace {

RelationEntry Entry(uint64_t key, std::initializer_list<uint8_t> levels) {
    RelationEntry entry = {};
    entry.entityKey = key;
    for (uint8_t level : levels) entry.items[entry.itemCount++] = {level};
    return entry;
}

class DangerTriggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameRelationsForTests();
        ResetDangerTriggerForTests();
        SetManualTicks(true, 1000 * GetTickFrequency());
        savedThreshold_ = dangerThreshold;
    }

    void TearDown() override {
        SetPlayerCharacter(nullptr);
        dangerThreshold = savedThreshold_;
        ResetFrameRelationsForTests();
        ResetDangerTriggerForTests();
        SetManualTicks(false);
    }

    // A live entity with the script id, tracked in the next record of the engine's table.
    WorldEntity* Track(uint64_t scriptId) {
        entities_.push_back(std::make_unique<WorldEntity>());
        WorldEntity* entity = entities_.back().get();
        entity->scriptId = scriptId;
        GetTrackedEntityTable()[tracked_++].handle = entity->GetHandle();
        return entity;
    }

    static int32_t Signals() { return EngineSignals::Count(kDangerSignal); }
    static bool On() { return GetDangerTriggerState().dangerState != 0; }
    static void Advance(float seconds) {
        AdvanceManualTicks(static_cast<uint64_t>(seconds * static_cast<float>(GetTickFrequency())));
    }

    ScopedAssertThrow assertThrow_;
    uint32_t savedThreshold_ = 0;
    std::vector<std::unique_ptr<WorldEntity>> entities_;
    int32_t tracked_ = 0;
};

// Without a player character only the count's start of 1 remains.
TEST_F(DangerTriggerTest, WithoutAPlayerTheTriggerIsOnExactlyForThresholdZero) {
    Track(100);
    for (uint32_t threshold : {0u, 1u}) {
        ResetDangerTriggerForTests();
        EngineSignals::ResetForTests();
        dangerThreshold = threshold;
        RunDangerTrigger();
        EXPECT_EQ(On(), threshold == 0) << threshold;
        EXPECT_EQ(Signals(), threshold == 0 ? 1 : 0) << threshold;
    }
}

// Entities count once when the player's relation list has an item below level 3 for them and
// the tracked table holds them live.
TEST_F(DangerTriggerTest, CountsTrackedEntitiesThePlayerIsCloselyRelatedTo) {
    WorldEntity player;
    SetPlayerCharacter(&player);
    const RelationEntry entries[] = {
        Entry(100, {5, 2}),  // the second item is close: related
        Entry(200, {3, 4}),  // no item below 3
        Entry(300, {}),      // no items
        Entry(400, {0}),     // related but not tracked
        Entry(500, {1}),     // related, tracked, then gone
    };
    RelationLists::Set(&player, entries, 5);
    Track(100);
    Track(200);
    Track(300);
    Track(500);
    entities_.back().reset();  // its handle no longer resolves

    dangerThreshold = 2;  // a = 1 + 1
    RunDangerTrigger();
    EXPECT_FALSE(On());
    ResetDangerTriggerForTests();
    dangerThreshold = 1;
    RunDangerTrigger();
    EXPECT_TRUE(On());
    EXPECT_EQ(Signals(), 1);
    const EngineSignalParams params = EngineSignals::LastParams();
    EXPECT_EQ(params.value, kDangerSignalValue);
    EXPECT_EQ(params.first, 0);
    EXPECT_EQ(params.second, 1);
    EXPECT_EQ(params.amount, 0.0f);
}

// On at once; after the count falls it stays on, signalling every frame, until more than the
// hold time has passed since the last frame that was on.
TEST_F(DangerTriggerTest, TurnsOffOnlyAfterTheHoldTimeSinceTheLastOnFrame) {
    WorldEntity player;
    SetPlayerCharacter(&player);
    const RelationEntry close = Entry(100, {0});
    Track(100);
    dangerThreshold = 1;

    RunDangerTrigger();  // nothing related yet: off
    EXPECT_FALSE(On());
    RelationLists::Set(&player, &close, 1);
    Advance(1.0f);
    RunDangerTrigger();
    EXPECT_TRUE(On());
    RelationLists::Set(&player, nullptr, 0);

    Advance(dangerHoldSeconds * 0.5f);
    RunDangerTrigger();
    EXPECT_TRUE(On());
    Advance(dangerHoldSeconds * 0.5f);  // exactly the hold time: not more
    RunDangerTrigger();
    EXPECT_TRUE(On());
    EXPECT_EQ(Signals(), 3);
    Advance(0.1f);
    RunDangerTrigger();
    EXPECT_FALSE(On());
    EXPECT_EQ(Signals(), 3);

    // On again at once, and the hold is measured from this frame.
    RelationLists::Set(&player, &close, 1);
    RunDangerTrigger();
    EXPECT_TRUE(On());
    RelationLists::Set(&player, nullptr, 0);
    Advance(dangerHoldSeconds - 0.5f);
    RunDangerTrigger();
    EXPECT_TRUE(On());
}

}  // namespace
