// The characters' per-frame upkeep in a whole headless run on the default start-up data: every
// character's ticker steps once a frame, and after the run a watcher lists its team mates nearest
// first.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "app/world_from_data.h"
#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/world/world_build.h"

namespace {

// One bounded run is checked from two sides. The four counts parsed from its log line are compared
// with counts taken from the characters as they stand after the run, then one character is asked
// directly for its allies. Those characters are read after RunProgram returns, so the world is
// released only after the last check.
constexpr long long kFrames = 90;

class CharacterUpkeepRunTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramForTests(); }
    void TearDown() override { EndProgramRunForTests(); }

    // As a member it is built before SetUp and outlives TearDown, so it also covers the reset and
    // the end of the run.
    ScopedAssertThrow assertThrow_;
};

// Leaving out the square root keeps the order of distances, which is all the test compares: an
// offset of (1, 2, 2) gives 9.
float SquaredDistance(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

TEST_F(CharacterUpkeepRunTest, TickersStepOnceAFrameAndAWatcherListsItsTeamMatesNearestFirst) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const std::vector<LogLine> lines = capture.Lines();
    long long n[4] = {};
    // The search stops at the first line that yields all four numbers, so n holds that line's
    // values. Text after the last number does not affect the match.
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const LogLine& l) {
        const size_t at = l.text.find("character upkeep: ");
        return at != std::string::npos &&
               std::sscanf(l.text.c_str() + at,
                           "character upkeep: %lld ticker steps; %lld characters scanned for nearby objects; "
                           "%lld list up to %lld team mates nearest first",
                           &n[0], &n[1], &n[2], &n[3]) == 4;
    });
    ASSERT_NE(line, lines.end()) << "no character upkeep line";
    const long long characters = BuiltCharacterCount();
    ASSERT_GT(characters, 0);
    EXPECT_EQ(n[0], kFrames * characters) << "one ticker step a frame each";
    EXPECT_EQ(n[1], characters) << "each scanned where it stands";

    // After the run: the first watcher's allies are the others of its team. The line gives the
    // longest list, that of the largest team.
    const std::vector<Character*> built = BuiltCharacters();
    const auto matesOf = [&](const Character* character) {
        long long mates = 0;
        for (const Character* other : built) mates += other != character && other->team == character->team;
        return mates;
    };
    // A team of three and a loner give longest = 2 and withMates = 3.
    long long longest = 0;
    long long withMates = 0;
    for (const Character* character : built) {
        longest = std::max(longest, matesOf(character));
        withMates += matesOf(character) > 0 ? 1 : 0;
    }
    EXPECT_EQ(n[2], withMates) << "each that has team mates lists them";
    EXPECT_EQ(n[3], longest);
    const WorldBuildReport& report = WorldBuild::LastReport();
    ASSERT_FALSE(report.entities.empty());
    Character* watcher = Character::CastAny(report.entities[0].Resolve());
    ASSERT_NE(watcher, nullptr);
    const auto listed = static_cast<uint32_t>(matesOf(watcher));
    ASSERT_GT(listed, 0u);
    // The array below has eight places and the loop reads one per listed mate, so a larger team
    // must stop the test here.
    ASSERT_LE(listed, 8u);
    Character* allies[8] = {};
    ASSERT_EQ(watcher->GetNearbyAllies(8, allies), listed);
    const Vec4& p = watcher->transform.position;
    for (uint32_t i = 0; i < listed; ++i) {
        EXPECT_EQ(allies[i]->team, watcher->team);
        EXPECT_NE(allies[i], watcher);
        // The first ally has no predecessor to compare with; equal distances pass in either order.
        if (i > 0) {
            EXPECT_LE(SquaredDistance(allies[i - 1]->transform.position, p),
                      SquaredDistance(allies[i]->transform.position, p));
        }
    }
    ReleaseWorldFromStartupData();
}

}  // namespace
