/*
 * Counts the frames of a run and logs its progress, then its closing summary. Begin starts the
 * run, NoteFrame is called once per frame, and Write logs the run line followed by the text of
 * each registered subsystem. The caller passes the times in, in seconds on one clock such as Now.
 * The run state has no lock.
 */
#include "engine/core/run_summary.h"

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace RunSummary {
namespace {

constexpr int32_t kLogChannel = 1;

// Built on first use: registrations run from static initialisers in any order.
std::vector<std::pair<const char*, Writer>>& Writers() {
    static std::vector<std::pair<const char*, Writer>> writers;
    return writers;
}

struct RunState {
    int64_t frameLimit = 0;
    int64_t frames = 0;
    double begun = 0.0;
    double lastProgress = 0.0;
};

RunState g_run;

double PerSecond(int64_t frames, double seconds) {
    // With no time elapsed the rate is 0 rather than a division by zero.
    return seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0;
}

}  // namespace

Registration::Registration(const char* subsystem, Writer writer) {
    // Keeps the name's pointer, not its text, so the name must outlive the list, as a literal
    // does.
    Writers().emplace_back(subsystem, writer);
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Begin(int64_t frameLimit, double now) {
    // A negative limit becomes 0, which means no limit and turns progress lines off.
    g_run = RunState{frameLimit > 0 ? frameLimit : 0, 0, now, now};
}

void NoteFrame(double now) {
    ++g_run.frames;
    if (g_run.frameLimit == 0 || now - g_run.lastProgress < kProgressSeconds) return;
    // Set to now rather than moved on by one interval, so a long stall gives one line, not
    // several.
    g_run.lastProgress = now;
    const double seconds = now - g_run.begun;
    LogToChannel(kLogChannel, "run: frame %lld of %lld after %.1f s, %.1f frames per second",
                 static_cast<long long>(g_run.frames), static_cast<long long>(g_run.frameLimit), seconds,
                 PerSecond(g_run.frames, seconds));
}

std::string RunLine(double now) {
    const double seconds = now - g_run.begun;
    char line[128];
    std::snprintf(line, sizeof(line), "run: %lld frames in %.2f s, %.1f frames per second",
                  static_cast<long long>(g_run.frames), seconds, PerSecond(g_run.frames, seconds));
    return line;
}

void Write(double now) {
    LogToChannel(kLogChannel, "%s", RunLine(now).c_str());
    for (const auto& [subsystem, writer] : Writers()) {
        const std::string text = writer();
        // A subsystem with nothing to report returns an empty text and gets no line.
        if (!text.empty()) LogToChannel(kLogChannel, "%s: %s", subsystem, text.c_str());
    }
}

int64_t Frames() {
    return g_run.frames;
}

void Reset() {
    // Clears the run only; registered writers stay.
    g_run = RunState{};
}

}  // namespace RunSummary
