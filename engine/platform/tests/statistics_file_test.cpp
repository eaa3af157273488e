/*
 * Tests how statistics are saved as JSON, read back and set aside when damaged, first through
 * StatisticsFile and then through the store that uses it. Each test works in a fresh directory
 * under /tmp that XDG_DATA_HOME points to, and the path for application 77 is derived from it. A
 * load is expected to end as read, missing or set aside, and the parameterised test takes each
 * damaged text to the last of these. The environment belongs to the whole process, so these tests
 * cannot share a process with others running at the same time.
 */
#include "engine/platform/statistics_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/store.h"
#include "engine/platform/store_api.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parent directories are made first because an ofstream does not create them. The unnamed
// stream closes at the end of its statement, so the text is in the file before the caller goes on.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A data directory of its own for each test, named by XDG_DATA_HOME as a user's would be.
class StatisticsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/statistics-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // `hadOld_` tells an unset variable from an empty one, since TearDown restores the two
        // differently.
        const char* old = std::getenv("XDG_DATA_HOME");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        // Has to follow setenv, because the path is worked out from the environment.
        path_ = StatisticsFile::DefaultPath(77);
        SetLogQuiet(true);
    }
    void TearDown() override {
        // The store is reset first, while the variable and the directory it works with are still
        // in place.
        StoreStandIn::Reset();
        if (hadOld_) {
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        fs::remove_all(root_);
    }

    fs::path root_;
    std::string path_;
    bool hadOld_ = false;
    std::string old_;
};

TEST_F(StatisticsFileTest, PathLiesUnderTheUsersDataDirectory) {
    EXPECT_EQ(path_, root_.string() + "/game-layer/statistics-77.json");
    // A relative value counts as unset, so the path falls back to HOME. Without an absolute HOME
    // there is nothing to compare, and the check is skipped.
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        EXPECT_EQ(StatisticsFile::DefaultPath(77),
                  std::string(home) + "/.local/share/game-layer/statistics-77.json");
    }
}

TEST_F(StatisticsFileTest, SavedValuesReadBackAndNoTemporaryFileIsLeft) {
    StoreStatistics saved;
    // A negative number and a false achievement are included to show that the sign survives and
    // that a false entry is written and not left out.
    saved.statistics = {{"00000000000000a1", 12}, {"00000000000000a2", -3}};
    saved.achievements = {{"0123456789abcdef", true}, {"fedcba9876543210", false}};
    ASSERT_TRUE(StatisticsFile::Save(path_, saved));

    StoreStatistics read;
    ASSERT_EQ(StatisticsFile::Load(path_, &read), StatisticsFile::LoadResult::kRead);
    EXPECT_EQ(read.statistics, saved.statistics);
    EXPECT_EQ(read.achievements, saved.achievements);
    int32_t files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// The id of a process that has ended and been reaped.
pid_t EndedProcess() {
    const pid_t child = fork();
    // The child leaves through _exit, so it neither runs the test program's exit handlers nor
    // flushes its copied output buffers.
    if (child == 0) _exit(0);
    // Until it is waited for, an ended child still holds its process id and would look like a
    // running process.
    waitpid(child, nullptr, 0);
    return child;
}

// A run killed mid-save leaves its temporary file; the next load removes those of ended
// processes and keeps a running process's and every other name.
TEST_F(StatisticsFileTest, LoadRemovesTemporaryFilesOfEndedProcessesOnly) {
    ScopedLogCapture log;
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(getpid());
    const std::string other = StatisticsFile::DefaultPath(78);
    const std::string leftover = path_ + ".tmp-" + ended + "-3";
    // Each of these differs from the leftover in one point: a running process, another
    // application's file, a counter that is no number, no counter at all, and a set-aside file.
    const std::vector<std::string> kept = {path_ + ".tmp-" + running + "-0", other + ".tmp-" + ended + "-0",
                                           path_ + ".tmp-" + ended + "-x", path_ + ".tmp-" + ended,
                                           path_ + ".bad-1"};
    WriteText(leftover, "{\"statistics\": {\"cut");
    for (const std::string& name : kept) WriteText(name, "{}");

    StoreStatistics read;
    // The file itself was never written, so the result is kMissing: a temporary file is not read
    // in its place.
    EXPECT_EQ(StatisticsFile::Load(path_, &read), StatisticsFile::LoadResult::kMissing);
    EXPECT_FALSE(fs::exists(leftover));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
    EXPECT_TRUE(log.Contains("statistics file: removed " + leftover + ", left by process " + ended));
}

TEST_F(StatisticsFileTest, NoFileMeansEmptyStatistics) {
    StoreStatistics read;
    // The entry put in beforehand shows that a load empties its output instead of adding to it.
    read.statistics["left"] = 1;
    EXPECT_EQ(StatisticsFile::Load(path_, &read), StatisticsFile::LoadResult::kMissing);
    EXPECT_TRUE(read.statistics.empty());
}

// The name becomes part of a test name, so it must be unique and made of letters and digits.
struct BadFile {
    const char* name;
    const char* text;
};

// Each text breaks the format in one way. The too large value is 2 to the power of 32, which would
// become 0 if cut to 32 bits, so its range has to be checked before it is narrowed.
const BadFile kBadFiles[] = {
    {"NotJson", "statistics"},
    {"CutShort", "{\"statistics\": {\"00000000000000a1\": 1"},
    {"Empty", ""},
    {"RootIsAnArray", "[1, 2]"},
    {"StatisticIsText", "{\"statistics\": {\"a\": \"12\"}}"},
    {"StatisticIsFractional", "{\"statistics\": {\"a\": 1.5}}"},
    {"StatisticTooLarge", "{\"statistics\": {\"a\": 4294967296}}"},
    {"AchievementIsNumber", "{\"achievements\": {\"a\": 1}}"},
    {"StatisticsIsAList", "{\"statistics\": [1]}"},
};

// GoogleTest finds this function by argument type and prints the name with a failing case;
// otherwise it would dump the struct's bytes.
void PrintTo(const BadFile& file, std::ostream* out) {
    *out << file.name;
}

class BadStatisticsFileTest : public StatisticsFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadStatisticsFileTest, IsKeptAsideUnderANewNameWithOneLineAndTheRunStartsEmpty) {
    WriteText(path_, GetParam().text);
    // With .bad-1 taken, the damaged file has to move to .bad-2, and the earlier one must keep its
    // text.
    WriteText(path_ + ".bad-1", "an earlier damaged file");
    ScopedLogCapture capture;

