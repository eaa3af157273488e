// The tables the game sets up at start-up from the default data, as a whole run shows them: the
// collection table is built once, with rows 2 and 3 from the data's lists (the repeat of row 2
// kept) and row 4's two fixed values; the preloaders tick every frame, and the first loads the
// data's definition, applies it and, with no player's character to keep it, lets it go.

#include <gtest/gtest.h>

#include <cstdio>

#include "app/tests/preloader_summary.h"
#include "app/tests/program_reset.h"
#include "debug/entry_pages.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "entities/types/collection_table.h"

namespace {

class StartupTablesRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetCollectionCounts();
        ResetPreloaderCounts();
        ResetEntryPageCounts();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(StartupTablesRunTest, TheCollectionTableIsBuiltOnceWithTheDataRows) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=10"}), 0);
    int32_t builds = 0;
    int32_t rows[CollectionTable::kRowCount] = {};
    bool found = false;
    for (const LogLine& line : capture.Lines())
        found = found ||
                std::sscanf(line.text.c_str(), "collection table: %d builds; items by row %d %d %d %d %d",
                            &builds, &rows[0], &rows[1], &rows[2], &rows[3], &rows[4]) == 6;
    ASSERT_TRUE(found);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[2], 3);
    EXPECT_EQ(rows[3], 3);
    EXPECT_EQ(rows[4], 2);
}

TEST_F(StartupTablesRunTest, TheDeveloperEntryPagesAreBuiltOnceTheMenuIsInUse) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=5"}), 0);
    int32_t builds = 0, items = 0, entries = -1;
    bool found = false;
    for (const LogLine& l : capture.Lines())
        found = found || std::sscanf(l.text.c_str(),
                                     "developer entry pages: player entries page built %d times (%d items); "
                                     "definition entries page %d entries",
                                     &builds, &items, &entries) == 3;
    ASSERT_TRUE(found);
    EXPECT_EQ(builds, 1);
    // The data fills neither entry table: the two switches and the links to the two empty table pages.
    EXPECT_EQ(items, 4);
    EXPECT_EQ(entries, 0);
}

TEST_F(StartupTablesRunTest, TheStartUpRecordsAreHandedOnceAndTheObjectsResetAndInitialised) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=5"}), 0);
    int32_t content = 0, contentFound = 0, profile = 0, profileFound = 0, resets = 0, inits = 0;
    bool found = false;
    for (const LogLine& l : capture.Lines())
        found =
            found ||
            std::sscanf(l.text.c_str(),
                        "start-up records: %d content records handed (%d registered), %d profile records (%d "
                        "registered); objects reset %d, initialised %d",
                        &content, &contentFound, &profile, &profileFound, &resets, &inits) == 6;
    ASSERT_TRUE(found);
    EXPECT_EQ(content, 3);
    EXPECT_EQ(profile, 1);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(inits, 2);
}

TEST_F(StartupTablesRunTest, ThePreloadersTickEveryFrameAndApplyTheDataDefinition) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=30"}), 0);
    const std::optional<PreloaderCounts> line = PreloaderCountsFromRun(capture.Lines());
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->ticks, 30);
    EXPECT_EQ(line->requests, 1);
    EXPECT_EQ(line->loaded, 1);
    EXPECT_EQ(line->applied, 1);
    EXPECT_EQ(line->released, 1);
}

}  // namespace
