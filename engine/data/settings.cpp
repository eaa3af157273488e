/*
 * Builds the current engine settings by laying command-line switches over a saved record, and
 * holds a few side buffers and tables next to them. ParseCommandLine stores the switches it
 * accepts; Load and Reset overlay those same values again, so a switch wins over the saved record
 * after either. Saved, current and command-line values share one mutex, and Current hands out a
 * copy. SetSavedForTests changes just the saved record, so its values show after the next Load or
 * ParseCommandLine.
 */
#include "engine/data/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/command_line.h"
#include "engine/core/log.h"

namespace {

// An empty optional or a false flag means the switch was absent or refused, and Overlay then keeps
// the saved value. A port or session mode of 0 is a given value, which a plain 0 default could not
// tell apart.
struct CommandLineSettings {
    std::optional<int64_t> frameLimit;
    bool initialiseOnly = false;
    bool strictStart = false;
    bool noLoadingScreen = false;
    std::string dataPath;
    std::optional<int32_t> rpcPort;
    std::optional<float> frameSeconds;
    std::optional<int32_t> sessionMode;
};

struct SettingsState {
    EngineSettingsRecord saved;
    EngineSettingsRecord current;
    CommandLineSettings commandLine;
    int32_t loads = 0;
    int32_t resets = 0;
};

std::mutex g_mutex;
SettingsState g_state;
EngineSwitchBytes g_switchBytes = {};
EngineDeveloperRecord g_developerRecord = {};
char g_nameOverride[EngineSettings::kNameOverrideCapacity] = {};
char g_dataPath[EngineSettings::kDataPathCapacity] = {};
std::vector<EngineIdentifierEntry> g_identifiers;

constexpr const char* kFramesSwitch = "-engineframes=";
constexpr const char* kDataPathSwitch = "-datapath=";
constexpr const char* kRpcPortSwitch = "-rpcport=";
constexpr const char* kFrameStepSwitch = "-framestep=";
constexpr const char* kSessionModeSwitch = "-sessionmode=";
constexpr int32_t kLargestPort = 65535;
constexpr double kLongestFrameStep = 1.0;

// A number of seconds above 0 and at most the longest step, written whole.
std::optional<float> ParseFrameStep(const char* text) {
    // Overflow is reported through errno, which strtod never clears, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // The form !(value > 0.0) also refuses NaN, which strtod reads from "nan" and which fails
    // every such comparison. "0.5" passes; "0", "1.5" and "0.5s" do not.
    if (errno != 0 || end == text || *end != '\0' || !(value > 0.0) || value > kLongestFrameStep)
        return std::nullopt;
    return static_cast<float>(value);
}

std::optional<int64_t> ParsePositive(const char* text) {
    // strtoll would skip leading spaces and take a sign, so the first character must be a digit.
    // This refuses empty text too, so end needs no comparison with text below. "60" gives 60;
    // "+60" and "0" give nothing.
    if (*text < '0' || *text > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0) return std::nullopt;
    return value;
}

// Handles one switch. A bad value is logged and leaves its field as it was, so an earlier good
// value of the same switch survives, while a later good one replaces it. Unknown switches pass
// without a message.
void ParseArgument(const char* argument, CommandLineSettings* settings) {
    if (const char* count = Switch::ValueAfter(argument, kFramesSwitch)) {
        std::optional<int64_t> frames = ParsePositive(count);
        if (!frames) {
            LogToChannel(1, "engine settings: ignoring '%s': the frame count must be a positive number",
                         argument);
            return;
        }
        settings->frameLimit = frames;
    } else if (const char* path = Switch::ValueAfter(argument, kDataPathSwitch)) {
        // The length must stay below the capacity to leave room for the terminator:
        // ParseCommandLine copies the path with strcpy and relies on this check.
        if (std::strlen(path) >= EngineSettings::kDataPathCapacity) {
            LogToChannel(1, "engine settings: ignoring '%s': the path is too long", argument);
            return;
        }
        settings->dataPath = path;
    } else if (const char* port = Switch::ValueAfter(argument, kRpcPortSwitch)) {
        int32_t value = -1;
        if (!Switch::ParseInt32(port, &value) || value < 0 || value > kLargestPort) {
            LogToChannel(1, "engine settings: ignoring '%s': the port must be a number from 0 to 65535",
                         argument);
            return;
        }
        settings->rpcPort = value;
    } else if (const char* step = Switch::ValueAfter(argument, kFrameStepSwitch)) {
        std::optional<float> seconds = ParseFrameStep(step);
        if (!seconds) {
            LogToChannel(1,
                         "engine settings: ignoring '%s': the frame step must be seconds above 0, at most 1",
                         argument);
            return;
        }
        settings->frameSeconds = seconds;
    } else if (const char* mode = Switch::ValueAfter(argument, kSessionModeSwitch)) {
        int32_t value = -1;
        if (!Switch::ParseInt32(mode, &value) || value < 0 || value > EngineSettings::kLargestSessionMode) {
            LogToChannel(1, "engine settings: ignoring '%s': the session mode must be a number from 0 to 6",
                         argument);
            return;
        }
        settings->sessionMode = value;
    } else if (Switch::Is(argument, "-initonly")) {
        settings->initialiseOnly = true;
    } else if (Switch::Is(argument, "-strictstart")) {
        settings->strictStart = true;
    } else if (Switch::Is(argument, "-noloadingscreen")) {
        settings->noLoadingScreen = true;
    }
}

// Takes the record by value, so the saved one stays unchanged. Flags work one way: a switch can
// turn initialiseOnly on or the loading screen off, but its absence never reverses a saved value.
EngineSettingsRecord Overlay(EngineSettingsRecord record, const CommandLineSettings& commandLine) {
    if (commandLine.frameLimit) record.frameLimit = *commandLine.frameLimit;
    if (commandLine.initialiseOnly) record.initialiseOnly = true;
    if (commandLine.strictStart) record.strictStart = true;
    if (commandLine.noLoadingScreen) record.loadingScreen = false;
    if (commandLine.rpcPort) record.rpcPort = *commandLine.rpcPort;
    if (commandLine.frameSeconds) record.frameSeconds = *commandLine.frameSeconds;
    if (commandLine.sessionMode) record.sessionMode = *commandLine.sessionMode;
    return record;
}

}  // namespace

