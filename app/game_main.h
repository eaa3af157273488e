#pragma once

// Building the game: the start-up data, the engine-side and game services in their fixed
// order, every subsystem's set-up, the start requests, the world entity manager and the
// configured start entry. Runs once, as a job, while the loading screen shows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/phase_result.h"

struct StartupData;
struct DefinitionList;

// The start-up fields of the application state the build reads.
struct GameBuildInputs {
    std::string startupDataName = "startup";  // the file is data/<name>.json under the data root
    std::string startEntry;                   // empty: the default entry (when no start names)
    std::vector<std::string> startNames;
    std::vector<std::string> secondNames;
    std::vector<std::string> commandLineRequests;
    int32_t playerCount = 1;
    bool noPreset = false;
    bool reducedMode = false;
    bool secondPreparation = false;
    bool forcedOption = false;
    bool extraSetUp = false;
    bool spawnAtStart = false;
    bool warmUp = false;
    bool alwaysLoad = false;
    bool firstModeQuery = false;
    bool optionQuery = false;
};

// What the build leaves behind for the rest of the run.
struct GameBuildState {
    StartupData* startupData = nullptr;
    DefinitionList* definitionList = nullptr;
    uint8_t servicesStarting = 0;
    uint8_t teamIndexes[4] = {};
    uint8_t gameBuilt[2] = {};
    uint8_t menuMode = 0;
    uint8_t built = 0;
    uint64_t engineSetting = 0;
    uint32_t randomSteps = 0;
    int32_t lastStage = 0;  // the last stage that ran to its end
    char identity[64] = {};
    bool backgroundJobStarted = false;
    void* camerasSlots[2] = {};
};

GameBuildInputs& GetGameBuildInputs();
GameBuildState& GetGameBuildState();

// The kind-1 command-line requests beyond this many are dropped.
constexpr size_t kMaxCommandLineRequests = 1500;
constexpr uint64_t kDefaultStartKey = 0xebada5168620c5fe;
constexpr uint64_t kSpawnAtStartType = 0xdee3edd92a221b1d;
constexpr uint64_t kBuildEngineSetting = 0x0df5d32de23c6ffe;
// The start entry texts that start the engine's own start records instead of a named entry.
constexpr const char* kFirstSpecialStart = "@first";
constexpr const char* kSecondSpecialStart = "@second";
// The start name never queued.
constexpr const char* kReservedStartName = "none";

PhaseResult* GameMain(PhaseResult* out);

namespace GameMainJobs {
// The job entry that runs GameMain; the argument is the PhaseResult to fill.
void Run(uint64_t resultAddress);
}  // namespace GameMainJobs

// Answers for the engine's type filter: true except for 3 and 4, which the engine's current
// filter provider decides (false without one).
bool FilterTypeCallback(uint32_t value);
void ServiceElevenSlotA(void** out);
void ServiceElevenSlotB(void** out);
bool DefaultStartReady();
void SetDefaultStartValue(int32_t value);

// Called after each stage with its number: the loading screen and tests follow the build.
using GameBuildStageObserver = void (*)(int32_t stage);
void SetGameBuildStageObserver(GameBuildStageObserver observer);

// Formats the start-up data path from its name; false when the name could leave the data root.
bool FormatStartupDataPath(const std::string& name, char* out, size_t capacity);

// Removes and frees every service the build made and what it stored; the inputs are kept.
void ReleaseGameBuild();
