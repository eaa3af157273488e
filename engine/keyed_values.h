#pragma once

// The engine's keyed-value channel: the game posts a change of a named reference under a
// 64-bit channel key with an integer and a float; the engine's readers take the latest
// post of each key. Posts are kept in order, so a caller can read them back.

#include <cstdint>

struct KeyedValuePost {
    uint64_t key;
    uint64_t reference;
    int32_t value;
    float factor;
};

namespace KeyedValueChannel {

constexpr int32_t kCapacity = 64;

// Appends a post; when the log is full the oldest post is dropped.
void Post(uint64_t key, uint64_t reference, int32_t value, float factor);
// The latest post under key; false when there is none.
bool Latest(uint64_t key, KeyedValuePost* out);
// Posts ever made (the dropped ones counted).
uint64_t PostCount();
void Reset();

}  // namespace KeyedValueChannel
