// Measurement runs in whole runs of the program: with the default data no run starts; on a
// fixture of locations a run started from the developer's request visits them in order,
// writes a report per location and its summary, and a second run resumes after the last
// location the first one visited.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame/frame_job.h"
#include "app/measure/measurement_run.h"
#include "app/measure/route_script.h"
#include "app/measure/run_files.h"
#include "app/measure/run_mode.h"
#include "app/measure/run_reports.h"
#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/data/location_manager.h"
#include "engine/menu/menu.h"
#include "engine/platform/run_object.h"
#include "engine/platform/user_data.h"

namespace {

constexpr const char* kFixture = R"({"locations": {"default": "tour", "lists": [{"name": "tour", "groups": [
    {"name": "north", "locations": [{"name": "gate"}, {"name": "hall", "subs": ["east", "west"]}]},
    {"name": "south", "locations": [{"name": "dock"}, {"name": "yard"}]}]}]}})";

// A loop, an iteration over the north group (the hall by two names is its page, which no
// visit activates) and the route over the whole tour.
constexpr const char* kRunScript =
    "# the fixture's run\n"
    "loop 2\nskip\nloopend\n"
    "iterate 2 0\nvisit north\niterend\n"
    "route north gate south yard\n"
    "end\n";

struct RequestPlan {
    int64_t frames = 0;
    bool resume = false;
};
RequestPlan g_plan;

// On the step's thread, as the developer menu would: reports on, the request on the second
// frame, and a quick report once the run has begun.
void RequestRun() {
    ++g_plan.frames;
    AppState* state = AppState::Get();
    MeasurementRun* run = GetMeasurementRun();
    if (state == nullptr || run == nullptr) return;
    if (g_plan.frames == 2) {
        run->reportsOn = 1;
        (g_plan.resume ? state->measurementResumeRequest : state->measurementStartRequest) = 1;
    }
    if (g_plan.frames == 4)
        DebugMenu::Activate(DebugMenu::FindByPath(DebugMenu::Root(), "measure quick report"));
}

class MeasureRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetRunModeCounts();
        ResetRunReportCounts();
        ResetRouteCounts();
        ResetRunEngineForTests();
        char pattern[] = "/tmp/measure-run-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataDir_ = pattern;
        std::ofstream(dataDir_ + "/measure.json") << kFixture;
        base_ = UserDataDirectory() + "/measure";
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_);
        std::ofstream(base_ + "/" + kRunScriptFileName) << kRunScript;
        g_plan = {};
    }
    void TearDown() override {
        SetRunModeHookForTests(nullptr);
        EndProgramRunForTests();
        std::filesystem::remove_all(dataDir_);
        std::filesystem::remove_all(base_);
    }

    int32_t Run(int64_t frames, bool resume) {
        ResetProgramForTests();
        ResetRunModeCounts();
        ResetRunReportCounts();
        ResetRouteCounts();
        g_plan = {0, resume};
        SetRunModeHookForTests(&RequestRun);
        SetFixedFrameSecondsForTests(10.0f);
        const int32_t code = RunProgram({"game", "-engineframes=" + std::to_string(frames),
                                         "-datapath=" + dataDir_, "-startupdata=measure"});
        SetRunModeHookForTests(nullptr);
        // Each run gives back what it made, so the next one starts clean.
        EndProgramRunForTests();
        return code;
    }

    std::string Read(const std::string& name) const {
        std::ifstream in(base_ + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> Reports() const {
        std::vector<std::string> names;
        const std::filesystem::path folder = base_ + "/" + kReportsFolder;
        if (!std::filesystem::exists(folder)) return names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::vector<std::string> Visits(const ScopedLogCapture& capture) {
        std::vector<std::string> visits;
        for (const LogLine& line : capture.Lines()) {
            const std::string prefix = "measure: visiting ";
            if (line.text.rfind(prefix, 0) == 0) visits.push_back(line.text.substr(prefix.size()));
        }
        return visits;
    }

    ScopedAssertThrow assertThrow_;
    std::string dataDir_;
    std::string base_;
};

TEST_F(MeasureRunTest, WithTheDefaultDataTheStepRunsEveryFrameAndNoRunStarts) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=30"}), 0);
    EXPECT_TRUE(capture.Contains(
        "measure: 30 steps, 0 runs started, 0 ended, 0 commands, 0 waits timed out; 0 visits"));
}

TEST_F(MeasureRunTest, ARunVisitsItsLocationsReportsEachAndResumesAfterTheLastVisited) {
    {
        ScopedLogCapture capture;
        ASSERT_EQ(Run(200, false), 0);
        const std::vector<std::string> expected = {"north gate",         "north hall",      "north gate",
                                                   "north hall default", "north hall east", "north hall west",
                                                   "south dock",         "south yard"};
        EXPECT_EQ(Visits(capture), expected);
        EXPECT_EQ(Reports(), (std::vector<std::string>{"north_gate.json", "north_hall_default.json",
                                                       "north_hall_east.json", "north_hall_west.json",
                                                       "south_dock.json", "south_yard.json"}));
        rapidjson::Document summary;
        summary.Parse(Read(kSummaryFileName).c_str());
        ASSERT_TRUE(summary.IsArray());
        EXPECT_EQ(summary.Size(), 1u);
        EXPECT_EQ(Read("progress.txt"), "");  // the run ended: nothing to resume
        EXPECT_TRUE(
            capture.Contains("measure: 200 steps, 1 runs started, 1 ended, 29 commands, 0 waits timed out; 7 "
                             "visits; 7 reports "
                             "built, 6 files and 0 uploads delivered, 0 not delivered, 1 summary appends; 1 "
                             "routes generated (8 "
                             "lines), 0 refused"));
    }
    // Cut short after the hall's east side: the progress file keeps it.
    std::filesystem::remove_all(base_ + "/" + kReportsFolder);
    {
        ScopedLogCapture capture;
        ASSERT_EQ(Run(34, false), 0);
        EXPECT_EQ(Visits(capture).back(), "north hall east");
    }
    const std::string progress = Read("progress.txt");
    EXPECT_NE(progress.find(" north hall east\n"), std::string::npos) << progress;
    {
        ScopedLogCapture capture;
        ASSERT_EQ(Run(200, true), 0);
        // Resuming, the bottom script's visits pass at once; the route begins after the east side.
        const std::vector<std::string> visits = Visits(capture);
        ASSERT_GE(visits.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(visits.end() - 3, visits.end()),
                  (std::vector<std::string>{"north hall west", "south dock", "south yard"}));
    }
}

}  // namespace
