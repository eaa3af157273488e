/*
 * Merges two layers into the settings the engine reads: a saved record and the switches of the
 * command line. The result is kept in g_state.current and rebuilt from both layers by
 * ParseCommandLine, Load and Reset, so a switch wins whatever the order of those calls. One mutex
 * guards the whole state, and Current hands out a copy.
 */
#include "engine/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "engine/log.h"

namespace {

struct CommandLineSettings {
    // Empty when the switch was not given, so the saved limit stays in force.
    std::optional<int64_t> frameLimit;
    bool initialiseOnly = false;
    bool strictStart = false;
    bool noLoadingScreen = false;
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

constexpr const char* kFramesSwitch = "-engineframes=";

std::optional<int64_t> ParsePositive(const char* text) {
    // strtoll would skip leading space and accept a sign; asking for a digit first refuses " 5",
    // "+5" and the empty text.
    if (*text < '0' || *text > '9') return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    // "12x" stops at the x and "0" is not above zero, so both are refused.
    if (errno != 0 || *end != '\0' || value <= 0) return std::nullopt;
    return value;
}

void ParseArgument(const char* argument, CommandLineSettings* settings) {
    size_t framesLength = std::strlen(kFramesSwitch);
    if (std::strncmp(argument, kFramesSwitch, framesLength) == 0) {
        std::optional<int64_t> frames = ParsePositive(argument + framesLength);
        if (!frames) {
            LogToChannel(1, "engine settings: ignoring '%s': the frame count must be a positive number",
                         argument);
            // A limit from an earlier switch stays: 60 followed by a malformed value leaves 60.
            return;
        }
        settings->frameLimit = frames;
    } else if (std::strcmp(argument, "-initonly") == 0) {
        settings->initialiseOnly = true;
    } else if (std::strcmp(argument, "-strictstart") == 0) {
        settings->strictStart = true;
    } else if (std::strcmp(argument, "-noloadingscreen") == 0) {
        settings->noLoadingScreen = true;
    }
}

// Takes the record by value, so the saved layer is not altered and the next rebuild can start from
// it again.
EngineSettingsRecord Overlay(EngineSettingsRecord record, const CommandLineSettings& commandLine) {
    if (commandLine.frameLimit) record.frameLimit = *commandLine.frameLimit;
    if (commandLine.initialiseOnly) record.initialiseOnly = true;
    if (commandLine.strictStart) record.strictStart = true;
    if (commandLine.noLoadingScreen) record.loadingScreen = false;
    return record;
}

}  // namespace

namespace EngineSettings {

void ParseCommandLine(int32_t argumentCount, char** arguments) {
    CommandLineSettings settings;
    for (int32_t i = 1; i < argumentCount; ++i) {
        if (arguments[i] != nullptr) ParseArgument(arguments[i], &settings);
    }
    std::lock_guard lock(g_mutex);
    g_state.commandLine = settings;
    g_state.current = Overlay(g_state.saved, settings);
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

// Only the saved layer changes; Current shows it after the next Load.
void SetSavedForTests(const EngineSettingsRecord& saved) {
    std::lock_guard lock(g_mutex);
    g_state.saved = saved;
}

void ResetForTests() {
    std::lock_guard lock(g_mutex);
    g_state = SettingsState{};
}

}  // namespace EngineSettings
