// Variant E and the final classes in a bounded run of the program with the default data: the
// keeper spawns with its registry entry and hands its points every frame, the thrower (a D1)
// feeds its two probes and scans incoming objects every frame and hands its class's one table,
// and the marker character (an A2) keeps its marker with it.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/variants/character_variant_finals.h"
#include "character/variants/character_variant_finals_ca.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/world/engine_markers.h"

namespace {

// The expected totals below derive from this count, so what happens once a frame must be counted
// exactly 60 times.
constexpr uint32_t kFrames = 60;

// The first line the format reads whole: `count` values into out.
bool ReadLine(const ScopedLogCapture& capture, const char* format, int count, uint64_t* out) {
    for (const LogLine& line : capture.Lines()) {
        // Five pointers are passed whatever the format asks for, since sscanf ignores surplus
        // arguments. The out array therefore needs room for five values, and a format may store at
        // most five; fields skipped with %*u take no pointer.
        const int read = std::sscanf(line.text.c_str(), format, &out[0], &out[1], &out[2], &out[3], &out[4]);
        // Skipped fields are not in the return value either, so count is the number of stored
        // values and not of numbers in the line.
        if (read == count) return true;
    }
    return false;
}

TEST(VariantFinalsRun, TheKeeperTheThrowerAndTheMarkerCharacterActEveryFrame) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    // Each class keeps counts that outlive a single object, so they are cleared before the run;
    // otherwise the exact totals expected below could include earlier runs.
    CharacterVariantD::ResetCounts();
    CharacterVariantE::ResetCounts();
    CharacterVariantC1::ResetCounts();
    CharacterVariantA2::ResetCounts();
    FinalPointTable::ResetCounts();
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);

    uint64_t e[5] = {};
    ASSERT_TRUE(ReadLine(capture,
                         "variant-E characters: %" SCNu64 " spawned (%" SCNu64
                         " without their entry, %" SCNu64 " settings refused), %" SCNu64
                         " navigation helpers; %" SCNu64 " point-table updates",
                         5, e));
    EXPECT_EQ(e[0], 1u) << "the keeper spawned";
    EXPECT_EQ(e[1], 0u) << "its entry is in the data";
    EXPECT_EQ(e[2], 0u);
    EXPECT_EQ(e[3], 1u);
    EXPECT_EQ(e[4], kFrames) << "its points are handed once a frame";

    uint64_t d[5] = {};
    ASSERT_TRUE(ReadLine(capture,
                         "final classes over D: %" SCNu64 " spawned; %" SCNu64
                         " point-table updates of %" SCNu64 " class tables",
                         3, d));
    EXPECT_EQ(d[0], 1u) << "the thrower is a D1";
    EXPECT_EQ(d[1], kFrames);
    EXPECT_EQ(d[2], 1u) << "one table for the class";

    // The variant-D line has more numbers than ReadLine can store, so it is read twice: first its
    // leading four values, then a later one by itself.
    uint64_t probes[5] = {};
    ASSERT_TRUE(ReadLine(capture,
                         "variant-D characters: %" SCNu64 " spawned (%" SCNu64
                         " without event memory), %" SCNu64 " emitters started; %" SCNu64 " probe submits",
                         4, probes));
    EXPECT_EQ(probes[0], 1u);
    // Two probes over 60 frames give 120 submits.
    EXPECT_EQ(probes[3], 2u * kFrames) << "both probes fed once a frame";
    uint64_t scans[5] = {};
    // Seven numbers are matched but not stored, so the eighth, the incoming scans, lands in
    // scans[0] and the expected count is 1.
    ASSERT_TRUE(ReadLine(capture,
                         "variant-D characters: %*u spawned (%*u without event memory), %*u emitters "
                         "started; %*u probe submits, %*u arc checks (%*u clear), %*u launches; %" SCNu64
                         " incoming scans",
                         1, scans));
    EXPECT_EQ(scans[0], kFrames) << "the thrower, held and watching, scans incoming objects once a frame";

    // The first three values belong to C1 and are read only to reach the two A2 values at indexes
    // 3 and 4.
    uint64_t a2[5] = {};
    ASSERT_TRUE(ReadLine(capture,
                         "final classes over C and A: %" SCNu64 " C1 spawned (%" SCNu64
                         " area claims, %" SCNu64 " gate events); %" SCNu64 " A2 spawned (%" SCNu64
                         " marker updates",
                         5, a2));
    EXPECT_EQ(a2[3], 1u);
    EXPECT_EQ(a2[4], kFrames);

    const CharacterVariantE* keeper = nullptr;
    const CharacterVariantA2* marker = nullptr;
    // The characters are examined after the run but before EndProgramRunForTests, while the build
    // can still be walked.
    for (Character* character : BuiltCharacters()) {
        if (const CharacterVariantE* found = CharacterVariantE::CastAny(character)) keeper = found;
        if (const CharacterVariantA2* found = CharacterVariantA2::CastAny(character)) marker = found;
    }
    ASSERT_NE(keeper, nullptr);
    // Addresses are compared, not contents: the lookup must lead to element 15 of the keeper's own
    // points array, so an equal copy elsewhere would fail.
    EXPECT_EQ(NamedPointTable::Find(&keeper->pointSetHeader, 0x48372f989dc9d75a), &keeper->points[15])
        << "the engine holds the keeper's point table";
    ASSERT_NE(marker, nullptr);
    // This has to be an ASSERT, because the next check reads through the pointer.
    ASSERT_NE(marker->markerObject, nullptr);
    EXPECT_FLOAT_EQ(marker->markerObject->position.x, marker->transform.position.x);
    EndProgramRunForTests();
}

}  // namespace
