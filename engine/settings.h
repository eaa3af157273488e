#pragma once

// Engine settings: the values a saved settings record holds, with the engine switches of
// the command line laid over them. Load builds the current settings; Reset puts the saved
// record back to its defaults (the command line still applies).
//
// Engine switches: -engineframes=N ends a run after N frames; -initonly stops after the
// game is built; -strictstart makes any engine start failure a hard stop; -noloadingscreen
// turns the loading screen off.

#include <cstdint>

struct EngineSettingsRecord {
    int64_t frameLimit = 0;  // 0: no limit
    bool initialiseOnly = false;
    bool strictStart = false;
    bool loadingScreen = true;
};

namespace EngineSettings {

// Reads the engine switches; other arguments belong to the program and are left alone.
// A malformed switch value is reported on log channel 1 and ignored.
void ParseCommandLine(int32_t argumentCount, char** arguments);
void Load();
void Reset();
EngineSettingsRecord Current();

int32_t LoadCount();
int32_t ResetCount();

// The saved record a test starts from (as if a settings file held it).
void SetSavedForTests(const EngineSettingsRecord& saved);
// Defaults everywhere, no command line, counts at zero.
void ResetForTests();

}  // namespace EngineSettings
