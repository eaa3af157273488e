// The run's reports: the memory lines, the documents and where they are delivered.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/frame/frame_job.h"
#include "app/frame/frame_statistics.h"
#include "app/measure/tests/run_fixture.h"
#include "engine/core/text_stream.h"
#include "engine/data/file_storage.h"
#include "engine/memory/zone_scope.h"
#include "engine/platform/tcp_client.h"
#include "engine/render/frame.h"
#include "engine/render/run_report_sources.h"
#include "engine/render/statistics_sources.h"

namespace {

// The fixture replaces the live render memory statistics with fixed numbers, so the tests can
// compare whole log lines such as "12.0 MB" instead of values that depend on the machine.
class RunReportsTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        const RenderMemoryStatistics memory = {{3, 2, 1}, 4096};
        SetRenderMemoryStatisticsForTests(&memory);
    }
    // The overrides are global, not members of the fixture, so they are cleared before the base
    // fixture goes down and the next test does not start with them.
    void TearDown() override {
        SetRenderMemoryStatisticsForTests(nullptr);
        SetCurrentFrameRecord(nullptr);
        RunFixture::TearDown();
    }

    // A parse error is only an EXPECT, since a function that returns a value cannot use ASSERT.
    // The test goes on with whatever came back, which is why callers check IsObject or IsArray
    // before they index into it.
    static rapidjson::Document Parse(const std::string& text) {
        rapidjson::Document document;
        document.Parse(text.c_str());
        EXPECT_FALSE(document.HasParseError()) << text.substr(0, 200);
        return document;
    }

    // Builds a report in memory, without the command or a file. Terminate has to come before the
    // return, because the std::string is made from a plain char pointer and needs the closing
    // zero.
    std::string Report(bool threeNames) {
        std::vector<char> buffer(kRunReportBytes);
        TextStream stream("test report", buffer.data(), buffer.size());
        EXPECT_TRUE(BuildRunReport(&stream, threeNames, false));
        stream.Terminate();
        return buffer.data();
    }
};

TEST_F(RunReportsTest, TheMemoryLinesAreLoggedWithReportsOffAndNothingWhileResuming) {
    struct Case {
        uint8_t reportsOn;
        uint8_t resumeSkip;
        int32_t lines;
        int64_t files;
    };
    // Reading the rows: with resumeSkip at 0 the four memory lines appear whether reports are on
    // or off, and only the file depends on reportsOn. With resumeSkip at 1 neither lines nor file
    // appear, even with reports on.
    const Case cases[] = {{0, 0, 4, 0}, {1, 0, 4, 1}, {1, 1, 0, 0}, {0, 1, 0, 0}};
    std::strcpy(run_->nameA, "north");
    std::strcpy(run_->nameB, "gate");
    for (const Case& c : cases) {
        // The counts add up over calls. Without this reset the third case would still see the one
        // file of the second and fail against its expected 0.
        ResetRunReportCounts();
        run_->reportsOn = c.reportsOn;
        run_->resumeSkip = c.resumeSkip;
        ScopedLogCapture capture;
        // DispatchCommand returns the rest of the script, so in all four cases the report command
        // must be consumed and "skip" left over, also when it does nothing.
        EXPECT_STREQ(DispatchCommand("report \nskip\n"), "skip\n");
        EXPECT_EQ(LinesAt(capture, 1), c.lines);
        EXPECT_EQ(GetRunReportCounts().filesWritten, c.files);
        if (c.lines == 4) {
            // Three pages of 2 MB and 4096 units of 2 KB.
            EXPECT_EQ(LinesAt(capture, 1, "memory 12.0 MB in pages, budget 8192.0 KB"), 1);
            // Slot 0 alone holds 3 pages, 3 * 2 MB = 6.0 MB, while the total above takes all three
            // slots, (3 + 2 + 1) * 2 MB = 12.0 MB.
            EXPECT_EQ(LinesAt(capture, 1, "pages 0: 6.0 MB"), 1);
        }
    }
}

