/*
 * Exercises the HistoryLog ring mostly through its printed output. Tests append to a log whose
 * slots they supply themselves, print it at a chosen time and compare the captured lines. The
 * KnowledgeSwitches values are shared between tests, so they are reset before and after each one.
 * Some switches act when a record is added and others when it is printed, which decides the order
 * of steps in the tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "knowledge/entries/history_log.h"
#include "knowledge/entries/knowledge_switches.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/entries/tracked_record.h"

namespace {

class HistoryLogTest : public ::testing::Test {
protected:
    void SetUp() override { KnowledgeSwitches::Reset(); }
    void TearDown() override { KnowledgeSwitches::Reset(); }

    // The given time fixes the age shown for each record. Lines containing four dashes are dropped
    // along with other channels, so the size of the result is the number of printed records.
    std::vector<std::string> PrintedLines(const HistoryLog& log, GameTime now) {
        ScopedLogCapture capture;
        const EntityClock clock{0, now, 0};
        HistoryLog::Print(&log, &clock);
        std::vector<std::string> lines;
        for (const LogLine& line : capture.Lines())
            if (line.channel == HistoryLog::kChannel && line.text.find("----") == std::string::npos)
                lines.push_back(line.text);
        return lines;
    }

    // Turns a failed engine assertion into an AssertionFailure exception, which lets EXPECT_THROW
    // observe it.
    ScopedAssertThrow assertThrow_;
};

// Each line starts with the record's age in seconds. The ring's oldest slot wraps more than
// once here.
TEST_F(HistoryLogTest, AFullRingKeepsTheLastRecordsAndPrintsThemOldestFirst) {
    // Over three slots, 5, 7 and 9 additions leave remainders 2, 1 and 0, so the oldest record
    // sits in a different slot each time.
    for (uint64_t added : {5u, 7u, 9u}) {
        HistoryRecord records[3];
        HistoryLog log;
        HistoryLog::Init(&log, records, 3);
        for (uint64_t i = 1; i <= added; ++i)
            HistoryLog::AddTransition(&log, Units(i), i, i + 100, nullptr, 0, nullptr);
        EXPECT_EQ(log.Count, 3);

        const std::vector<std::string> lines = PrintedLines(log, Units(10));
        ASSERT_EQ(lines.size(), 3u);
        for (size_t i = 0; i < lines.size(); ++i) {
            // With 5 added, records 3, 4 and 5 remain; the first line then shows value 3 and,
            // printed at 10, an age of 7.00s.
            const uint64_t value = added - 2 + i;
            char expected[64];
            std::snprintf(expected, sizeof(expected), "%016llx", static_cast<unsigned long long>(value));
            EXPECT_NE(lines[i].find(expected), std::string::npos) << added << ": " << lines[i];
            std::snprintf(expected, sizeof(expected), "%.2fs", 10.0 - static_cast<double>(value));
            EXPECT_NE(lines[i].find(expected), std::string::npos) << added << ": " << lines[i];
        }
    }
}

TEST_F(HistoryLogTest, ALogWithoutRecordsStopsAtTheFirstAppend) {
    HistoryLog log;
    HistoryLog::Init(&log, nullptr, 0);
    EXPECT_THROW(HistoryLog::AddTransition(&log, 0, 1, 2, nullptr, 0, nullptr), AssertionFailure);
}

TEST_F(HistoryLogTest, PositionRecordsPrintOnlyWhileSwitchedOnAndSourcesOnlyWhenKnown) {
    HistoryRecord records[4];
    HistoryLog log;
    HistoryLog::Init(&log, records, 4);
    HistoryLog::AddPosition(&log, Units(1), Units(1), Units(1), 1, "/a/b/entry.cpp", 40, "Take");
    TrackedRecordA event(nullptr, 7, nullptr);
    event.eventName = 0xabc;
    HistoryLog::AddDescriptor(&log, Units(2), &event);
    EXPECT_EQ(log.Count, 2) << "a position record takes its slot even when it will not print";
    KnowledgeSwitches::historySources = 1;

    std::vector<std::string> lines = PrintedLines(log, Units(3));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("0000000000000abc"), std::string::npos);
    EXPECT_EQ(lines[0].find(" at "), std::string::npos) << "no source location for a record without file";

    // Read at print time: the position record stored earlier now appears, ahead of the descriptor,
    // without being added again.
    KnowledgeSwitches::historyPositions = 1;
    lines = PrintedLines(log, Units(3));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("entry.cpp:40 Take"), std::string::npos) << lines[0];

    // This switch acts on adding: the ring still has two free slots, yet Count stays at 2.
    KnowledgeSwitches::suppressPositions = 1;
    HistoryLog::AddPosition(&log, Units(3), 0, 0, 0, nullptr, 0, nullptr);
    EXPECT_EQ(log.Count, 2);
}

TEST_F(HistoryLogTest, LinesAreCutAt255Characters) {
    HistoryRecord records[1];
    HistoryLog log;
    HistoryLog::Init(&log, records, 1);
    // Either name alone is longer than the limit, and sources are switched on below so that they
    // take part in the line.
    const std::string longName(400, 'f');
    HistoryLog::AddTransition(&log, 0, 1, 2, longName.c_str(), 1, longName.c_str());
    KnowledgeSwitches::historySources = 1;
    const std::vector<std::string> lines = PrintedLines(log, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LE(lines[0].size(), HistoryLog::kLineCharacters + 8);  // the channel prefix may stand before it
}

TEST_F(HistoryLogTest, RelocateMovesTheRingWithItsOwner) {
    struct Owner {
        HistoryLog log;
        HistoryRecord records[2];
    };
    Owner before{};
    HistoryLog::Init(&before.log, before.records, 2);
    HistoryLog::AddTransition(&before.log, Units(1), 5, 6, nullptr, 0, nullptr);

    Owner after;
    // The byte copy leaves after.log.Records pointing into before. Relocate gets the byte distance
    // and the old owner's range; since records has the same offset in both owners, adding delta
    // gives after.records.
    std::memcpy(static_cast<void*>(&after), &before, sizeof(Owner));
    const ptrdiff_t delta = reinterpret_cast<char*>(&after) - reinterpret_cast<char*>(&before);
    HistoryLog::Relocate(&after.log, delta, &before, &before + 1);
    EXPECT_EQ(after.log.Records, after.records);
    EXPECT_EQ(after.log.Records[0].ValueB, 6u);
}

}  // namespace
