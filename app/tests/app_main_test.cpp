/*
 * Checks how command-line switches, the language file, the processor count and the version
 * resource shape the start-up state. Many tests walk a table: they build an argument list or
 * input, run one phase or helper on it and compare what it returned or stored. The configuration,
 * switch bytes, sinks and log categories are process-wide, so what one case leaves behind would
 * reach the next unless it is reset. The AppMainTest fixture goes further and runs
 * PreParseCommandLine followed by AppMain, because AppMain acts on the configuration the first
 * phase stored; it then takes down the services and heaps that AppMain leaves standing.
 */
#include "app/app_main.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/memory/heap_startup.h"
#include "app/memory/memory_regions.h"
#include "app/platform/platform_texts.h"
#include "app/startup_config.h"
#include "engine/core/assert.h"
#include "engine/core/engine_parameters.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/data/file_storage.h"
#include "engine/data/settings.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/platform/os.h"
#include "engine/platform/output_sinks.h"
#include "engine/platform/store.h"
#include "entities/platform_text.h"

namespace {

// Owns the texts of a command line for as long as a phase may keep its pointers.
struct CommandLine {
    // The texts are moved into place before any pointer is taken, and the vector is not changed
    // afterwards, because growing it could move the characters and leave the pointers dangling. A
    // copy of this object would still point into the texts of the first one, so it is used in
    // place or held through a unique_ptr.
    explicit CommandLine(std::vector<std::string> arguments) : texts(std::move(arguments)) {
        for (std::string& text : texts) pointers.push_back(text.data());
        // Ends the array with a null pointer, as a real argv does. Count() is taken from the texts
        // and so leaves this entry out: one argument gives a count of 1 and two pointers.
        pointers.push_back(nullptr);
    }
    int32_t Count() const { return static_cast<int32_t>(texts.size()); }
    char** Arguments() { return pointers.data(); }

    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

// A data directory of its own, removed at the end.
struct TempDataDir {
    TempDataDir() {
        char pattern[] = "/tmp/app_main_test_XXXXXX";
        // mkdtemp replaces the X characters inside the array and returns that same array, so the
        // pattern has to be writable. The string takes a copy, which outlives the local array.
        path = mkdtemp(pattern);
    }
    ~TempDataDir() { std::filesystem::remove_all(path); }
    // Binary mode keeps the byte count equal to the text's length, which the cases around the read
    // limit depend on. The stream is a temporary, so the file is flushed and closed before the
    // function returns and can be read at once.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name, std::ios::binary) << text;
    }
    std::string path;
};

// Puts back the process-wide records that the phases write. Table tests call it per row, since a
// switch byte or sink set by one row would otherwise still be set in the next. Region sizes are
// not restored here; the test that changes them does that itself.
void ResetStartupRecords() {
    ResetStartupConfig();
    ResetAppMainState();
    ResetPlatformSwitchBytes();
    EngineSettings::ResetForTests();
    OutputSinks::Reset();
    LogCategories::Reset();
    EngineParameters::ResetForTests();
    StoreStandIn::Reset();
}

TEST(PreParseCommandLineTest, CommandLinesAndTheConfigurationTheyGive) {
    struct Case {
        std::vector<std::string> arguments;
        uint8_t launcherFlag;
        PlatformSwitchBytes platform;
        int32_t workerCount;
        int32_t secondPoolCount;
        const char* platformText;
    };
    // The platform rows show how the switches map to bytes: A sets the first two, B the third and
    // C the fourth. The text depends on the combination: A alone gives extended, A with C compact,
    // and B with C stays standard. Counts are stored as given, so 40, 0 and -2 appear unbounded
    // here; the bounds are applied later by ComputeJobSystemCounts. The second pool switch is
    // accepted in mixed case, the worker switch is not, and the later of two worker counts wins.
    const Case cases[] = {
        {{"game"}, 0, {0, 0, 0, 0}, kStoredDefaultWorkerCount, kAutomaticSecondPool, "standard"},
        {{"game", "-launcher"}, 1, {0, 0, 0, 0}, -1, -1, "standard"},
        // Launch switch A wins over B in any order, the program path's position included.
        {{"game", "-launcher", "-nolauncher"}, 0, {0, 0, 0, 0}, -1, -1, "standard"},
        {{"-launcher"}, 1, {0, 0, 0, 0}, -1, -1, "standard"},
        {{"game", "-platforma"}, 0, {1, 1, 0, 0}, -1, -1, "extended"},
        {{"game", "-platforma", "-platformc"}, 0, {1, 1, 0, 1}, -1, -1, "compact"},
        {{"game", "-platformc", "-platformb"}, 0, {0, 0, 1, 1}, -1, -1, "standard"},
        // Exact matches only; the program path is never a platform switch.
        {{"-platforma", "-PLATFORMA", "-platformax"}, 0, {0, 0, 0, 0}, -1, -1, "standard"},
        {{"game", "-workers", "40", "-secondpool", "3"}, 0, {0, 0, 0, 0}, 40, 3, "standard"},
        {{"game", "-SecondPool", "-2", "-workers", "0"}, 0, {0, 0, 0, 0}, 0, -2, "standard"},
        // The number is consumed: it is never read as a switch of its own.
        {{"game", "-workers", "5", "-workers", "7"}, 0, {0, 0, 0, 0}, 7, -1, "standard"},
        {{"game", "-Workers", "5"}, 0, {0, 0, 0, 0}, -1, -1, "standard"},
    };
    for (const Case& c : cases) {
        ResetStartupRecords();
        CommandLine line(c.arguments);
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Starts with a non-zero code and a non-null detail, so the checks for 0 and null pass
        // only if the phase writes both fields itself.
        PhaseResult result = {7, &result};
        EXPECT_EQ(PreParseCommandLine(&result, line.Count(), line.Arguments()), &result);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.detail, nullptr);
        const StartupConfig& config = GetStartupConfig();
        EXPECT_EQ(config.launcherFlag, c.launcherFlag);
        const PlatformSwitchBytes& platform = GetPlatformSwitchBytes();
        EXPECT_EQ(platform.first, c.platform.first);
        EXPECT_EQ(platform.firstSecond, c.platform.firstSecond);
        EXPECT_EQ(platform.second, c.platform.second);
        EXPECT_EQ(platform.third, c.platform.third);
        EXPECT_EQ(config.workerCount, c.workerCount);
        EXPECT_EQ(config.secondPoolCount, c.secondPoolCount);
        // Has to be an ASSERT, because the next line calls through this pointer.
        ASSERT_NE(config.platformTextCallback, nullptr);
        EXPECT_STREQ(config.platformTextCallback(), c.platformText);
    }
}

