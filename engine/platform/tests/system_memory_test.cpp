/*
 * Tests reading single values from a report in the form of /proc/meminfo, and the two queries that
 * turn such a report into bytes. The fixture writes its report to a file of its own and points the
 * queries at it, then takes that redirection back before deleting the file.
 */
#include "engine/platform/system_memory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kReport =
    "MemTotal:        8000000 kB\nMemFree:         1000000 kB\nMemAvailable:    4000000 kB\n"
    "SwapTotal:       2000000 kB\nSwapFree:        1500000 kB\n";

TEST(SystemMemory, ValuesAreReadByWholeKey) {
    uint64_t value = 0;
    EXPECT_TRUE(ReadMeminfoValue(kReport, "MemFree", &value));
    EXPECT_EQ(value, 1000000u);
    EXPECT_TRUE(ReadMeminfoValue(kReport, "SwapFree", &value));
    EXPECT_EQ(value, 1500000u);
    // One marker serves the three failing reads below: it is still 9 at the end if none of them
    // wrote to it.
    value = 9;
    // "Mem" begins three of the report's keys, so a prefix match would wrongly give 8000000.
    EXPECT_FALSE(ReadMeminfoValue(kReport, "Mem", &value)) << "a key is matched whole";
    EXPECT_FALSE(ReadMeminfoValue(kReport, "Cached", &value));
    EXPECT_FALSE(ReadMeminfoValue("MemTotal: none\n", "MemTotal", &value));
    EXPECT_EQ(value, 9u);
}

class SystemMemoryFile : public ::testing::Test {
protected:
    void Write(const char* text) {
        FILE* file = std::fopen(path_.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
        SetMeminfoPathForTests(path_.c_str());
    }
    void TearDown() override {
        // The queries were given a pointer into `path_`, so it is withdrawn before the string goes
        // away.
        SetMeminfoPathForTests(nullptr);
        std::remove(path_.c_str());
    }
    // One file per process: ctest runs these tests at once, and a shared name let one test
    // remove the report another was reading.
    std::string path_ = ::testing::TempDir() + "system_memory_meminfo." + std::to_string(getpid());
};

TEST_F(SystemMemoryFile, TheQueriesGiveBytesAndLeaveTheirOutputWhenTheyFail) {
    Write(kReport);
    SystemMemory memory = {};
    PageFileUsage pageFile = {};
    ASSERT_TRUE(QuerySystemMemory(&memory));
    ASSERT_TRUE(QueryPageFileUsage(&pageFile));
    // The report counts in units of 1024 bytes, hence the shift by 10.
    EXPECT_EQ(memory.totalBytes, uint64_t{8000000} << 10);
    EXPECT_EQ(memory.availableBytes, uint64_t{4000000} << 10);
    EXPECT_EQ(pageFile.totalBytes, uint64_t{2000000} << 10);
    // Used is total less free: 2000000 - 1500000 = 500000 kB.
    EXPECT_EQ(pageFile.usedBytes, uint64_t{500000} << 10);

    // The total is present but the available amount is not. The output must stay whole, so
    // `totalBytes` keeps its 1 and does not become 102400.
    Write("MemTotal: 100 kB\n");  // neither query finds all it needs
    memory = {1, 2};
    pageFile = {3, 4};
    EXPECT_FALSE(QuerySystemMemory(&memory));
    EXPECT_FALSE(QueryPageFileUsage(&pageFile));
    EXPECT_EQ(memory.totalBytes, 1u);
    EXPECT_EQ(pageFile.usedBytes, 4u);

    SetMeminfoPathForTests("/nonexistent/meminfo");
    EXPECT_FALSE(QuerySystemMemory(&memory));
}

TEST_F(SystemMemoryFile, ALongReportIsReadAsFarAsItsBufferHolds) {
    std::string text = kReport;
    // The filler comes after the keys the query needs, so a read that stops inside it has already
    // taken them in.
    text.append(20000, '#');
    text += "\nLate: 1 kB\n";
    Write(text.c_str());
    SystemMemory memory = {};
    EXPECT_TRUE(QuerySystemMemory(&memory));
    EXPECT_EQ(memory.availableBytes, uint64_t{4000000} << 10);
}

}  // namespace
