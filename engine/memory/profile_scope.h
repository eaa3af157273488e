#pragma once

// Profile scopes: ticks and calls accumulated per record.

#include <atomic>
#include <cstdint>
#include <source_location>

// One record per profiled scope for the whole process. Many jobs may be inside the same scope at
// once, so the totals are atomic and each scope keeps its own start time.
struct ProfileRecord {
    const char* name;
    std::atomic<uint64_t> totalTicks{0};
    std::atomic<uint32_t> count{0};
};

namespace ProfileScope {
// Returns the scope's start ticks, which the caller keeps and hands to End.
[[nodiscard]] uint64_t Begin(ProfileRecord* record,
                             std::source_location loc = std::source_location::current());
void End(ProfileRecord* record, uint64_t startTicks);
}  // namespace ProfileScope

// A profile scope held open from construction to the end of the enclosing block, so every
// return of a profiled call closes it.
class ScopedProfile {
public:
    explicit ScopedProfile(ProfileRecord* record, std::source_location loc = std::source_location::current())
        : record_(record), startTicks_(ProfileScope::Begin(record, loc)) {}
    ~ScopedProfile() { ProfileScope::End(record_, startTicks_); }
    ScopedProfile(const ScopedProfile&) = delete;
    ScopedProfile& operator=(const ScopedProfile&) = delete;

private:
    ProfileRecord* record_;
    uint64_t startTicks_;
};
