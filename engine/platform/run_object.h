#pragma once

// The engine's side of a measurement run: the object the game's run derives from, with the
// run's allocator, its output folder text and its base path under the user's data directory,
// published in one global pointer; the readiness answers the run waits on; the options the
// run overrides at its start; and the notification sent when a run starts or ends.

#include <cstddef>
#include <cstdint>
#include <string>

class FileStorage;

class RunObjectBase {
public:
    RunObjectBase();
    virtual ~RunObjectBase();
    RunObjectBase(const RunObjectBase&) = delete;
    RunObjectBase& operator=(const RunObjectBase&) = delete;

    // The run's allocator: blocks the run owns (script buffers, file contents). Null on failure.
    void* Allocate(size_t size);
    void Release(void* block);
    int64_t LiveBlocks() const { return liveBlocks_; }

    // The folder text the reports name the run's results by.
    const char* OutputFolder() const { return "measure"; }
    // "<user data directory>/measure"; empty when there is no user data directory.
    const char* BasePath() const { return basePath_.c_str(); }
    // File storage rooted at the base path (made on first use; null without a base path).
    // Every path below it stays under it.
    FileStorage* Files();

private:
    std::string basePath_;
    FileStorage* files_ = nullptr;
    int64_t liveBlocks_ = 0;
};

namespace RunObject {

using Factory = RunObjectBase* (*)();
// The game names the class the engine makes; set before main by the game.
void SetFactory(Factory factory);
// Makes the run object (replacing one made before) and publishes it; null without a factory.
RunObjectBase* Create();
void Destroy();
RunObjectBase* Get();

}  // namespace RunObject

// What the run asks before each command; each answer is the engine's, tests set them.
struct RunReadiness {
    uint8_t renderStateNotReady;   // service 4
    uint8_t optionObjectNotReady;  // the engine's option object
    uint8_t engineBusy;            // the engine's own test
    uint32_t dataPending;          // service 6's count of pending work
    uint8_t startupDataBusy;       // service 24
    uint8_t blocking;              // the engine's blocking condition
    uint8_t quickReportsClosed;    // the gate of quick reports
};
RunReadiness* GetRunReadiness();

// The engine options a run switches at its start.
struct RunEngineOptions {
    uint8_t optionObjectByte;  // the option object's unattended mode
    uint8_t dataServiceByte;   // service 6's
    uint8_t globalBytes[2];
};
RunEngineOptions* GetRunEngineOptions();

// The engine is told whenever a run starts or ends.
void NotifyRunStateChanged();
int64_t RunStateNotifications();

void ResetRunEngineForTests();
