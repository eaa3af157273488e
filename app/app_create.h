#pragma once

// The third start-up phase: makes the application state (service 0) and the clock and
// frame state (service 1); and the engine parameters handed over a little later.

#include <cstdint>

#include "engine/phase_result.h"

PhaseResult* AppCreate(PhaseResult* out, int32_t argumentCount, char** arguments);
void SetUpEngineParameters();

// The language choices that the application-create phase decides and the main routine's
// language step reads.
struct AppCreateChoices {
    uint8_t packagedData;  // set: the language comes from the command line or the region
    char languageText[10];
    uint16_t languageSet;
};

AppCreateChoices& GetAppCreateChoices();
void ResetAppCreateChoices();