TEST_F(RunReportsTest, AReportIsOneDocumentWithItsCategoriesInOrderAndFiftyFourSettings) {
    // Of these three units only the first may reach the report. The second differs from it by
    // 0x200 and the last field, the third by 0x6 in place of 0x2 and the last field.
    EngineUnit shown = {"shown", {0x2, 0}, 1, 1, 0, 1};
    EngineUnit hidden = {"hidden", {0x2, 0}, 1, 1, 0x200, 0};
    EngineUnit idle = {"idle", {0x6, 0}, 1, 1, 0, 0};
    EngineUnitList* units = GetEngineUnitList();
    *units = {{&shown, &hidden, &idle}, 3};
    for (int32_t i = 0; i < kStatisticsCategoryCount; ++i)
        GetStatisticsBudgets().budget[i] = static_cast<float>(i + 1);
    GetStreamingRecord()->active = 1;
    GetStreamingRecord()->usedBytes = 77;
    // A single sample is its own mean, so 0.5 must come out as 500.0: the report gives the mean in
    // thousandths.
    AppendStatisticsSample(GetFrameSeriesA(), 0.5f);
    FrameRecord* record = new FrameRecord();
    // Timings are filled from index 1, not 0. Category c gets c thousandths and is reported as the
    // number c, so each entry of the report tells which category it came from and the order can be
    // checked below.
    for (int32_t c = 1; c <= kFrameTimingCategoryCount; ++c) record->categoryTimings[c][0] = c * 0.001f;
    SetCurrentFrameRecord(record);
    // A quote and a backslash must be escaped in JSON. Written raw, they would break the parse or
    // change the name that is read back.
    std::strcpy(run_->nameA, "quote\"d");
    std::strcpy(run_->nameB, "back\\slash");
    std::strcpy(run_->nameC, "west");
    const rapidjson::Document report = Parse(Report(true));
    // Shared state is put back before the first ASSERT, because a failing ASSERT leaves the test
    // at once and the unit list would go on pointing at locals of this function.
    delete record;
    *units = {};
    GetStreamingRecord()->active = 0;
    ResetFrameStatisticsSeries();
    ASSERT_TRUE(report.IsObject());
    ASSERT_EQ(report["units"].Size(), 1u);
    EXPECT_STREQ(report["units"][0]["name"].GetString(), "shown");
    EXPECT_EQ(report["units"][0]["second"].GetInt(), 1);
    EXPECT_EQ(report["streamUsed"].GetInt(), 77);
    EXPECT_NEAR(report["frameMean"].GetDouble(), 500.0, 1e-3);
    EXPECT_NEAR(report["settings"]["budget2"].GetDouble(), 3.0, 1e-6);
    EXPECT_STREQ(report["group"].GetString(), "quote\"d");
    EXPECT_STREQ(report["sublocation"].GetString(), "west");

    const auto& categories = report["categories"];
    ASSERT_EQ(categories.Size(), 12u);
    for (rapidjson::SizeType i = 0; i < categories.Size(); ++i)
        EXPECT_NEAR(categories[i]["timings"][0].GetDouble(), kReportCategoryOrder[i], 1e-3) << i;

    const auto& settings = report["settings"];
    // This must be an ASSERT: the loop below indexes the pattern by member, and the pattern has 8
    // + 46 = 54 letters, so a longer object would read past its end.
    ASSERT_EQ(settings.MemberCount(), static_cast<rapidjson::SizeType>(kSettingsMemberCount));
    const std::string pattern =
        "IIIIIIII"  // the record's seven and the 64-bit value
        "IFIFIFFFFIIIIIIIIFIIFFIIIIIIIIIFFFFIIIIIIIIIII";
    size_t i = 0;
    for (auto member = settings.MemberBegin(); member != settings.MemberEnd(); ++member, ++i) {
        // The letter depends on how the number is written, not on its value: 3.0 parses as a
        // double and gives F, while 3 gives I. A float setting therefore has to keep its decimal
        // point even when it is whole.
        EXPECT_EQ(member->value.IsInt64() ? 'I' : 'F', pattern[i]) << member->name.GetString();
    }
}

TEST_F(RunReportsTest, AReportWithoutMemoryIsDroppedAndTheScriptGoesOn) {
    run_->reportsOn = 1;
    // The limit makes the report's temporary memory fail. What is tested is that the command is
    // still consumed, with one error line and no report counted as built.
    SetTempAllocLimitForTests(1024);
    ScopedLogCapture capture;
    EXPECT_STREQ(DispatchCommand("report3 \nskip\n"), "skip\n");
    SetTempAllocLimitForTests(0);
    EXPECT_EQ(LinesAt(capture, 3, "no memory for the run report"), 1);
    EXPECT_EQ(GetRunReportCounts().built, 0);
}

