// The characters' hits and facts in a whole run of the program on the default start-up data:
// every character refreshes its facts once a frame, the line says what the hit path did, and
// a hit sent to a character of the run shows in the next line.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/class/character.h"
#include "character/core/hit_event_fields.h"
#include "character/core/hit_response_set.h"
#include "character/core/hit_run_counts.h"
#include "components/character_component3.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/spatial/volume_service.h"
#include "engine/world/world_build.h"
#include "entities/events/event_message.h"
#include "entities/types/bone_effects.h"

namespace {

constexpr int32_t kFrames = 60;

// The part of the line after the event messages.
std::string HitPath(const HitRunCounts::Counts& c) {
    return std::to_string(c.hitsTaken) + " hits taken, " + std::to_string(c.pointsApplied) +
           " points applied, " + std::to_string(c.reactions) + " reactions started, " +
           std::to_string(c.alliesAlerted) + " allies alerted (" + std::to_string(c.groupAlerts) +
           " group alerts raised), " + std::to_string(c.eventFacts) + " event facts written, " +
           std::to_string(c.impactEffectsQueued) + " impact effects queued, " + std::to_string(c.downs) +
           " characters down";
}

bool HasLine(const ScopedLogCapture& capture, const std::string& text) {
    const std::vector<LogLine> lines = capture.Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; });
}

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

TEST_F(HitsRunTest, EveryCharacterRefreshesItsFactsEachFrameAndTheLineSaysWhatTheHitPathDid) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    int32_t characters = 0;
    uint64_t lastFrame = 0;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        const Character* character = Character::Cast(handle.Resolve());
        if (character == nullptr) continue;
        ++characters;
        // The table nothing filled stays empty, but the frame of the refresh is kept. Only the
        // exposure messages of a character standing in a volume of the data, and the hits that
        // struck it (at a zone of it), fill it.
        const bool exposed = VolumeService::QueryPoint(VolumeService::Get(), character->transform.position,
                                                       nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(LockedKeyVector::Size(const_cast<LockedKeyVector*>(&character->factTable)) != 0,
                  exposed || character->lastHitZone != 0);
        // The frame counter counts a frame once it has run: the last frame's refresh is frame N - 1.
        EXPECT_EQ(character->factFrame, kFrames - 1);
        lastFrame = static_cast<uint64_t>(character->factFrame);
    }
    ASSERT_GT(characters, 0);
    const PieceDefinition* cap = LookupPieceDefinition(WorldBuild::ParseKeyText("piece.watch_cap"));
    ASSERT_NE(cap, nullptr) << "the data's piece definitions make the hit responses' table";
    EXPECT_EQ(cap->pieceFlags, PieceDefinition::kLowLevelOnly);
    const std::string line = DescribeHits();
    EXPECT_NE(
        line.find(std::to_string(characters) + " characters at fact frame " + std::to_string(lastFrame)),
        std::string::npos)
        << line;
    // The event messages are those the characters sent themselves and the hits of the run;
    // every one of them writes the event facts.
    const ExposureCounts exposure = GetExposureCounts();
    const uint64_t sent = exposure.volumeMessages + exposure.stateMessages + exposure.sphereMessages;
    const HitRunCounts::Counts counts = HitRunCounts::Read();
    EXPECT_GE(counts.eventMessages, sent);
    EXPECT_LE(counts.hitsTaken, counts.eventMessages - sent);
    EXPECT_EQ(counts.eventFacts, counts.eventMessages);
    EXPECT_NE(line.find("fact refreshes wrote; " + std::to_string(counts.eventMessages) +
                        " event messages, " + HitPath(counts)),
              std::string::npos)
        << line;
    const std::vector<LogLine> lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text == "hits: " + line;
    })) << line;
    // Every character's hit reaction component started.
    EXPECT_EQ(HitReactionRunCounts::Read().started, static_cast<uint64_t>(characters));
    const std::string reactions = "hit reactions: " + HitReactionRunCounts::Describe();
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == reactions; }));
}

// A direct hit from one character of the run on another is taken: it applies its points,
// writes the event facts, and the next summary counts it beside what the run did.
TEST_F(HitsRunTest, AHitOnACharacterOfTheRunShowsInTheNextLine) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=20"}), 0);
    const HitRunCounts::Counts before = HitRunCounts::Read();
    ASSERT_TRUE(HasLine(capture, "hits: " + DescribeHits()));
    const std::vector<Character*> characters = BuiltCharacters();
    ASSERT_GE(characters.size(), 2u);
    Character* target = characters[0];
    Character* source = characters[1];
    target->hitCooldown = 0.0f;
    target->statusFlags[0] &= static_cast<uint8_t>(~0x04);  // allied hits count too
    const int32_t points = VitalsComponent::GetPoints(&target->vitals);
    ASSERT_GT(points, 10);
    EventMessage hit(HitEvent::kDirect);
    hit.source = source->GetHandle();
    hit.hit.amount = 10.0f;
    SendEventMessage(&hit, target);
    const int32_t taken = points - VitalsComponent::GetPoints(&target->vitals);
    EXPECT_GT(taken, 0);

    HitRunCounts::Counts after = before;
    after.eventMessages += 1;
    after.hitsTaken += 1;
    after.pointsApplied += static_cast<uint64_t>(taken);
    after.eventFacts += 1;
    const HitRunCounts::Counts now = HitRunCounts::Read();
    after.reactions = now.reactions;
    after.alliesAlerted = now.alliesAlerted;
    after.groupAlerts = now.groupAlerts;
    EXPECT_NE(DescribeHits().find(" event messages, " + HitPath(after)), std::string::npos) << DescribeHits();
    RunSummary::Write(RunSummary::Now());
    EXPECT_TRUE(HasLine(capture, "hits: " + DescribeHits()));
}

}  // namespace
