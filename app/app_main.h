#pragma once

// The first two start-up phases: the command-line pre-parse, which reads the switches the
// engine must know before it starts, and the application main, which starts the engine's
// base layer: output sinks, clock, heaps, job system, version, file storage, the language
// file's region code and the store platform.

#include <cstddef>
#include <cstdint>

#include "engine/core/phase_result.h"

class FileStorage;
struct OutputRecord;

// Launch switches: A starts without the launcher, B names a start from the launcher.
inline constexpr const char* kLaunchSwitchA = "-nolauncher";
inline constexpr const char* kLaunchSwitchB = "-launcher";
// Platform switches.
inline constexpr const char* kPlatformSwitch1 = "-platforma";
inline constexpr const char* kPlatformSwitch2 = "-platformb";
inline constexpr const char* kPlatformSwitch3 = "-platformc";
// Numeric switches, each followed by a decimal number.
inline constexpr const char* kWorkerCountSwitch = "-workers";
inline constexpr const char* kSecondPoolSwitch = "-secondpool";  // letter case ignored
// Developer switches of the application main.
inline constexpr const char* kCapturePrefix = "-capture";  // matched on its 8 characters
inline constexpr const char* kDevToolsSwitch = "-devtools";
inline constexpr const char* kNoDevToolsSwitch = "-nodevtools";
inline constexpr const char* kDevNameSwitch = "-devname";
inline constexpr const char* kDevOverlaySwitch = "-devoverlay";
inline constexpr const char* kDevSwitch = "-devswitch";
// Output switches; the prefixes are matched on their 8 characters.
inline constexpr const char* kLogSizePrefix = "-logsize";
inline constexpr const char* kLogSyncPrefix = "-logsync";
inline constexpr const char* kLateLogSwitch = "-latelog";
inline constexpr const char* kLateLogSwitch2 = "-logafterstart";
inline constexpr const char* kEchoSwitch = "-echo";
inline constexpr const char* kLogFilesSwitch = "-logfiles";
inline constexpr const char* kLogPipePrefix = "-logpipe";
inline constexpr const char* kLogNetSwitch = "-lognet";
inline constexpr const char* kLogRemoteSwitch = "-logremote";
inline constexpr const char* kLogDiskPrefix = "-logdisk";
inline constexpr const char* kLogHeapPrefix = "-logheap";

constexpr size_t kSwitchPrefixLength = 8;

// The language file under the data root, and the marker its region code follows.
inline constexpr const char* kLanguageFileName = "language.txt";
inline constexpr const char* kRegionMarker = "region=";
constexpr size_t kLanguageFileReadLimit = 127;

// The lines of a data root named by -datapath that cannot serve; %s is the root.
inline constexpr const char* kDataRootMissingFormat = "start-up failed: the data directory %s does not exist";
inline constexpr const char* kDataRootUnreadableFormat =
    "start-up failed: the data directory %s is not a directory that can be read";

// No -datapath, and no data directory where the program looks for one.
inline constexpr const char* kDataRootNotFoundLine =
    "start-up failed: no data directory beside the program or the working directory, or above them";

inline constexpr const char* kStandaloneLine = "starting without the launcher";
inline constexpr const char* kEchoLine = "log lines are echoed to the console";
inline constexpr const char* kDefaultVersionText = "0.0.0.0 (no version resource)";
// The store platform's application id, a configuration value of the product.
constexpr uint32_t kStoreApplicationId = 0x5e1f;

// Bytes moved from memory region 86 to region 165 by the heap prefix.
constexpr size_t kMovedOutputRegionBytes = 8388608;

// Process-wide state of the application main.
struct AppMainState {
    const char* programPath;
    int32_t argumentCount;
    char** arguments;
    uint64_t processStartTicks;
    uint8_t firstDeveloperByte;
    uint8_t secondRunModeFlag;
    uint8_t launchByte;
    uint8_t standaloneByte;
    uint8_t languageFileMode;
    char regionCode[4];   // at most 3 characters and a terminator
    uint32_t version[4];  // major, minor, build, revision
    char versionText[32];
};

// Process-wide values of the output switches.
struct OutputSwitchState {
    int32_t logSize;
    uint8_t lateOutput;
    uint8_t echo;
};

// The worker counts the job system starts with.
struct JobSystemCounts {
    int32_t workers;
    int32_t secondPool;
};

constexpr int32_t kWorkerCap = 13;
constexpr float kWorkerReserveFactor = 0.5f;
constexpr int32_t kMinimumWorkerCount = 2;
constexpr int32_t kMinimumSecondPoolCount = 1;
constexpr int32_t kJobSlotCount = 24;  // workers and the second pool share these

PhaseResult* PreParseCommandLine(PhaseResult* out, int32_t argumentCount, char** arguments);
PhaseResult* AppMain(PhaseResult* out, int32_t argumentCount, char** arguments);
void ParseOutputSwitches(int32_t argumentCount, char** arguments);
void OutputRecordFilter(OutputRecord* record);
// False when no worker could be started (the job system logs how many and why).
bool StartJobSystem();

// The worker counts for `processors` with the configured worker and second-pool counts.
JobSystemCounts ComputeJobSystemCounts(int32_t processors, int32_t workerCount, int32_t secondPoolCount,
                                       bool limitedHost);

// What reading the language file found, so that a start-up without a language can say why.
enum class LanguageFileStatus : uint8_t {
    kNotRead,  // the launch mode does not read it
    kFound,    // the marker was read; the code may still name no language
    kMissing,
    kUnreadable,       // there, but it could not be opened or read
    kNoMarker,         // none anywhere in the file
    kMarkerPastLimit,  // the marker ends beyond the bytes that are read
};

// Reads the region code from the language file of `storage` into `regionCode` (4 bytes):
// empty when the file does not open or has no marker within its first 127 bytes.
LanguageFileStatus ReadRegionCode(FileStorage* storage, char* regionCode);
// What the application main's read of the language file found.
LanguageFileStatus GetLanguageFileStatus();

// The region code read from the language file.
char* GetRegionCode();
AppMainState& GetAppMainState();
OutputSwitchState& GetOutputSwitchState();
// Back to program start: both records cleared.
void ResetAppMainState();
