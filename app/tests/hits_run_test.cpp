// The characters' hits and facts in a whole run of the program on the default start-up data:
// every character refreshes its facts once a frame, and nothing in the data hits anyone, so
// no hit reaction is chosen.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "character/class/character.h"
#include "character/core/hit_run_counts.h"
#include "components/character_component3.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/spatial/volume_service.h"
#include "engine/world/world_build.h"
#include "entities/types/bone_effects.h"

namespace {

constexpr int32_t kFrames = 60;

class HitsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        HitRunCounts::Reset();
        HitReactionRunCounts::Reset();
        ResetExposureCounts();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(HitsRunTest, EveryCharacterRefreshesItsFactsEachFrameAndTheDataHitsNobody) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    int32_t characters = 0;
    uint64_t lastFrame = 0;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        const Character* character = Character::Cast(handle.Resolve());
        if (character == nullptr) continue;
        ++characters;
        // The table nothing filled stays empty, but the frame of the refresh is kept. Only the
        // exposure messages of a character standing in a volume of the data fill it.
        const bool exposed = VolumeService::QueryPoint(VolumeService::Get(), character->transform.position,
                                                       nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(LockedKeyVector::Size(const_cast<LockedKeyVector*>(&character->factTable)) != 0, exposed);
        // The frame counter counts a frame once it has run: the last frame's refresh is frame N - 1.
        EXPECT_EQ(character->factFrame, kFrames - 1);
        lastFrame = static_cast<uint64_t>(character->factFrame);
    }
    ASSERT_GT(characters, 0);
    const std::string line = DescribeHits();
    EXPECT_NE(
        line.find(std::to_string(characters) + " characters at fact frame " + std::to_string(lastFrame)),
        std::string::npos)
        << line;
    // The only event messages are those the characters sent themselves; none is a hit.
    const ExposureCounts exposure = GetExposureCounts();
    const uint64_t sent = exposure.volumeMessages + exposure.stateMessages + exposure.sphereMessages;
    EXPECT_NE(
        line.find("fact refreshes wrote; " + std::to_string(sent) + " event messages, 0 characters down"),
        std::string::npos)
        << line;
    const std::vector<LogLine> lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text == "hits: " + line;
    })) << line;
    // Every character's hit reaction component started; with no hit, no reaction was chosen.
    const std::string reactions = "hit reactions: " + std::to_string(characters) +
                                  " started; 0 hits, 0 reactions chosen, 0 full-body started";
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == reactions; }));
}

}  // namespace
