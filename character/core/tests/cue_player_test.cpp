/*
 * Checks a cue player on its own: which cue may interrupt which, what counts as the same cue, how
 * stopping ends it, how records are found by key and which cue a module brings. Play turns an id
 * into a cue entity at the speaker, and the player keeps its handle and level, which decide
 * whether a later call gets through. An ended cue stays in the world until removal requests are
 * flushed, so the tests tell a removing cue from a running one.
 */
#include "character/core/cue_player.h"

#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/core/log.h"
#include "engine/core/name_hash_combine.h"
#include "engine/core/services.h"
#include "engine/effects/cue_entity.h"
#include "engine/script/script_harness.h"
#include "engine/world/world.h"
#include "options/frame_state.h"

namespace {

constexpr uint64_t kCueA = 0xa1;
constexpr uint64_t kCueB = 0xb2;

class CuePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CuePlayer::ResetCounts();
        CuePlayer::Init(&player_, &speaker_, 0, nullptr);
    }
    void TearDown() override {
        CuePlayer::Stop(&player_);
        Entity::FlushRemovalRequests();
        speakingFlag = 0;
        cueCooldownStamp = kNeverTime;
    }
    // Gives 0 for an ended cue as well as for none, since a cue marked for removal still resolves
    // until the flush.
    uint64_t RunningCue() {
        const CueEntity* cue = CueEntity::Resolve(player_.currentCue);
        return cue != nullptr && !CueEntity::IsRemoving(cue) ? cue->cueId : 0;
    }

    Character speaker_;
    CuePlayer player_;
};

TEST_F(CuePlayerTest, LouderCuesInterruptQuieterOnesAndNothingInterruptsTheLoudest) {
    // A cue gets through at the same level or a louder one: 0 over 0, 2 over 1 and 2 over 2, but
    // not 0 over 1. Level 3 is the exception and gives way to nothing, not even another 3.
    const struct Case {
        int32_t running;
        int32_t next;
        bool interrupts;
    } cases[] = {
        {0, 0, true}, {1, 0, false}, {2, 0, false}, {1, 2, true}, {2, 2, true}, {3, 2, false}, {3, 3, false},
    };
    for (const Case& k : cases) {
        // Without the stop a cue left at level 3 would keep the next case's first cue from
        // starting.
        CuePlayer::Stop(&player_);
        CuePlayer::Play(&player_, kCueA, 0, k.running);
        ASSERT_EQ(RunningCue(), kCueA);
        CuePlayer::Play(&player_, kCueB, 0, k.next);
        EXPECT_EQ(RunningCue(), k.interrupts ? kCueB : kCueA) << k.running << " then " << k.next;
        EXPECT_EQ(player_.level, k.interrupts ? k.next : k.running);
    }
}

TEST_F(CuePlayerTest, PlayingTheRunningCueChangesNothingAndACueEntityPlaysAtTheSpeaker) {
    speaker_.transform.position = Vec4{4.0f, 0.0f, 2.0f, 1.0f};
    CuePlayer::Play(&player_, kCueA, 0, 0);
    const EntityHandle first = player_.currentCue;
    const CueEntity* cue = CueEntity::Resolve(first);
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->speaker, speaker_.GetHandle());
    EXPECT_EQ(cue->transform.position, speaker_.transform.position);
    EXPECT_EQ(cue->attachMode, 3);
    CuePlayer::Play(&player_, kCueA, 0, 0);
    EXPECT_EQ(player_.currentCue, first);
    EXPECT_FALSE(CueEntity::IsRemoving(cue));
    EXPECT_EQ(CuePlayer::StartedCount(), 1u);

    // A remap key makes every cue another one, the running one too.
    const uint64_t remap = 0x77;
    // The remapped id is what is compared, so kCueA no longer matches the running kCueA and
    // replaces it at the equal level 0. The pointer refers to a local and is taken back before the
    // test ends.
    player_.remapKey = &remap;
    CuePlayer::Play(&player_, kCueA, 0, 0);
    EXPECT_EQ(RunningCue(), CombineNameHashes(kCueA, remap));
    player_.remapKey = nullptr;

    player_.active = 0;
    CuePlayer::Play(&player_, kCueB, 0, 0);
    EXPECT_NE(RunningCue(), kCueB) << "an inactive player plays nothing";
}

TEST_F(CuePlayerTest, StopAllEndsTheCueAndTheCooldownAndTheNativeStartsOne) {
    FrameState clock;
    FrameState* frame = FrameState::Construct(&clock);
    frame->time = SecondsToWorldTime(100);
    // The native reads the current time from this service. The state is a local, so the service is
    // unregistered right after the call.
    ServiceLocator::Register(kFrameStateServiceId, frame, sizeof(FrameState));
    const ScriptCallRecord call =
        ScriptHarness::Call(HashName64("SetCueCooldown"), {ScriptHarness::Float(2.5f)});
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    ASSERT_TRUE(call.found);
    EXPECT_TRUE(call.ReaderClosedProperly());
    EXPECT_EQ(speakingFlag, 1);
    // 100 seconds on the frame clock plus a cooldown of 2.5 seconds gives a stamp at 102.5.
    EXPECT_EQ(cueCooldownStamp, SecondsToWorldTime(100) + SecondsToTime(2.5));
    EXPECT_EQ(ScriptHarness::Call(HashName64("SetCueCooldown"), {}).reports.size(), 1u);
    // Seconds beyond the clock's range hold at its far end either way, never overflowing.
    for (const float seconds : {-3.2e30f, 3.2e30f}) {
        SetCueCooldownFor(SecondsToWorldTime(100), seconds);
        EXPECT_EQ(cueCooldownStamp, SecondsToWorldTime(100) + (seconds < 0 ? -NeverExpires : NeverExpires));
    }

    CuePlayer::Play(&player_, kCueA, 0, 1);
    const EntityHandle played = player_.currentCue;
    const CueEntity* cue = CueEntity::Resolve(played);
    CuePlayer::StopAll(&player_);
    EXPECT_EQ(speakingFlag, 0);
    EXPECT_EQ(cueCooldownStamp, kNeverTime);
    EXPECT_EQ(player_.currentCue, EntityHandle{});
    EXPECT_EQ(player_.level, 0);
    ASSERT_NE(cue, nullptr);
    // Removal is only requested by the stop, so the raw pointer may still be read here; after the
    // flush only the handle is asked.
    EXPECT_TRUE(CueEntity::IsRemoving(cue));
    Entity::FlushRemovalRequests();
    EXPECT_EQ(CueEntity::Resolve(played), nullptr) << "the ended cue left the world";
}