TEST_F(RunReportsTest, AReportCutByItsBufferNeverPassesIt) {
    // The stream is told of only 32 of the 64 bytes. The upper half keeps its 'x' fill, so a write
    // past the limit shows up at buffer[32].
    char buffer[64];
    std::memset(buffer, 'x', sizeof(buffer));
    TextStream stream("small", buffer, 32);
    // Either outcome is accepted, a false return or a true one with Cut set. Only a report that
    // claims to be whole is refused.
    EXPECT_FALSE(BuildRunReport(&stream, false, false) && !stream.Cut());
    stream.Terminate();
    // Of the 32 bytes, 31 hold text and the last holds the closing zero.
    EXPECT_EQ(std::strlen(buffer), 31u);
    EXPECT_EQ(buffer[32], 'x');
}

TEST_F(RunReportsTest, TheSummaryFileIsOneArrayOverAppendsAndACutShortOneIsKeptAside) {
    run_->reportsOn = 1;
    WriteQuickReport();
    WriteQuickReport();
    rapidjson::Document summary = Parse(ReadBaseFile(kSummaryFileName));
    ASSERT_TRUE(summary.IsArray());
    EXPECT_EQ(summary.Size(), 2u);
    EXPECT_EQ(ReadBaseFile(kSummaryFileName).back(), ']');

    // The closing bracket is absent, as after a write that stopped midway. The next report must
    // move this file aside byte for byte and start a new array, which then has one entry.
    const std::string cut = "[{\"run\":\"a\"}";
    WriteBaseFile(kSummaryFileName, cut);
    ScopedLogCapture capture;
    WriteQuickReport();
    EXPECT_EQ(ReadBaseFile(std::string(kSummaryFileName) + ".bad-1"), cut);
    summary = Parse(ReadBaseFile(kSummaryFileName));
    EXPECT_EQ(summary.Size(), 1u);
    EXPECT_EQ(LinesAt(capture, 3, "kept as"), 1);

    // The gate closed: no quick report.
    GetRunReadiness()->quickReportsClosed = 1;
    WriteQuickReport();
    // The size is still 1 from the step before, so the call neither appended nor started a new
    // file.
    EXPECT_EQ(Parse(ReadBaseFile(kSummaryFileName)).Size(), 1u);
}

TEST_F(RunReportsTest, HostileNamesReachFileNamesOnlyThroughTheSafeSet) {
    struct Case {
        const char* name;
        const char* component;
    };
    // A dot right after a dot becomes an underscore, as does each byte outside the set: "../.."
    // turns into '.', '_', '_', '.', '_'. A lone dot and an empty name both become "_", so no
    // component is empty or names a folder.
    const Case cases[] = {
        {"../..", ".__._"},         {"..", "._"},         {".", "_"},         {"", "_"}, {"a/b", "a_b"},
        {"run-1_x.y", "run-1_x.y"}, {"\xe9t\xe9", "_t_"}, {"a\\b c", "a_b_c"}};
    for (const Case& c : cases) {
        char out[128];
        SafeFileComponent(c.name, out, sizeof(out));
        EXPECT_STREQ(out, c.component) << c.name;
    }
    run_->reportsOn = 1;
    std::strcpy(run_->runName, "../../../escape");
    ASSERT_TRUE(SaveReportFile("{}", "../up", "a/b", ".."));
    EXPECT_EQ(ReadBaseFile("reports/.__.__.__escape/.__up_a_b_._.json"), "{}");
    // The walk starts at home_ rather than at the reports folder, so a file that got out of the
    // base path would be found. rfind with position 0 is a starts-with test.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_)) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(entry.path().string().rfind(BasePath() + "/", 0), 0u) << entry.path();
    }
}

TEST_F(RunReportsTest, AReportThatCannotBeWrittenIsCountedAsNotDelivered) {
    run_->reportsOn = 1;
    std::strcpy(run_->runName, "run-5");
    // A plain file in the folder's place makes creating the folder fail whatever rights the test
    // runs with.
    WriteBaseFile("reports", "a file where the folder should be");
    ScopedLogCapture capture;
    EXPECT_FALSE(ReportSink("{}", "north", "gate", nullptr));
    EXPECT_EQ(GetRunReportCounts().failed, 1);
    EXPECT_EQ(LinesAt(capture, 3, "cannot be made"), 1);
    run_->reportsOn = 0;
    EXPECT_FALSE(ReportSink("{}", "north", "gate", nullptr));
    EXPECT_EQ(GetRunReportCounts().failed, 1);  // off is not a failure
}

