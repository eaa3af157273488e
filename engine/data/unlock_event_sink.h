#pragma once

// Where the game posts its unlock events: an event name, an integer and a text. Headless, the
// sink keeps the posts in order so callers can read them back.

#include <cstdint>
#include <string>
#include <vector>

struct UnlockEventPost {
    uint64_t name;
    int32_t integer;
    std::string text;
};

namespace UnlockEventSink {
void Post(uint64_t name, int32_t integer, const char* text);
std::vector<UnlockEventPost> Posts();
void Reset();
}  // namespace UnlockEventSink
