#pragma once

// The engine's value channel: a unit prepares its channel record once under its text and
// publishes 32-bit values on it under a 64-bit id, with a category number, a factor and a
// duration. The engine's readers take the latest value of each id; publications are kept in
// order, so a caller can read them back.

#include <cstdint>

#include "engine/core/game_time.h"

struct ValueChannelRecord {
    const char* text;
    uint64_t textHash;
};

struct ValueChannelPost {
    uint64_t id;
    uint64_t channel;  // the record's text hash
    int32_t value;
    int32_t category;
    float factor;
    GameTime duration;
    uint8_t flag;
};

namespace ValueChannel {

constexpr int32_t kCapacity = 64;

// Names the record after its text.
void Prepare(ValueChannelRecord* record, const char* text);
// Appends a publication on a prepared record; when the log is full the oldest is dropped.
// A record never prepared publishes nothing.
void Publish(uint64_t id, const ValueChannelRecord* record, int32_t value, int32_t category, float factor,
             GameTime duration, bool flag);
// The latest publication under id; false when there is none.
bool Latest(uint64_t id, ValueChannelPost* out);
// Publications ever made (the dropped ones counted).
uint64_t PublishCount();
void Reset();

}  // namespace ValueChannel
