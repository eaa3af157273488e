#pragma once

// The process-wide start-up configuration record: filled by the main routine, the
// command-line pre-parse and the init jobs, and copied into the engine's start-up record.

#include <cstdint>

// The program's 32-bit identifier.
constexpr uint32_t kProgramIdentifier = 0x00a1c0deu;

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
    int32_t secondPoolCount;     // -1: automatic
    void* platformTextCallback;  // set by the pre-parse
    void* objectFilterCallback;  // set by the init jobs
};

StartupConfig& GetStartupConfig();
// Zero everywhere, as at program start.
void ResetStartupConfig();
