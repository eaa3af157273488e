#pragma once

// The first two start-up phases: the command-line pre-parse and the application main,
// which starts the engine's base layer.

#include <cstdint>

#include "engine/phase_result.h"

PhaseResult* PreParseCommandLine(PhaseResult* out, int32_t argumentCount, char** arguments);
PhaseResult* AppMain(PhaseResult* out, int32_t argumentCount, char** arguments);

// The region code read from the language file: at most 3 characters and a terminator.
char* GetRegionCode();
