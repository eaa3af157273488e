// The keeper's presence record in a bounded run of the program with the default data: it takes
// one record from the engine's pool when it enters the world.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tests/program_reset.h"
#include "app/world_from_data.h"
#include "character/variants/character_variant_e.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

bool ReadPresenceLine(const ScopedLogCapture& capture, uint64_t* taken) {
    for (const LogLine& line : capture.Lines())
        if (std::sscanf(line.text.c_str(), "variant-E presence: %" SCNu64 " records taken", taken) == 1)
            return true;
    return false;
}

TEST(VariantEPresenceRun, TheKeeperTakesOnePresenceRecordWhenItEntersTheWorld) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    ScopedLogCapture capture;
    CharacterVariantE::ResetPresenceCounts();
    ASSERT_EQ(RunProgram({"game", "-engineframes=30", "-framestep=0.0333"}), 0);

    uint64_t taken = 0;
    ASSERT_TRUE(ReadPresenceLine(capture, &taken));
    EXPECT_EQ(taken, 1u);
    EndProgramRunForTests();
}

}  // namespace
