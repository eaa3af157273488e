// The tables the game sets up at start-up from the default data, as a whole run shows them: the
// collection table is built once, with rows 2 and 3 from the data's lists (the repeat of row 2
// kept) and row 4's two fixed values.

#include <gtest/gtest.h>

#include <cstdio>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "entities/types/collection_table.h"

namespace {

class StartupTablesRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetCollectionCounts();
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

}  // namespace
