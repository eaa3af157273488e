/*
 * Builds a complete measurement run around each test and takes it down again. SetUp goes from the
 * data directory through the registered services to the run, the menu and the locations, and
 * TearDown stops the worker before it dismantles them. Tests drive the run in two ways: Frame
 * advances the shared clock and lets the mode take its step, while Execute hands script text
 * directly to the command dispatcher. The remaining helpers work on files under the run's base
 * path and count captured log lines.
 */
#pragma once

// A measurement run in a test: service 0 and the clock, the run the engine makes, a user data
// directory of the test's own, the developer menu and a small set of locations: a tour of
// two groups (the hall has sub-locations, the dock fails its state test) and a list of five.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/measure/command_registry.h"
#include "app/measure/measurement_run.h"
#include "app/measure/route_script.h"
#include "app/measure/run_commands.h"
#include "app/measure/run_mode.h"
#include "app/measure/run_reports.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/services.h"
#include "engine/data/data_loader.h"
#include "engine/data/location_manager.h"
#include "engine/menu/menu.h"
#include "engine/platform/run_object.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

// The groups of "lists" are what the "visit" command names: "five" for windows, "one" for the
// shortest list and "none" for an empty one.
constexpr const char* kFixtureLocations = R"({"locations": {"default": "tour", "lists": [
    {"name": "tour", "groups": [
        {"name": "north", "locations": [{"name": "gate"}, {"name": "hall", "subs": ["east", "west"]}]},
        {"name": "south", "locations": [{"name": "dock", "ready": false}, {"name": "yard", "subs": ["pier"]}]}]},
    {"name": "lists", "groups": [
        {"name": "five", "locations": [{"name": "a"}, {"name": "b"}, {"name": "c"}, {"name": "d"}, {"name": "e"}]},
        {"name": "one", "locations": [{"name": "only"}]},
        {"name": "none", "locations": []}]}]}})";

// The loader must hash keys the way lookups do, or HashName64("locations") would not find the
// tree.
inline uint64_t FixtureHash(const char* text, size_t length) {
    return HashName64(text, length);
}

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // literal.
        char pattern[] = "/tmp/measure-tests-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
        ResetRunEngineForTests();
        ResetRunModeCounts();
        ResetRunReportCounts();
        ResetRouteCounts();
        // The service and the clock are built in the fixture's own buffers, so nothing frees them;
        // TearDown calls their destructors by hand.
        app_ = AppState::Construct(appBlock_);
        ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
        clock_ = FrameState::Construct(&clockBlock_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        clock_->frameCounter = 100;
        ASSERT_NE(RunObject::Create(), nullptr);
        run_ = GetMeasurementRun();
        DebugMenu::ResetForTests();
        // Comes after the menu reset because loading attaches the locations to the menu's root.
        LoadLocations(kFixtureLocations);
    }

    void TearDown() override {
        // A worker still running could use what is taken down below, so it is joined first.
        JoinRunWorker();
        // The manager was loaded from the tree inside data_ and is cleared before that data is
        // released.
        GetLocationManager()->Clear();
        if (data_ != nullptr) StartupDataService::Release(data_);
        data_ = nullptr;
        DebugMenu::ResetForTests();
        RunObject::Destroy();
        // Unregistered before its destructor runs, so the locator does not hand out a destroyed
        // clock; the same goes for service 0 below.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock_->~FrameState();
        ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
        app_->~AppState();
        std::filesystem::remove_all(home_);
    }

    // A test may call this again to replace the fixture's locations; the data loaded earlier is
    // then released.
    void LoadLocations(const std::string& json) {
        StartupDataService::Construct(&service_);
        StartupDataService::SetKeyHash(&service_, &FixtureHash);
        StartupDataLoadParams params = {nullptr, "fixture.json", json.data(), json.size(), 8192, 64,
                                        {},      false};
        if (data_ != nullptr) StartupDataService::Release(data_);
        data_ = StartupDataService::Load(&service_, params);
        ASSERT_NE(data_, nullptr);
        ASSERT_TRUE(GetLocationManager()->Load(data_->root.GetTree(HashName64("locations"))));
        GetLocationManager()->AttachMenu(DebugMenu::Root());
    }

    std::string BasePath() const { return run_->BasePath(); }

    void WriteBaseFile(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(BasePath());
        std::ofstream(BasePath() + "/" + name, std::ios::binary | std::ios::trunc) << text;
    }
    std::string ReadBaseFile(const std::string& name) const {
        // A missing file reads as an empty string. Use BaseFileExists where the difference
        // matters.
        std::ifstream in(BasePath() + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool BaseFileExists(const std::string& name) const {
        return std::filesystem::exists(BasePath() + "/" + name);
    }

    // One frame of `seconds` (a whole number of seconds, or a raw 32.32 step).
    void Frame(GameTime step = SecondsToWorldTime(10)) {
        // The counter and the step are set before the update, so the mode sees the new frame's
        // values.
        ++clock_->frameCounter;
        clock_->timeStep = step;
        UpdateMeasurementMode();
    }

    // Runs a script text command by command, outside the mode, until it ends.
    void Execute(const char* script, int32_t limit = 1000) {
        // The limit ends scripts that would repeat forever, such as a timed block, since the clock
        // does not move here.
        const char* cursor = script;
        while (cursor != nullptr && *cursor != '\0' && limit-- > 0) cursor = DispatchCommand(cursor);
    }

    // Counts lines of exactly this level on channel -1; an empty part matches every text.
    static int32_t LinesAt(const ScopedLogCapture& capture, int32_t level, const std::string& part = "") {
        int32_t count = 0;
        for (const LogLine& line : capture.Lines())
            count += line.level == level && line.channel == -1 && line.text.find(part) != std::string::npos;
        return count;
    }

    std::string home_;
    AppState* app_ = nullptr;
    FrameState* clock_ = nullptr;
    MeasurementRun* run_ = nullptr;
    StartupDataService service_ = {};
    StartupData* data_ = nullptr;
    alignas(16) unsigned char appBlock_[sizeof(AppState)];
    alignas(FrameState) unsigned char clockBlock_[sizeof(FrameState)];
};
