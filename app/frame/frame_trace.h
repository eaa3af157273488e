#pragma once

// A hook on the frame's phases: each phase reports its named steps, and the jobs it starts and
// waits for, in the order its own thread runs them. Without a hook a report costs one load.

#include <mutex>
#include <string>
#include <vector>

using FrameStepHook = void (*)(const char* step);

void SetFrameStepHook(FrameStepHook hook);
void TraceFrameStep(const char* step);
// A step whose work is the engine's, or belongs to a part of the game not built yet: its place
// in the order is kept and reported as "<step> (placeholder)", so no test takes it for work done.
void TracePlaceholderStep(const char* step);
// True while a hook is set, so a caller can skip building a step's text.
bool FrameStepTraceOn();

// Records every step reported while it lives; one recorder at a time.
class ScopedFrameStepRecorder {
public:
    ScopedFrameStepRecorder();
    ~ScopedFrameStepRecorder();
    ScopedFrameStepRecorder(const ScopedFrameStepRecorder&) = delete;
    ScopedFrameStepRecorder& operator=(const ScopedFrameStepRecorder&) = delete;

    std::vector<std::string> Steps() const;
    void Clear();

private:
    static void Record(const char* step);
};