// A listener of the Python standard library: it prints its port, takes one request, answers
// with the status it was given and prints what it received.
class UploadListener {
public:
    // The script binds port 0, so the system picks a free one, and prints the number only after
    // listen. Since fscanf waits for it, the socket accepts connections by the time the
    // constructor returns. The port stays 0 if the script did not start.
    explicit UploadListener(int status) {
        const std::string script =
            "import socket,sys\n"
            "s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen(1)\n"
            "print(s.getsockname()[1], flush=True)\n"
            "c,_=s.accept(); c.settimeout(10); data=b''\n"
            "while b'\\r\\n\\r\\n' not in data:\n"
            "    data+=c.recv(65536)\n"
            "head,body=data.split(b'\\r\\n\\r\\n',1)\n"
            "n=int([l.split(b':')[1] for l in head.split(b'\\r\\n') if "
            "l.lower().startswith(b'content-length')][0])\n"
            "while len(body)<n:\n"
            "    body+=c.recv(65536)\n"
            "c.sendall(b'HTTP/1.1 " +
            std::to_string(status) +
            " X\\r\\nContent-Length: 0\\r\\n\\r\\n'); c.close()\n"
            "print(head.count(b'POST'), len(body)-n, body.decode(), flush=True)\n";
        // The script travels in an environment variable because the shell does not parse quotes
        // inside an expanded value. The variable must be set before popen, as the child inherits
        // it then.
        const std::string command = "python3 -c \"$UPLOAD_LISTENER\"";
        setenv("UPLOAD_LISTENER", script.c_str(), 1);
        pipe_ = popen(command.c_str(), "r");
        if (pipe_ != nullptr && std::fscanf(pipe_, "%d", &port_) != 1) port_ = 0;
    }
    // pclose waits for the script to end, and the script waits in accept for one connection, so a
    // test that makes a listener has to send to it.
    ~UploadListener() {
        if (pipe_ != nullptr) pclose(pipe_);
    }
    int Port() const { return port_; }
    // What the listener printed after the request: header count, bytes past the body, the body.
    std::string Received() {
        // The earlier fscanf stopped right after the port digits, so the text begins with the
        // newline of that line; hence the leading "\n" in the expected values. Reading goes on
        // until the script exits.
        std::string text;
        char chunk[4096];
        while (std::fgets(chunk, sizeof(chunk), pipe_) != nullptr) text += chunk;
        return text;
    }

private:
    FILE* pipe_ = nullptr;
    int port_ = 0;
};

TEST_F(RunReportsTest, AnUploadSendsOneHeaderAndTheReportAndCountsTheAnswer) {
    run_->reportsOn = 1;
    app_->reportUploadEnabled = 1;
    app_->reportUploadReady = 1;
    {
        UploadListener listener(200);
        ASSERT_GT(listener.Port(), 0);
        SetReportUploadEndpoint(("127.0.0.1:" + std::to_string(listener.Port())).c_str());
        EXPECT_TRUE(ReportSink("{\"run\":\"up\"}", "north", "gate", nullptr));
        EXPECT_EQ(listener.Received(), "\n1 0 {\"run\":\"up\"}\n");
    }
    {
        // The listener receives the whole report here too; the status alone makes the delivery
        // count as failed.
        UploadListener listener(500);
        SetReportUploadEndpoint(("127.0.0.1:" + std::to_string(listener.Port())).c_str());
        ScopedLogCapture capture;
        EXPECT_FALSE(ReportSink("{}", "north", "gate", nullptr));
        EXPECT_EQ(LinesAt(capture, 3, "was not taken"), 1);
        EXPECT_EQ(listener.Received(), "\n1 0 {}\n");
    }
    // Nobody listening: one error line, not delivered.
    SetReportUploadEndpoint("127.0.0.1:1");
    ScopedLogCapture capture;
    EXPECT_FALSE(ReportSink("{}", "north", "gate", nullptr));
    EXPECT_EQ(LinesAt(capture, 3, "cannot be reached"), 1);
    // Three deliveries were tried: the 200 is the one upload, the 500 and the refused connection
    // are the two failures.
    EXPECT_EQ(GetRunReportCounts().uploads, 1);
    EXPECT_EQ(GetRunReportCounts().failed, 2);
    SetReportUploadEndpoint("localhost");
}

}  // namespace