TEST(PreParseCommandLineTest, ClearsTheTextsAndSetsTheFixedOnes) {
    // The reset comes first and the stale values are written after it, so only the phase under
    // test can have cleared them. The reference stays good across the call because the phase works
    // on the same process-wide configuration.
    ResetStartupRecords();
    StartupConfig& config = GetStartupConfig();
    std::strcpy(config.firstTextBuffer, "old");
    std::strcpy(config.secondTextBuffer, "old");
    config.titleFlag = 1;
    std::strcpy(EngineSettings::NameOverride(), "left over");
    CommandLine line({"game"});
    PhaseResult result = {};
    PreParseCommandLine(&result, line.Count(), line.Arguments());
    EXPECT_EQ(config.firstTextBuffer[0], '\0');
    EXPECT_EQ(config.secondTextBuffer[0], '\0');
    EXPECT_EQ(config.titleFlag, 0);
    EXPECT_STREQ(config.titleText, kStartupTitleText);
    EXPECT_STREQ(config.firstText, kStartupFirstText);
    EXPECT_STREQ(config.secondText, kStartupSecondText);
    EXPECT_EQ(EngineSettings::NameOverride()[0], '\0');
}

TEST(PreParseCommandLineDeathTest, NumericSwitchWithoutNumberEndsWithOne) {
    // The threadsafe style starts the test binary afresh for each death test instead of only
    // forking, so the child does not inherit a process in which other threads may have held locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        std::vector<std::string> arguments;
        const char* switchText;
    };
    // Covers the ways a number can be unusable: no argument left, no digits, digits followed by
    // other characters, and a value outside the 32-bit range, as 99999999999 is above 2147483647.
    // Each has to be refused rather than read in part, so 4x must not become 4.
    const Case cases[] = {
        {{"game", "-workers"}, "-workers"},
        {{"game", "-platforma", "-secondpool"}, "-secondpool"},
        {{"game", "-workers", "many"}, "-workers"},
        {{"game", "-secondpool", "4x"}, "-secondpool"},
        {{"game", "-workers", "99999999999"}, "-workers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // The braces run in a child process, which is why the exit does not end the test run. Both
        // the exit code and the message on standard error must match, and the message must name
        // the switch at fault.
        EXPECT_EXIT(
            {
                CommandLine line(c.arguments);
                PhaseResult result = {};
                PreParseCommandLine(&result, line.Count(), line.Arguments());
            },
            testing::ExitedWithCode(1), std::string("switch ") + c.switchText + " needs a number");
    }
}