    StoreStatistics read;
    read.statistics["left"] = 1;
    EXPECT_EQ(StatisticsFile::Load(path_, &read), StatisticsFile::LoadResult::kSetAside);

    EXPECT_TRUE(read.statistics.empty());
    EXPECT_TRUE(read.achievements.empty());
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(ReadText(path_ + ".bad-1"), "an earlier damaged file");
    EXPECT_EQ(ReadText(path_ + ".bad-2"), GetParam().text);
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find(path_), std::string::npos);
    EXPECT_NE(lines[0].text.find(".bad-2"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Files, BadStatisticsFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// The store keeps its statistics through the file: a second start reads what the first
// stored; a directory it cannot write is reported once and the values stay in memory.
TEST_F(StatisticsFileTest, StoreReadsBackWhatAnEarlierRunStored) {
    // The id is part of the file name, so it is set before Init. The second start below does not
    // set it again, which shows that it outlasts Shutdown.
    StoreApi::SetApplicationId(77);
    ASSERT_TRUE(StoreApi::Init());
    ASSERT_TRUE(StoreApi::UserStats()->SetStat("00000000000000a1", 5));
    ASSERT_TRUE(StoreApi::UserStats()->SetAchievement("0123456789abcdef"));
    EXPECT_TRUE(StoreApi::UserStats()->StoreStats());
    // Set after StoreStats, so the value 6 can reach the file only through Shutdown; a 5 read back
    // later would mean that write did not happen.
    ASSERT_TRUE(StoreApi::UserStats()->SetStat("00000000000000a1", 6));
    StoreApi::Shutdown();  // written again at shutdown

    ASSERT_TRUE(StoreApi::Init());
    int32_t value = 0;
    bool achieved = false;
    EXPECT_TRUE(StoreApi::UserStats()->GetStat("00000000000000a1", &value));
    EXPECT_EQ(value, 6);
    EXPECT_TRUE(StoreApi::UserStats()->GetAchievement("0123456789abcdef", &achieved));
    EXPECT_TRUE(achieved);
    StoreApi::Shutdown();
}

TEST_F(StatisticsFileTest, UnwritableDirectoryIsReportedOnceAndTheStoreGoesOnInMemory) {
    // A plain file where the data directory should be: no one, root included, can write there.
    WriteText(root_ / "blocked", "");
    setenv("XDG_DATA_HOME", (root_ / "blocked").c_str(), 1);
    StoreApi::SetApplicationId(77);
    ScopedLogCapture capture;
    ASSERT_TRUE(StoreApi::Init());
    ASSERT_TRUE(StoreApi::UserStats()->SetStat("a", 9));
    // Both calls tell the caller of the failure, but the log gets its line only for the first.
    EXPECT_FALSE(StoreApi::UserStats()->StoreStats());
    EXPECT_FALSE(StoreApi::UserStats()->StoreStats());

    int32_t value = 0;
    EXPECT_TRUE(StoreApi::UserStats()->GetStat("a", &value));
    EXPECT_EQ(value, 9);
    int32_t reports = 0;
    for (const LogLine& line : capture.Lines())
        reports += line.text.find("cannot be written") != std::string::npos;
    EXPECT_EQ(reports, 1);
    StoreApi::Shutdown();
    EXPECT_FALSE(fs::exists(StatisticsFile::DefaultPath(77)));
}

}  // namespace
