// The keeper's per-frame update in a bounded run of the program with the default data: it runs
// once a frame, its readiness countdown and random delay run out within the run, its alert scan
// (the data's session runs in mode 3) notes the characters of other teams near it, and no
// character holds the reaction owner at the end.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tests/program_reset.h"
#include "app/world_from_data.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

// Ten seconds at 30 frames a second: past the keeper's longest countdown (4 s) and delay (9 s).
constexpr uint32_t kFrames = 300;

struct UpdateLine {
    uint64_t updates = 0, scans = 0, noted = 0, sends = 0, paired = 0, windows = 0, reported = 0, turns = 0;
    uint64_t readiness = 0, delays = 0;
};

bool ReadUpdateLine(const ScopedLogCapture& capture, UpdateLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read =
            std::sscanf(line.text.c_str(),
                        "variant-E updates: %" SCNu64 " updates, %" SCNu64 " alert scans, %" SCNu64
                        " noted, %" SCNu64 " channel sends, %" SCNu64 " paired scans, %" SCNu64
                        " windows opened, %" SCNu64 " sources reported, %" SCNu64
                        " facing turns; readiness ran out %" SCNu64 ", random delays %" SCNu64,
                        &out->updates, &out->scans, &out->noted, &out->sends, &out->paired, &out->windows,
                        &out->reported, &out->turns, &out->readiness, &out->delays);
        if (read == 10) return true;
    }
    return false;
}

// The reactions' line: whether the owner is free, and how many countdowns ran out.
bool ReadReactionLine(const ScopedLogCapture& capture, bool* ownerFree, uint64_t* runOut) {
    for (const LogLine& line : capture.Lines()) {
        if (line.text.rfind("variant-E reactions: ", 0) != 0) continue;
        *ownerFree = line.text.find("; owner free; ") != std::string::npos;
        const size_t at = line.text.rfind("; ");
        return at != std::string::npos && std::sscanf(line.text.c_str() + at, "; %" SCNu64, runOut) == 1;
    }
    return false;
}

TEST(VariantEUpdateRun, TheKeeperUpdatesEveryFrameNotesOtherTeamsAndItsCountdownAndDelayRunOut) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    CharacterVariantE::ResetUpdateCounts();
    CharacterVariantE::ResetReactionCounts();
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames), "-framestep=0.0333"}), 0);

    UpdateLine e;
    ASSERT_TRUE(ReadUpdateLine(capture, &e));
    EXPECT_EQ(e.updates, kFrames) << "the keeper's update runs once a frame";
    EXPECT_EQ(e.readiness, 1u) << "its readiness countdown reached 0 once";
    EXPECT_EQ(e.delays, 1u) << "its random delay ran out once";
    // On its everyday round the keeper scans each frame but its first; a guard of team 4 stands
    // within its 12 m from the start.
    EXPECT_GE(e.scans, kFrames - 1);
    EXPECT_LE(e.scans, kFrames);
    EXPECT_GE(e.noted, 1u) << "the scan walks the world in session mode 3";
    bool ownerFree = false;
    uint64_t runOut = 0;
    ASSERT_TRUE(ReadReactionLine(capture, &ownerFree, &runOut));
    EXPECT_TRUE(ownerFree) << "no character holds the reaction owner at shutdown";
    EXPECT_GE(runOut, 1u) << "the timers count the same countdown running out";
    EndProgramRunForTests();
}

}  // namespace
