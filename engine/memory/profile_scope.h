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
