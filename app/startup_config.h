#pragma once

// The process-wide start-up configuration record: filled by the main routine, the
// command-line pre-parse and the init jobs, and copied into the engine's start-up record.

#include <cstdint>

struct EngineObjectRecord;

// The program's 32-bit identifier.
constexpr uint32_t kProgramIdentifier = 0x00a1c0deu;

// The worker count when no switch names one: unset. Compared unsigned, it exceeds any cap.
constexpr int32_t kStoredDefaultWorkerCount = -1;
// The second-pool count that asks for the automatic size.
constexpr int32_t kAutomaticSecondPool = -1;

using PlatformTextCallback = const char* (*)();
using ObjectFilterCallbackType = bool (*)(const EngineObjectRecord* record, uint32_t index);

struct StartupConfig {
    uint32_t identifier;
    const char* firstText;
    const char* secondText;
    uint8_t developerSwitch;
    uint8_t loadingStarted;
    uint8_t loadingDone;
    uint8_t launcherFlag;
    char firstTextBuffer[64];
    uint8_t titleFlag;
    char titleText[128];
    uint8_t trailingByte;
    char secondTextBuffer[64];
    int32_t workerCount;
    int32_t secondPoolCount;  // -1: automatic
    PlatformTextCallback platformTextCallback;
    ObjectFilterCallbackType objectFilterCallback;
};

// The two fixed texts and the title the pre-parse (and the application create) set.
inline constexpr const char* kStartupFirstText = "game";
inline constexpr const char* kStartupSecondText = "game-layer";
inline constexpr const char* kStartupTitleFormat = "%s";
inline constexpr const char* kStartupTitleText = "Game";

StartupConfig& GetStartupConfig();
// As at program start: zero everywhere but the stored worker and second-pool defaults.
void ResetStartupConfig();
