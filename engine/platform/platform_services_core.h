#pragma once

// The engine's platform services core: the object a store platform layer starts with its own
// start, steps on each update and stops at its shutdown.

#include <atomic>
#include <cstdint>

class PlatformServicesCore {
public:
    void Start();
    // Counts only while started.
    void Step();
    void Stop();
    bool IsStarted() const { return started_.load(); }
    uint64_t StepCount() const { return steps_.load(); }

private:
    std::atomic<bool> started_{false};
    std::atomic<uint64_t> steps_{0};
};