TEST(JobSystemCountsTest, WorkerCapAndSecondPool) {
    struct Case {
        int32_t processors;
        int32_t workerCount;
        int32_t secondPool;
        bool limitedHost;
        JobSystemCounts expected;
    };
    // With 9 processors, (9 - 8) x 0.5 is only half a processor, which reserves none, so all 9
    // become workers. With 64 the same sum gives 64 - 28 = 36, which the cap brings down to 13. On
    // a limited host the automatic pool becomes 0, but a named count of 3 is kept. A named 30
    // beside 12 workers becomes 12, so the two counts add up to 24.
    const Case cases[] = {
        // 16 processors: (16 - 8) x 0.5 = 4 reserved, 12 workers; the automatic pool is 4.
        {16, kStoredDefaultWorkerCount, kAutomaticSecondPool, false, {12, 4}},
        // A count of 40 is capped at 13; the unset default is compared unsigned, so 13 too.
        {64, 40, kAutomaticSecondPool, false, {13, 4}},
        {64, kStoredDefaultWorkerCount, kAutomaticSecondPool, false, {13, 4}},
        {64, 6, kAutomaticSecondPool, false, {6, 4}},
        // Few processors: the minimum worker count, and the pool's minimum of 1.
        {1, kStoredDefaultWorkerCount, kAutomaticSecondPool, false, {2, 1}},
        {4, kStoredDefaultWorkerCount, kAutomaticSecondPool, false, {4, 1}},
        {8, kStoredDefaultWorkerCount, kAutomaticSecondPool, true, {8, 0}},
        // A named pool count is bounded by 0 and by the slots the workers leave.
        {16, kStoredDefaultWorkerCount, 30, false, {12, 12}},
        {16, kStoredDefaultWorkerCount, -5, false, {12, 0}},
        {16, kStoredDefaultWorkerCount, 3, true, {12, 3}},
        {9, kStoredDefaultWorkerCount, kAutomaticSecondPool, false, {9, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.processors << " processors, workers " << c.workerCount
                                        << ", pool " << c.secondPool);
        JobSystemCounts counts =
            ComputeJobSystemCounts(c.processors, c.workerCount, c.secondPool, c.limitedHost);
        EXPECT_EQ(counts.workers, c.expected.workers);
        EXPECT_EQ(counts.secondPool, c.expected.secondPool);
    }
}

TEST(OutputRecordFilterTest, CopiesFromOwnValueOrKeyListIntoTheSinkNumbering) {
    // The keys are source numbers, not sink fields: 2 goes to field 6, 4 to 9, 13 to 11 and 15 to
    // 13. The pair {0, 0} ends the list, so key 5 behind it must not be read. Key 3 equals the
    // record's kind and carries 999 to show which of the two values is used.
    const OutputKeyValue keys[] = {{2, 20}, {4, 40}, {13, 130}, {15, 150}, {3, 999}, {0, 0}, {5, 555}};
    OutputRecord record = {};
    record.kind = 3;
    record.value = 33;
    record.keys = keys;
    record.fields[8] = 1;  // stale: field 5 ends the key list unseen, so it becomes none
    OutputRecordFilter(&record);
    EXPECT_EQ(record.fields[6], std::optional<uint64_t>(20));
    EXPECT_EQ(record.fields[5], std::optional<uint64_t>(33));  // the record's own value wins
    EXPECT_EQ(record.fields[9], std::optional<uint64_t>(40));
    EXPECT_EQ(record.fields[8], std::nullopt);
    EXPECT_EQ(record.fields[10], std::nullopt);
    EXPECT_EQ(record.fields[11], std::optional<uint64_t>(130));
    EXPECT_EQ(record.fields[13], std::optional<uint64_t>(150));
    EXPECT_TRUE(record.finalFieldSet);

    // Covers a record without a key list: its own kind 15 still fills field 13, and the other
    // fields stay empty instead of being looked up.
    OutputRecord bare = {};
    bare.kind = 15;
    bare.value = 7;
    OutputRecordFilter(&bare);
    EXPECT_EQ(bare.fields[13], std::optional<uint64_t>(7));
    EXPECT_EQ(bare.fields[6], std::nullopt);
}

TEST(ParseOutputSwitchesTest, SwitchesChooseTheSinks) {
    struct Case {
        std::vector<std::string> arguments;
        bool extra[5];
        bool extraFiltered[5];
        int32_t logSize;
        uint8_t lateOutput;
        uint8_t echo;
        int32_t syncRequests;
    };
    // The flag arrays stand for extra sinks 1 to 5, and an empty list means none. The files switch
    // adds sinks 1 and 2 but filters only the second. Sink 4 appears in both the pipe/net row and
    // the remote/disk row, so more than one switch can lead to it. The sync prefix counts per
    // argument, which is why two matching arguments give 2 requests.
    const Case cases[] = {
        {{"game"}, {}, {}, 0, 0, 0, 0},
        {{"game", "-logfiles"}, {true, true}, {false, true}, 0, 0, 0, 0},
        {{"game", "-logpipe:name", "-lognet"},
         {false, false, true, true},
         {false, false, false, true},
         0,
         0,
         0,
         0},
        {{"game", "-logremote", "-logdiskx"},
         {false, false, false, true, true},
         {false, false, false, true, true},
         0,
         0,
         0,
         0},
        // The prefixes match on their 8 characters; the exact switches do not.
        {{"game", "-logfilesx", "-lognetx", "-logpip"}, {}, {}, 0, 0, 0, 0},
        {{"game", "-logsize", "64", "-latelog", "-echo", "-logsync", "-logsyncnow"}, {}, {}, 64, 1, 1, 2},
        {{"game", "-logafterstart", "-logsizeX", "12"}, {}, {}, 12, 1, 0, 0},
        // The numeric prefix as the last argument has no number to read.
        {{"game", "-logsize"}, {}, {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ResetStartupRecords();
        CommandLine line(c.arguments);
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // The capture is opened before the phase runs so that it sees the echo line. Quiet mode
        // covers only the call itself, and the line must still reach the capture while it is on.
        ScopedLogCapture capture;
        SetLogQuiet(true);
        ParseOutputSwitches(line.Count(), line.Arguments());
        SetLogQuiet(false);
        // The default sink gets the filter in every row, even without an output switch; the extra
        // sinks differ in this.
        EXPECT_EQ(OutputSinks::Default()->filter, &OutputRecordFilter);
        for (int32_t i = 0; i < 5; ++i) {
            const OutputSink* sink = OutputSinks::Extra(i + 1);
            EXPECT_EQ(sink->added, c.extra[i]) << "sink " << i + 1;
            EXPECT_EQ(sink->filter == &OutputRecordFilter, c.extraFiltered[i]) << "sink " << i + 1;
        }
        const OutputSwitchState& output = GetOutputSwitchState();
        EXPECT_EQ(output.logSize, c.logSize);
        EXPECT_EQ(output.lateOutput, c.lateOutput);
        EXPECT_EQ(output.echo, c.echo);
        EXPECT_EQ(OutputSinks::SyncRequests(), c.syncRequests);
        EXPECT_EQ(capture.Contains(kEchoLine), c.echo != 0);
        // The phase hands the command line on to the output parser whichever switches were given.
        // The pointer is asserted because the fields are read through it next.
        const OutputParserCall* parser = OutputSinks::LastParserCall();
        ASSERT_NE(parser, nullptr);
        EXPECT_EQ(parser->argumentCount, line.Count());
        EXPECT_EQ(parser->echo, c.echo != 0);
        EXPECT_EQ(OutputSinks::OutputPending(), 0);
    }
}

TEST(ParseOutputSwitchesTest, HeapPrefixMovesEightMegabytesAndNeverMoreThanThereIs) {
    constexpr size_t kMb = 1024 * 1024;
    // Region sizes are process-wide, so they are saved here and put back at the end. The checks in
    // between are EXPECTs, which let the test carry on to the restoring lines after a failure.
    const size_t saved86 = GetMemoryRegionSize(86);
    const size_t saved165 = GetMemoryRegionSize(165);
    // With 16 MB in region 86, 8 MB move and region 165 grows from 1 to 9 MB. With only 3 MB
    // there, all 3 move, leaving 0 and 4 MB; taking a fixed 8 MB from an unsigned size would wrap
    // around.
    const std::pair<size_t, size_t> cases[] = {{16 * kMb, 8 * kMb}, {3 * kMb, 3 * kMb}};
    for (const auto& [before, moved] : cases) {
        SetMemoryRegionSize(86, before);
        SetMemoryRegionSize(165, 1 * kMb);
        CommandLine line({"game", "-logheapbig"});
        ParseOutputSwitches(line.Count(), line.Arguments());
        EXPECT_EQ(GetMemoryRegionSize(86), before - moved);
        EXPECT_EQ(GetMemoryRegionSize(165), 1 * kMb + moved);
    }
    SetMemoryRegionSize(86, saved86);
    SetMemoryRegionSize(165, saved165);
}

TEST(RegionCodeTest, LanguageFiles) {
    using Status = LanguageFileStatus;
    struct Case {
        const char* name;
        bool present;
        std::string text;
        const char* region;
        Status status;
    };
    // The limit cases turn on exact lengths. After 124 filler bytes only "reg" fits into the first
    // 127, so the marker counts as past the limit. After 120 the 7-byte marker ends exactly at
    // byte 127: it is found, but its code lies outside, so the region is empty. In the chunk case
    // the marker begins at offset 4093 and runs across 4096. The name without its equals sign is
    // not a marker.
    const Case cases[] = {
        {"Missing", false, "", "", Status::kMissing},
        {"Empty", true, "", "", Status::kNoMarker},
        {"NoMarker", true, "language: us\n", "", Status::kNoMarker},
        {"FirstRegion", true, "region=us\n", "us", Status::kFound},
        {"SecondRegion", true, "# settings\nregion=jp\nother=1\n", "jp", Status::kFound},
        {"LongCodeKeepsThree", true, "region=usxy", "usx", Status::kFound},
        {"MarkerWithoutCode", true, "region=", "", Status::kFound},
        {"Long200MarkerFirst", true, "region=jp " + std::string(190, 'x'), "jp", Status::kFound},
        // Only 127 bytes are read: a marker behind them is never seen, but is named.
        {"Long200MarkerLate", true, std::string(130, 'x') + "region=us" + std::string(61, 'x'), "",
         Status::kMarkerPastLimit},
        {"MarkerCutAtTheLimit", true, std::string(124, 'x') + "region=us", "", Status::kMarkerPastLimit},
        {"MarkerEndsAtTheLimit", true, std::string(120, 'x') + "region=us", "", Status::kFound},
        // The scan past the limit goes in chunks: a marker across two of them is still found.
        {"MarkerAcrossChunks", true, std::string(4093, 'x') + "region=us", "", Status::kMarkerPastLimit},
        {"LongWithoutMarker", true, std::string(10000, 'x') + "region", "", Status::kNoMarker},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the storage so that it is destroyed after it: the directory is removed
        // only once the storage object is gone.
        TempDataDir dir;
        if (c.present) dir.Write(kLanguageFileName, c.text);
        FileStorage storage;
        ASSERT_EQ(storage.SetUp(dir.path.c_str()), 0);
        // Filled with z so that an empty result proves the function wrote the terminator, on the
        // failing paths too. The buffer holds three characters and the terminator, which is why
        // usxy comes back as usx.
        char region[4] = {'z', 'z', 'z', 0};
        EXPECT_EQ(ReadRegionCode(&storage, region), c.status);
        EXPECT_STREQ(region, c.region);
        EXPECT_EQ(storage.OpenCount(), 0);  // closed on every path
    }
    TempDataDir dir;
    // A directory under the file's name exists but cannot be read as a file. It must be reported
    // as unreadable and not as missing; a null storage gives the same status.
    std::filesystem::create_directory(dir.path + "/" + kLanguageFileName);
    FileStorage storage;
    ASSERT_EQ(storage.SetUp(dir.path.c_str()), 0);
    char region[4] = {};
    EXPECT_EQ(ReadRegionCode(&storage, region), Status::kUnreadable);
    EXPECT_EQ(ReadRegionCode(nullptr, region), Status::kUnreadable);
}

class AppMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogQuiet(true);
        ServiceLocator::Reset();
        ResetStartupRecords();
    }

    // The order matters. The store is looked up and freed while the locator still knows it and its
    // heap still exists, with the size, tag and alignment of its type. Cached copies go before
    // their heap does, and open scopes are popped before the heaps are torn down. The table tests
    // call this per row and then SetUp, so the framework's own call finds nothing started and must
    // cope with that, hence the null check.
    void TearDown() override {
        FileStorage::DestroyService(FileStorage::Get());
        const HeapTag tag = {5, 0};
        if (void* store = ServiceLocator::Get(kStoreServiceId); store != nullptr) {
            MemFreeTagged(store, sizeof(StorePlatform), &tag, alignof(StorePlatform));
        }
        ServiceLocator::Reset();
        ReleaseProtectedTextCache();  // its copies live in heap 7
        while (HeapScope::CurrentId() != -1) HeapScope::Pop();
        TearDownHeaps();
        ResetStartupRecords();
        SetLogQuiet(false);
    }

    // Runs both phases on one result record, in the order AppMain depends on. The command line is
    // kept in a member so that its texts outlive this call, as the state may still refer to them.
    // A failed ASSERT here returns from Run only; the calling test continues.
    void Run(std::vector<std::string> arguments) {
        line_ = std::make_unique<CommandLine>(std::move(arguments));
        PhaseResult result = {};
        PreParseCommandLine(&result, line_->Count(), line_->Arguments());
        ASSERT_EQ(AppMain(&result, line_->Count(), line_->Arguments())->code, 0);
    }

    ScopedAssertThrow assertThrow_;
    std::unique_ptr<CommandLine> line_;
};

TEST_F(AppMainTest, LaunchModeDecidesWhetherTheLanguageFileIsRead) {
    struct Case {
        std::vector<std::string> switches;
        uint8_t languageFileMode;
        uint8_t launchByte;
        uint8_t standaloneByte;
        const char* region;
    };
    // Without a launch switch all three bytes are set. The nolauncher switch clears only the
    // standalone byte, and it prevails when both are given. With launcher alone the file is not
    // read, so the region stays empty although the file is there.
    const Case cases[] = {
        {{}, 1, 1, 1, "jp"},
        {{"-nolauncher"}, 1, 1, 0, "jp"},
        {{"-launcher"}, 0, 0, 0, ""},
        {{"-launcher", "-nolauncher"}, 1, 1, 0, "jp"},
    };
    for (const Case& c : cases) {
        TempDataDir dir;
        dir.Write(kLanguageFileName, "region=jp\n");
        // The platform switch is in every row because it sets the second switch byte to 1
        // beforehand; without it, a cleared byte could not be told from one that was never set.
        std::vector<std::string> arguments = {"game", "-datapath=" + dir.path, "-platforma"};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        SCOPED_TRACE(testing::PrintToString(arguments));
        ScopedLogCapture capture;
        Run(arguments);
        const AppMainState& state = GetAppMainState();
        EXPECT_EQ(state.languageFileMode, c.languageFileMode);
        EXPECT_EQ(state.launchByte, c.launchByte);
        EXPECT_EQ(state.standaloneByte, c.standaloneByte);
        EXPECT_EQ(capture.Contains(kStandaloneLine), c.standaloneByte != 0);
        EXPECT_STREQ(GetRegionCode(), c.region);
        // The launch paths that read the language file clear the second byte of the first switch.
        EXPECT_EQ(GetPlatformSwitchBytes().firstSecond, c.launchByte != 0 ? 0 : 1);
        const StorePlatform* store = ServiceLocator::GetAs<StorePlatform>(kStoreServiceId);
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->started);
        EXPECT_EQ(store->languageFileMode, c.languageFileMode != 0);
        EXPECT_EQ(store->startRecord.applicationId, kStoreApplicationId);
        EXPECT_STREQ(FileStorage::Get()->Root(), (dir.path + "/").c_str());
        // Ends the row by hand so that the next one starts without services or heaps. It runs
        // while the data directory still exists, because that is removed at the end of the loop
        // body.
        TearDown();
        SetUp();
    }
}

