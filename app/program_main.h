#pragma once

// The program's main routine: runs the start-up phases in their fixed order, starts the
// window and loading-screen threads, builds the game, runs the main loop and stops.
// Returns the process exit value: 0 for a normal end or a requested quit (before the run
// as during it), 1 for a failure, -1 when the operating system is too old.

#include <atomic>
#include <cstdint>

#include "engine/core/phase_result.h"
#include "engine/jobs/threads.h"

class Allocator;

int32_t ProgramMain(int32_t argumentCount, char** arguments);

// The run-mode switch that clears the first run-mode flag.
inline constexpr const char* kRunModeSwitch = "-runmodeoff";

// The system library that must load before the window opens.
inline constexpr const wchar_t* kRequiredSystemLibrary = L"gfxruntime.dll";

constexpr uint32_t kMinimumOsBuild = 18362;
constexpr uint32_t kExecutionKeepAwake = 0x80000003u;
constexpr int32_t kLoadingHeapBytes = 0x3000000;  // 48 MB
constexpr uint64_t kLoadingBlockNameKey = 0x481de1ff7477f38full;

// Message keys: {title, text} pairs.
constexpr uint64_t kGraphicsResourceTitleKey = 0xce203854d0db0f84ull;
constexpr uint64_t kGraphicsResourceTextKey = 0xe228c1a10e752228ull;
constexpr uint64_t kSystemLibraryTitleKey = 0x58b65ca393ecfbc8ull;
constexpr uint64_t kSystemLibraryTextKey = 0xf873bb520a034114ull;
constexpr uint64_t kStrictStartTitleKey = 0x260489151b18f4c4ull;
constexpr uint64_t kStrictStartTextKey = 0xfddc6a1de4b3caa6ull;
constexpr uint64_t kEngineStartTitleKey = 0x58936c24d8cb67adull;
constexpr uint64_t kEngineStartTextKey = 0xc7e0dda006970765ull;
constexpr uint64_t kConfigurationChangedTitleKey = 0x9ec25c78a36ac96aull;
constexpr uint64_t kConfigurationChangedTextKey = 0xa3c168f09379a8d4ull;

// The console lines of the failures that have one.
inline constexpr const char* kPreParseFailedLine = "start-up failed: the command line could not be read";
inline constexpr const char* kAppMainFailedLine = "start-up failed: the engine base layer did not start";
inline constexpr const char* kAppCreateFailedLine =
    "start-up failed: the application state could not be made";
// No language could be chosen and the launch mode read no language file.
inline constexpr const char* kUnmatchedRegionLine = "start-up failed: no language for the region code";
// No language could be chosen from the language file, %s its path (the region code first
// where one was read).
inline constexpr const char* kLanguageFileMissingFormat = "start-up failed: the language file %s is missing";
inline constexpr const char* kLanguageFileUnreadableFormat =
    "start-up failed: the language file %s cannot be read";
inline constexpr const char* kLanguageFileNoMarkerFormat =
    "start-up failed: the language file %s has no \"region=\" marker";
inline constexpr const char* kLanguageFileLateMarkerFormat =
    "start-up failed: the language file %s has its \"region=\" marker past the first 127 bytes, the most "
    "that is "
    "read";
inline constexpr const char* kUnknownRegionFormat =
    "start-up failed: no language for the region code \"%s\" of the language file %s";
inline constexpr const char* kWindowThreadFailedLine = "start-up failed: the window thread did not start";
inline constexpr const char* kStoreNotReadyLine = "start-up failed: the store platform is not ready";
// A quit requested while the engine started or the game was built.
inline constexpr const char* kStartInterruptedLine = "start-up interrupted: quit was requested";

// Languages: the default, and the two regions' languages.
inline constexpr const char* kDefaultLanguage = "english";
inline constexpr char kFirstRegionCode[4] = {'u', 's', '\0', '\0'};
inline constexpr const char* kFirstRegionLanguage = "english";
inline constexpr const char* kSecondRegionLanguage = "japanese";

// Process-wide start-up state of the main routine.
struct ProgramStartState {
    uint8_t firstRunModeFlag = 1;
    ThreadHandle windowThread = {};
    std::atomic<uint8_t> windowReady{0};
    std::atomic<uint8_t> windowCheckResult{0};  // written before the ready flag
    ThreadHandle loadingThread = {};
    std::atomic<uint8_t> loadingStop{0};
    PhaseResult loadingScreenStatus = {};  // read only after the loading thread has ended
    Allocator* loadingHeap = nullptr;
    Allocator* heap5Allocator = nullptr;
    uint64_t recordedConfigurationValue = 0;
};

// The language step: selects the language of the program's texts from the application
// state's choices and the 4-byte region code; false when the region code names none.
bool SelectStartupLanguage(const char* regionCode);

ProgramStartState& GetProgramStartState();
// Back to the program-start values; tests begin here.
void ResetProgramStartState();
