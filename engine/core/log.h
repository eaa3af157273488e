#pragma once

// Log lines. Each line goes to stderr (and to any capture a test installs), prefixed with
// the name of its channel when it was written on one: "[main]" for channel 1, "[status]" for
// 2, "[characters]" 3, "[tasks]" 7, "[log categories]" 8, "[trails]" 23, "[script]" 24, and
// "[channel N]" for any other.

#include <cstdint>
#include <string>
#include <vector>

namespace Log {

// Starts a line at `level`; the next Printf writes it.
void Begin(int32_t level);
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Log

void LogToChannel(int32_t channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Lines written on the channel since the program started (0 for a channel out of 0..31).
int64_t LogChannelLineCount(int32_t channel);

// A warning line: "warning: " and the text, at the warning level.
constexpr int32_t kWarningLevel = 2;
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An error line: "error: " and the text, at the error level; the program goes on.
constexpr int32_t kErrorLevel = 3;
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Console output of the program: the lines a user reads, like the banner and the memory
// report. They go to stderr with the log, without a prefix, so the two keep their order.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct LogLine {
    int32_t channel;  // -1 for a Log::Begin line, -2 for a console line
    int32_t level;
    std::string text;
};

// While alive, every line written is also kept here, so tests can read what was logged.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    bool Contains(const std::string& text) const;
};

// Silences stderr/stdout output of log lines (captures still see them).
void SetLogQuiet(bool quiet);
