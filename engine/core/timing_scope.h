#pragma once

// Timing scopes: a named stretch of code whose runs and total time the engine keeps, for the
// developer's frame statistics. A scope counts from its construction to its destruction.

#include <chrono>
#include <cstdint>

struct TimingTotals {
    uint64_t runs = 0;
    uint64_t nanoseconds = 0;
};

class TimingScope {
public:
    // `name` is static text; scopes of one name add up.
    explicit TimingScope(const char* name);
    ~TimingScope();
    TimingScope(const TimingScope&) = delete;
    TimingScope& operator=(const TimingScope&) = delete;

    // The totals of every scope of that name so far; zero for a name never timed.
    static TimingTotals Get(const char* name);
    static void Reset();

private:
    const char* name_;
    std::chrono::steady_clock::time_point start_;
};