TEST_F(AppMainTest, DeveloperSwitches) {
    struct Case {
        std::vector<std::string> switches;
        uint8_t firstDeveloperByte;
        uint8_t optionBytes[4];
        bool nameCopied;
        uint8_t developerSwitch;
    };
    // The capture switch matches as a prefix, so text may follow it, but one letter short is not
    // enough. The other switches need an exact match, including case. The devtools switch sets the
    // first three option bytes, and nodevtools after it leaves them at 0.
    const Case cases[] = {
        {{}, 0, {0, 0, 0, 0}, false, 0},
        {{"-capturefile.txt"}, 1, {0, 0, 0, 0}, false, 0},
        {{"-devtools"}, 0, {1, 1, 1, 0}, false, 0},
        {{"-devtools", "-nodevtools"}, 0, {0, 0, 0, 0}, false, 0},
        {{"-devname", "-devoverlay", "-devswitch"}, 0, {0, 0, 0, 1}, true, 1},
        {{"-captur", "-devtoolsx", "-DEVSWITCH"}, 0, {0, 0, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"game", "-launcher"};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        SCOPED_TRACE(testing::PrintToString(arguments));
        // This text is the source of the name copy made during the run, so it has to be in place
        // beforehand. Rows without the copy must leave the first text empty.
        std::strcpy(EngineSettings::DeveloperRecord().texts[2], "third");
        Run(arguments);
        const AppMainState& state = GetAppMainState();
        EXPECT_EQ(state.firstDeveloperByte, c.firstDeveloperByte);
        EXPECT_EQ(state.secondRunModeFlag, c.firstDeveloperByte);
        const EngineDeveloperRecord& developer = EngineSettings::DeveloperRecord();
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(developer.optionBytes[i], c.optionBytes[i]) << i;
        EXPECT_STREQ(developer.texts[0], c.nameCopied ? "third" : "");
        EXPECT_EQ(GetStartupConfig().developerSwitch, c.developerSwitch);
        TearDown();
        SetUp();
    }
}

TEST_F(AppMainTest, StartsTheJobSystemWithItsCountsAndHandsOverTheStartRecords) {
    Run({"game", "-launcher", "-workers", "3", "-secondpool", "2"});
    // Filled by the job system with the record it was last started with. If there is none the test
    // stops here, since the checks below would only compare zeros.
    JobSystemStartRecord record = {};
    ASSERT_TRUE(JobSystem::LastStartRecord(&record));
    EXPECT_EQ(record.workerCount, 3);
    EXPECT_EQ(record.secondPoolCount, 2);
    EXPECT_EQ(record.jobCapacity, 2048);
    EXPECT_EQ(record.counterCapacity, 1024);
    EXPECT_EQ(record.firstBlockSize, GetMemoryRegionSize(32));
    EXPECT_NE(record.firstBlock, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(record.firstBlock) % 128, 0u);
    EXPECT_EQ(record.secondBlock, nullptr);  // development mode is off
    EXPECT_EQ(record.stackSize, 114688);
    EXPECT_EQ(record.fiberStackSize, 524288);
    EXPECT_TRUE(JobSystem::IsRunning());

    EXPECT_EQ(HeapScope::CurrentId(), 5);  // stays current for the rest of start-up
    // The region size is in bytes, and shifting right by 20 turns it into whole megabytes, for
    // example 3145728 into 3.
    EXPECT_EQ(EngineParameters::LargeBlockMegabytes(), GetMemoryRegionSize(33) >> 20);
    EXPECT_NE(EngineParameters::LargeBlock(), nullptr);
    EXPECT_STREQ(GetAppMainState().versionText, kDefaultVersionText);
    // Counts the program name and the numbers as well: game, two switches with a number each, and
    // the launcher switch make 6.
    EXPECT_EQ(GetAppMainState().argumentCount, 6);
    EXPECT_TRUE(LogCategories::IsMaskEnabled());
}

TEST_F(AppMainTest, VersionResourceGivesTheVersionText) {
    // Each 32-bit word packs two 16-bit parts, the high half first: (2 << 16) | 7 reads back as 2
    // and 7. It is set before the run because AppMain builds the version text during it.
    OsSetVersionResourceForTests(true, (2u << 16) | 7u, (1234u << 16) | 5u);
    Run({"game", "-launcher"});
    const AppMainState& state = GetAppMainState();
    EXPECT_EQ(state.version[0], 2u);
    EXPECT_EQ(state.version[1], 7u);
    EXPECT_EQ(state.version[2], 1234u);
    EXPECT_EQ(state.version[3], 5u);
    EXPECT_STREQ(state.versionText, "2.7.1234.5");
    // Takes the process-wide version resource back, so that later tests get the default version
    // text again.
    OsResetStandIn();
}

TEST_F(AppMainTest, EnabledLogCategoriesAreListedInOrder) {
    // A set bit disables its category, so bits 4 and 14 must be absent from the list. The mask is
    // set after SetUp, which resets the categories, and before the run that logs them.
    LogCategories::SetDisabledMask((1u << 4) | (1u << 14));
    ScopedLogCapture capture;
    Run({"game", "-launcher"});
    bool found = false;
    for (const LogLine& line : capture.Lines()) {
        // Lines on other channels are skipped, while each line on channel 8 must be exactly this
        // list. The flag makes the test fail when no such line was logged, as the loop alone would
        // then check nothing.
        if (line.channel != 8) continue;
        EXPECT_EQ(line.text, "enabled: general, audio, script, streaming, memory");
        found = true;
    }
    EXPECT_TRUE(found);
}

}  // namespace
