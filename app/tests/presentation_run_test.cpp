// The characters' presentation in a whole headless run of the program on the default start-up
// data, read from its end-of-run line: the counts follow from the data's eight watchers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/render/volume_system.h"
#include "world/ally_roster.h"
#include "world/presentation_run_counts.h"

namespace {

constexpr int64_t kFrames = 600;
constexpr int64_t kSeatingFrames = 3;

class PresentationRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        PresentationRunCounts::Reset();
        VolumeSystem::Reset(GetVolumeSystem());
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(PresentationRunTest, EveryFrameGathersThePresentationAndEveryCharacterPresentsItself) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const std::vector<LogLine> lines = capture.Lines();
    long long n[17] = {};
    char postures[256] = {};
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const LogLine& l) {
        const size_t at = l.text.find("presentation: ");
        if (at == std::string::npos) return false;
        return std::sscanf(
                   l.text.c_str() + at,
                   "presentation: %lld gathers made %lld look and %lld goal records; the volume system "
                   "took %lld look, %lld goal, %lld sphere and %lld grid batches (%lld spheres, %lld "
                   "grids); concealment: %lld updates, %lld resets; %lld presentations published "
                   "(%lld in mode 2); postures %255[^;]; %lld situations written with %lld threats "
                   "and %lld allies",
                   &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], &n[12],
                   &n[13], postures, &n[14], &n[15], &n[16]) == 17;
    });
    ASSERT_NE(line, lines.end()) << "no presentation line";
    const int64_t characters = BuiltCharacterCount();
    ASSERT_GT(characters, 0);
    auto number = [&](size_t i) { return i < 14 ? n[i] : n[i - 1]; };
    // One gather a frame, every batch handed over; each watcher stands on the walkable ground,
    // so each has a goal object as well as a look.
    // A gather holds at most the volume system's batch of records.
    const int64_t gathered = std::min<int64_t>(characters, VolumeSystem::kRecordCapacity);
    EXPECT_EQ(number(1), kFrames);
    EXPECT_EQ(number(2), kFrames * gathered);
    EXPECT_EQ(number(3), kFrames * gathered);
    for (size_t batch = 4; batch <= 7; ++batch) EXPECT_EQ(number(batch), kFrames) << batch;
    // The data places no sphere source and no hinged object: the batches go out empty.
    EXPECT_EQ(number(8), 0);
    EXPECT_EQ(number(9), 0);
    // No player character: every character's concealment is reset each frame.
    EXPECT_EQ(number(10), 0);
    EXPECT_EQ(number(11), kFrames * characters);
    // Each watcher can act: mode 2 and a posture every frame.
    EXPECT_EQ(number(12), kFrames * characters);
    EXPECT_EQ(number(13), kFrames * characters);
    // Riders seated in a carrier take posture 3 once seated; everyone else stands (posture 0).
    const std::vector<Character*> standing = BuiltCharacters();
    int64_t riders = 0;
    for (const Character* c : standing)
        if (const CharacterVariantB* carrier = CharacterVariantB::CastAny(const_cast<Character*>(c)))
            for (int32_t slot = 0; slot < 2; ++slot)
                riders += CharacterVariantB::GetOccupantCharacter(carrier, slot) != nullptr;
    long long standingPostures = 0;
    long long riddenPostures = 0;
    const int read = std::sscanf(postures, "0: %lld, 3: %lld", &standingPostures, &riddenPostures);
    ASSERT_GE(read, 1) << postures;
    EXPECT_EQ(standingPostures + riddenPostures, kFrames * characters) << postures;
    EXPECT_LE(riddenPostures, kFrames * riders) << postures;
    // One situation block a frame each, and none senses a threat. Each lists every other
    // character of the ally classes on its own or an allied team (variant-A watchers are of
    // none), from that character's snapshot.
    EXPECT_EQ(number(15), kFrames * characters);
    EXPECT_EQ(number(16), 0);
    const std::vector<Character*> built = BuiltCharacters();
    int64_t allies = 0;
    for (const Character* c : built)
        for (Character* other : built)
            if (other != c && IsAllyClass(other) &&
                (other->team == c->team || TeamRelations::AreAllied(c->team, other->team)))
                ++allies;
    EXPECT_GT(allies, 0) << "the carrier is an ally of its team's reach characters";
    // A rider is out of the lists for the frames its seating takes.
    int64_t riderAllies = 0;
    for (const Character* c : built)
        for (Character* other : built)
            if (other != c && IsAllyClass(other) && other->carrierHandle.IsLive() &&
                (other->team == c->team || TeamRelations::AreAllied(c->team, other->team)))
                ++riderAllies;
    EXPECT_LE(number(17), kFrames * allies);
    EXPECT_GE(number(17), kFrames * allies - kSeatingFrames * riderAllies);
}

}  // namespace
