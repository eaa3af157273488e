#pragma once

// Profile scopes: ticks and calls accumulated per record.

#include <cstdint>
#include <source_location>

struct ProfileRecord {
    const char* name;
    uint64_t startTicks;
    uint64_t totalTicks;
    uint32_t count;
};

namespace ProfileScope {
void Begin(ProfileRecord* record, std::source_location loc = std::source_location::current());
void End(ProfileRecord* record);
}  // namespace ProfileScope

// A profile scope held open from construction to the end of the enclosing block, so every
// return of a profiled call closes it.
class ScopedProfile {
public:
    explicit ScopedProfile(ProfileRecord* record, std::source_location loc = std::source_location::current())
        : record_(record) {
        ProfileScope::Begin(record_, loc);
    }
    ~ScopedProfile() { ProfileScope::End(record_); }
    ScopedProfile(const ScopedProfile&) = delete;
    ScopedProfile& operator=(const ScopedProfile&) = delete;

private:
    ProfileRecord* record_;
};