TEST_F(CuePlayerTest, ARegistryFindsEachOfItsKeysAndAPlayerAdoptsOnlyALiveCue) {
    // Read as signed, the first key is negative and comes before 2; unsigned it would be the
    // largest and out of order.
    const uint64_t keys[] = {0x8000000000000001, 2, 5, 9, 40};  // ascending as signed values
    int records[5] = {};
    const void* pointers[] = {&records[0], &records[1], &records[2], &records[3], &records[4]};
    const CueRegistryTable table{5, keys, pointers};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(CueRegistryTable::Find(&table, keys[i]), &records[i]) << i;
    for (uint64_t missing : {uint64_t{0}, uint64_t{3}, uint64_t{41}})
        EXPECT_EQ(CueRegistryTable::Find(&table, missing), nullptr);

    CuePlayer::Play(&player_, kCueA, 0, 2);
    const EntityHandle held = player_.currentCue;
    CuePlayer::AdoptCue(&player_, EntityHandle{}, 1);
    EXPECT_EQ(player_.currentCue, held) << "a handle that names nothing is not adopted";
    CuePlayer other;
    CuePlayer::Init(&other, &speaker_, 0, nullptr);
    // The level belongs to the player and not to the cue: one cue started at level 2 by the first
    // player counts as level 1 for the one that adopts it.
    CuePlayer::AdoptCue(&other, held, 1);
    EXPECT_EQ(other.currentCue, held);
    EXPECT_EQ(other.level, 1);
}

TEST_F(CuePlayerTest, TheSituationalUpdatePlaysTheCueOfTheChosenModule) {
    static CueTableRecord table{};
    for (int32_t i = 0; i < CueTableRecord::kWordCount; ++i) table.words[i] = 0x100 + i;
    const uint64_t remaps[2] = {0x51, 0x52};
    table.remapKeys = remaps;
    table.remapCount = 2;
    const uint64_t keys[] = {0x10};
    const void* records[] = {&table};
    CueRegistryTable tables{1, keys, records};

    {
        ScopedLogCapture capture;
        // This runs before the tables are registered. The failed set-up uses up no turn, for the
        // next one still gets the first remap key.
        CuePlayer::InitFromCueTable(&player_, &speaker_, 0x10, nullptr);
        EXPECT_EQ(player_.cueTable, nullptr);
        EXPECT_TRUE(capture.Contains("no cue tables"));
    }
    NameRegistry::Register(CuePlayer::kCueTablesRegistry, &tables);
    CuePlayer::InitFromCueTable(&player_, &speaker_, 0x10, nullptr);
    ASSERT_EQ(player_.cueTable, &table);
    EXPECT_EQ(player_.remapKey, &remaps[0]);
    CuePlayer other;
    CuePlayer::InitFromCueTable(&other, &speaker_, 0x10, nullptr);
    EXPECT_EQ(other.remapKey, &remaps[1]) << "the next player takes the next key";
    // With a remap key the ids below would be combined hashes instead of the table's own words.
    player_.remapKey = nullptr;

    const struct Case {
        int32_t module;
        uint64_t pending;
        uint64_t cue;  // 0: nothing plays
    } cases[] = {
        {14, 0, 0x104},    {57, 0, 0x101}, {24, 0, 0x102},
        {63, 0, 0x100},    {51, 0, 0x106},  // no knowledge: the fallback of modules 50 and 51
        {7, 0, 0},                          // no knowledge, no module cue
        {7, 0x999, 0x999},
    };
    for (const Case& k : cases) {
        CuePlayer::Stop(&player_);
        speaker_.pendingModuleIndex = k.module;
        player_.pendingCue = k.pending;
        CuePlayer::UpdateSituational(&player_);
        EXPECT_EQ(RunningCue(), k.cue) << "module " << k.module;
        EXPECT_EQ(player_.pendingCue, 0u);
    }
    // The last case played its pending id, which carries no stimulus; module 14's own cue brings
    // the look stimulus.
    EXPECT_EQ(player_.last.stimulus, 0u);
    CuePlayer::Stop(&player_);
    speaker_.pendingModuleIndex = 14;
    CuePlayer::UpdateSituational(&player_);
    EXPECT_EQ(player_.last.stimulus, CuePlayer::kLookStimulus);
    EXPECT_EQ(player_.level, 0) << "the situation's cues play at level 0";
    // So they never interrupt a louder cue the character says.
    CuePlayer::Play(&player_, kCueB, 0, 1);
    speaker_.pendingModuleIndex = 57;
    CuePlayer::UpdateSituational(&player_);
    EXPECT_EQ(RunningCue(), kCueB);
    NameRegistry::Unregister(CuePlayer::kCueTablesRegistry);
    CuePlayer::Stop(&other);
}

}  // namespace
