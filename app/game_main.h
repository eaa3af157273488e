#pragma once

// Building the game: the start-up data, the engine-side and game services in their fixed
// order, every subsystem's set-up, the start requests, the world entity manager and the
// configured start entry. Runs once, as a job, while the loading screen shows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/util/slot_table16.h"
#include "engine/core/phase_result.h"
#include "engine/data/start_requests.h"
#include "engine/world/slot_registry.h"
#include "entities/appstate/app_state.h"

struct StartupData;
struct DefinitionList;
struct EngineBuildObject;
struct EngineBuildRecord;

// The build reads its inputs from service 0, where the command line and the start-up data put them.
using GameBuildInputs = AppBuildOptions;

// The three engine display changes waiting for the build's start requests; each byte is
// cleared when its change is applied. The third passes its key and value.
struct PendingDisplayChanges {
    uint8_t pending[3];
    int32_t keyedValue;
};
PendingDisplayChanges& GetPendingDisplayChanges();
constexpr uint64_t kKeyedDisplayChangeKey = 0x1a1e2af702097438;

// What the build leaves behind for the rest of the run.
struct GameBuildState {
    StartupData* startupData = nullptr;
    // The further data files the start-up data names, in its order.
    static constexpr int32_t kMoreDataFiles = 4;
    StartupData* moreData[kMoreDataFiles] = {};
    int32_t moreDataCount = 0;
    DefinitionList* definitionList = nullptr;
    uint8_t servicesStarting = 0;
    uint8_t teamIndexes[4] = {};
    uint8_t gameBuilt[2] = {};
    uint8_t menuMode = 0;
    uint8_t built = 0;
    // The engine's extra start-up step (stage 15) and warm-up call (stage 27) have no work in
    // this program; each run of them is counted.
    int32_t extraStartUpSteps = 0;
    int32_t warmUpSteps = 0;
    uint64_t engineSetting = 0;
    uint32_t randomSteps = 0;
    int32_t lastStage = 0;  // the last stage that ran to its end
    bool backgroundJobStarted = false;
    uint32_t boundValues[3] = {};  // bound to the engine's keyed entries in stage 13
    void* camerasSlots[2] = {};
    EngineBuildObject* taggedObject = nullptr;      // stage 4, allocation tag 65
    EngineBuildObject* eventStageObject = nullptr;  // stage 10
    EngineBuildRecord* recordTable = nullptr;       // stage 19: 24 records from heap 5
};

// Service 0's build options; without service 0, a record of defaults that only tests change.
GameBuildInputs& GetGameBuildInputs();
GameBuildState& GetGameBuildState();

// The engine object whose sixteen-slot table the build fills: the table first, then the
// registry its made objects are added to.
struct BuildSlotTableOwner {
    SlotTable16 table;
    EngineSlotRegistry registry;
};
BuildSlotTableOwner* GetBuildSlotTableOwner();

// The three 32-bit values of stage 13 and the engine entries each is bound to: a pair of keys,
// then a single key.
struct ValueBindingKeys {
    uint64_t pair[2];
    uint64_t single;
};
constexpr ValueBindingKeys kValueBindingKeys[3] = {
    {{0xee3dbd142b9f34c4, 0xc40e56cffb9820ca}, 0xaa8e16950f6a7c5d},
    {{0x8bcd1693ce9ca62d, 0x063d3ba1c9afb113}, 0x7f4dead3edb1ff18},
    {{0x1a82a4f711075fb1, 0x06b8d817c60f1f03}, 0xef3e6fcdc677eb50},
};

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
// The engine list of names loaded for packaged or always-load runs.
constexpr uint64_t kAlwaysLoadListKey = 0x1432714034def09e;
// The fixed names of the shell's requests, of the always-load requests and of stage 24's request.
constexpr const char* kShellRequestNames[3] = {"shell/base", "shell/interface", "shell/fonts"};
constexpr const char* kShellCallbackRequestNames[3] = {"shell/frame", "shell/frame-extra",
                                                       "shell/frame-late"};
constexpr const char* kAlwaysLoadNames[3] = {"base/common", "base/interface", "base/audio"};
constexpr const char* kService23LoadNames[2] = {"base/extended", "base/extended-audio"};
constexpr const char* kStartRequestName = "shell/start";
// The developer-menu link items are built in blocks of this size.
constexpr size_t kMenuLinkItemBytes = 200;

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

// One shell request (kind 1, flag bits 1 and 2) with its callback or none.
void QueueRequestWithCallback(const char* name, StartRequestCallback callback);
// The frame driver's three request callbacks; the shell's requests carry them (null: none).
void SetShellRequestCallbacks(StartRequestCallback first, StartRequestCallback second,
                              StartRequestCallback third);
// The shell's fixed requests, then the frame driver's, then service 6's update.
void QueueShellRequests();

// Called after each stage with its number: the loading screen and tests follow the build.
using GameBuildStageObserver = void (*)(int32_t stage);
void SetGameBuildStageObserver(GameBuildStageObserver observer);

// Formats the start-up data path from its name; false when the name could leave the data root.
bool FormatStartupDataPath(const std::string& name, char* out, size_t capacity);

// Removes and frees every service the build made and what it stored; the inputs are kept.
void ReleaseGameBuild();
