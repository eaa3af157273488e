#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "app/loading_screen.h"
#include "engine/render/display.h"

// The program itself, started as a user starts it, with the default data: the time from its start
// to its first frame (the moment it says it runs), and the peak of its resident memory over a run
// of one frame. Each iteration is one start of the program. Beside it, the checksum every loading
// slide is given before it is shown, next to a byte-at-a-time checksum and a plain read of the
// same bytes (the memory's own speed).

extern char** environ;

namespace {

constexpr const char* kRunsLine = "start-up: AppRun";

struct Run {
    double secondsToFirstFrame = -1.0;
    double peakMegabytes = 0.0;
    double pageFaults = 0.0;
    bool exitedCleanly = false;
};

// Reads the program's output until it says it runs, then to its end.
double SecondsUntilRunning(int output, std::chrono::steady_clock::time_point start) {
    std::string seen;
    char chunk[4096];
    double seconds = -1.0;
    for (;;) {
        const ssize_t got = read(output, chunk, sizeof(chunk));
        if (got <= 0) return seconds;
        if (seconds >= 0.0) continue;
        seen.append(chunk, static_cast<size_t>(got));
        if (seen.find(kRunsLine) != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seen.clear();
        } else if (seen.size() > sizeof(chunk)) {
            seen.erase(0, seen.size() - std::strlen(kRunsLine));
        }
    }
}

Run RunOneFrame() {
    Run run;
    int pipes[2];
    if (pipe(pipes) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipes[0]);
    char program[] = GAME_PROGRAM;
    char frames[] = "-engineframes=1";
    char* arguments[] = {program, frames, nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipes[1]);
    if (spawned != 0) {
        close(pipes[0]);
        return run;
    }
    run.secondsToFirstFrame = SecondsUntilRunning(pipes[0], start);
    close(pipes[0]);
    int status = 0;
    rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child) return run;
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    run.pageFaults = static_cast<double>(usage.ru_minflt + usage.ru_majflt);
    run.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The mean is not the whole story: a start that ends while the slideshow sleeps between two
// slides waits out that sleep before the first frame, so the median and those waits are shown too.
// Each page first touched is a fault, so the median count of faults says how much memory the run
// filled, beside the peak that says how much it held at once.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    constexpr double kSlowStartSeconds = 1.0;
    double peak = 0.0;
    std::vector<double> seconds;
    std::vector<double> faults;
    for (auto _ : state) {
        const Run run = RunOneFrame();
        if (!run.exitedCleanly || run.secondsToFirstFrame < 0.0) {
            state.SkipWithError("the program did not start, run its frame and exit with 0");
            return;
        }
        state.SetIterationTime(run.secondsToFirstFrame);
        peak = std::max(peak, run.peakMegabytes);
        seconds.push_back(run.secondsToFirstFrame);
        faults.push_back(run.pageFaults);
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(faults.begin(), faults.end());
    state.counters["peak_rss_MB"] = peak;
    state.counters["median_ms"] = seconds.empty() ? 0.0 : 1000.0 * seconds[seconds.size() / 2];
    state.counters["median_page_faults"] = faults.empty() ? 0.0 : faults[faults.size() / 2];
    state.counters["starts_over_1s"] = static_cast<double>(
        seconds.end() - std::lower_bound(seconds.begin(), seconds.end(), kSlowStartSeconds));
}

BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

const std::vector<uint8_t>& Slide() {
    static const std::vector<uint8_t> slide = [] {
        std::vector<uint8_t> bytes(kSlideBytes);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + (i >> 11));
        return bytes;
    }();
    return slide;
}

void SetSlideBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSlideBytes);
}

void BM_LoadingSlideChecksum(benchmark::State& state) {
    const std::vector<uint8_t>& slide = Slide();
    for (auto _ : state) benchmark::DoNotOptimize(ChecksumBytes(slide.data(), slide.size()));
    SetSlideBytes(state);
}

// The peer: one multiply per byte, each waiting on the one before.
void BM_ByteAtATimeChecksum(benchmark::State& state) {
    const std::vector<uint8_t>& slide = Slide();
    for (auto _ : state) {
        uint64_t hash = kChecksumSeed;
        for (uint8_t byte : slide) hash = (hash ^ byte) * 0x100000001b3ull;
        benchmark::DoNotOptimize(hash);
    }
    SetSlideBytes(state);
}

// The memory's speed: every word read and summed.
void BM_PlainReadOfTheSlide(benchmark::State& state) {
    const std::vector<uint8_t>& slide = Slide();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (size_t at = 0; at + sizeof(uint64_t) <= slide.size(); at += sizeof(uint64_t)) {
            uint64_t word;
            std::memcpy(&word, slide.data() + at, sizeof(word));
            sum += word;
        }
        benchmark::DoNotOptimize(sum);
    }
    SetSlideBytes(state);
}

BENCHMARK(BM_LoadingSlideChecksum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteAtATimeChecksum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadOfTheSlide)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
