/*
 * Formats a message into a fixed buffer, counts it by level and writes it through Log.
 */
#include "engine/core/run_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "engine/core/log.h"

namespace {

constexpr int32_t kLevels = 4;
std::atomic<int64_t> g_lines[kLevels] = {};

}  // namespace

void LogRunMessage(int32_t level, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (level >= 0 && level < kLevels) ++g_lines[level];
    Log::Begin(level);
    // Passed as an argument, so a percent sign in the text is not read as a format.
    Log::Printf("%s", text);
}

int64_t RunLogLines(int32_t level) {
    return level >= 0 && level < kLevels ? g_lines[level].load() : 0;
}
