#pragma once

// Engine settings: the values a saved settings record holds, with the engine switches of
// the command line laid over them. Load builds the current settings; Reset puts the saved
// record back to its defaults (the command line still applies).
//
// Engine switches: -engineframes=N ends a run after N frames; -initonly stops after the
// game is built; -strictstart makes any engine start failure a hard stop; -noloadingscreen
// turns the loading screen off; -datapath=DIR runs from loose data under DIR instead of the
// packaged data; -rpcport=N opens the developer tools' endpoint on 127.0.0.1:N (0: a free
// port); -framestep=S gives every frame S seconds (0 to 1) of game time, whatever the wall clock
// measured, so that a run is the same run each time; -sessionmode=N starts the session in mode N
// (0 to 6) whatever the start-up data says.

#include <cstddef>
#include <cstdint>

struct EngineSettingsRecord {
    int64_t frameLimit = 0;  // 0: no limit
    bool initialiseOnly = false;
    bool strictStart = false;
    bool loadingScreen = true;
    int32_t rpcPort = -1;       // -1: no developer endpoint; 0: a port the system picks
    float frameSeconds = 0.0f;  // 0: a frame lasts as long as the wall clock measured
    int32_t sessionMode = -1;   // -1: the start-up data's mode (0 when it names none)
};

// The engine settings bytes that the application-create switches set. Bytes A to M are
// independent engine switches; the preset and the display bytes touch their neighbours.
struct EngineSwitchBytes {
    uint8_t byteA;
    uint8_t neighboursOfA[2];
    uint8_t byteB;
    uint8_t byteC;
    uint8_t afterC;
    uint8_t furtherOn[2];
    uint64_t presetValue;
    uint8_t byteD;
    uint8_t bytesEToJ[6];
    uint8_t byteK;
    uint8_t byteL;
    uint8_t enginePair[2];
    uint8_t display[4];
    uint8_t byteM;
};

// The engine's developer record: option bytes and three texts the developer switches use.
struct EngineDeveloperRecord {
    static constexpr size_t kTextCapacity = 64;

    uint8_t optionBytes[4];
    char texts[3][kTextCapacity];
};

// The engine's identifier table: maps a program identifier to two values.
struct EngineIdentifierEntry {
    uint32_t identifier;
    int32_t first;
    int32_t second;
};

namespace EngineSettings {

constexpr size_t kNameOverrideCapacity = 32;
constexpr size_t kDataPathCapacity = 1024;
constexpr int32_t kLargestSessionMode = 6;

EngineSwitchBytes& SwitchBytes();
EngineDeveloperRecord& DeveloperRecord();
// The name-override text (31 characters and a terminator).
char* NameOverride();

// The loose-data directory named by -datapath; empty when the program runs from its
// packaged data.
const char* DataPath();

// Looks the identifier up; false (and both outputs untouched) when the table has no entry.
bool FindIdentifier(uint32_t identifier, int32_t* first, int32_t* second);
void SetIdentifierTableForTests(const EngineIdentifierEntry* entries, int32_t count);

// The working directory, cut to fit and terminated; empty when it cannot be read.
void GetCurrentDirectoryText(char* out, size_t capacity);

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
// Defaults everywhere, no command line, counts at zero; the switch bytes, the developer
// record, the name override and the identifier table cleared.
void ResetForTests();

}  // namespace EngineSettings
