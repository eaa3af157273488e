// The keeper's entry objects and items in a bounded run of the program with the default data:
// its clip asks for one of each every second, each object stands in a carrier of its own and
// each new item replaces the one before.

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

TEST(VariantEEntriesRun, TheKeeperSpawnsItsEntryObjectIntoCarriers) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    CharacterVariantE::ResetEntryCounts();
    CharacterVariantE::ResetMessageCounts();
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=90"}), 0);

    uint64_t objects = 0;
    uint64_t secondary = 0;
    uint64_t failed = 0;
    uint64_t items = 0;
    bool found = false;
    for (const LogLine& line : capture.Lines()) {
        found = std::sscanf(line.text.c_str(),
                            "variant-E entries: %" SCNu64 " entry objects, %" SCNu64
                            " secondary objects (%" SCNu64 " failed), %" SCNu64 " items made",
                            &objects, &secondary, &failed, &items) == 4;
        if (found) break;
    }
    ASSERT_TRUE(found);
    EXPECT_GE(objects, 1u) << "the clip's event reached the keeper";
    EXPECT_EQ(secondary, 0u);
    EXPECT_EQ(failed, 0u) << "the entry names a type the engine makes";
    EXPECT_GE(items, 1u) << "the clip's item event reached the keeper";
    EndProgramRunForTests();
}

}  // namespace