namespace EngineSettings {

void ParseCommandLine(int32_t argumentCount, char** arguments) {
    // Starts empty, so a second call replaces the earlier switches entirely and does not merge
    // with them.
    CommandLineSettings settings;
    const CommandLine line(argumentCount, arguments);
    line.ForEachSwitch([&](int32_t index) {
        ParseArgument(line.At(index), &settings);
        return index;
    });
    std::lock_guard lock(g_mutex);
    std::strcpy(g_dataPath, settings.dataPath.c_str());
    g_state.commandLine = settings;
    g_state.current = Overlay(g_state.saved, settings);
}

EngineSwitchBytes& SwitchBytes() {
    return g_switchBytes;
}

EngineDeveloperRecord& DeveloperRecord() {
    return g_developerRecord;
}

char* NameOverride() {
    return g_nameOverride;
}

const char* DataPath() {
    return g_dataPath;
}

// The first entry wins when an identifier occurs twice; on a miss both outputs are left untouched.
bool FindIdentifier(uint32_t identifier, int32_t* first, int32_t* second) {
    for (const EngineIdentifierEntry& entry : g_identifiers) {
        if (entry.identifier != identifier) continue;
        *first = entry.first;
        *second = entry.second;
        return true;
    }
    return false;
}

void SetIdentifierTableForTests(const EngineIdentifierEntry* entries, int32_t count) {
    g_identifiers.assign(entries, entries + count);
}

void GetCurrentDirectoryText(char* out, size_t capacity) {
    if (capacity == 0) return;
    out[0] = '\0';
    char working[4096];
    if (getcwd(working, sizeof(working)) == nullptr) return;
    std::strncpy(out, working, capacity - 1);
    // strncpy writes no terminator when the path fills the space it is given. With capacity 8,
    // "/usr/local" ends up as "/usr/lo".
    out[capacity - 1] = '\0';
}

void Load() {
    std::lock_guard lock(g_mutex);
    g_state.current = Overlay(g_state.saved, g_state.commandLine);
    g_state.loads++;
}

void Reset() {
    std::lock_guard lock(g_mutex);
    g_state.saved = EngineSettingsRecord{};
    g_state.current = Overlay(g_state.saved, g_state.commandLine);
    g_state.resets++;
}

EngineSettingsRecord Current() {
    std::lock_guard lock(g_mutex);
    return g_state.current;
}

int32_t LoadCount() {
    std::lock_guard lock(g_mutex);
    return g_state.loads;
}

int32_t ResetCount() {
    std::lock_guard lock(g_mutex);
    return g_state.resets;
}

void SetSavedForTests(const EngineSettingsRecord& saved) {
    std::lock_guard lock(g_mutex);
    g_state.saved = saved;
}

void ResetForTests() {
    std::lock_guard lock(g_mutex);
    // Unlike Reset, this forgets the command-line switches and both counters too.
    g_state = SettingsState{};
    g_switchBytes = {};
    g_developerRecord = {};
    g_nameOverride[0] = '\0';
    g_dataPath[0] = '\0';
    g_identifiers.clear();
}

}  // namespace EngineSettings
