#pragma once

// An event message processed for one character: the event is handed to the character's message
// handler as a named message, and the handler's answer fills the first result entry. A message
// with no answer leaves the entries as the caller cleared them.

#include <cstdint>

#include "engine/world/transform.h"

class Character;

struct BatchEventMessage {
    int32_t kind = 0;
    uint64_t hash = 0;
    Vec4 position{};
    float value = 0.0f;
    float limit = 0.0f;
    Vec4 direction{};
};

struct BatchResultEntry {
    int32_t index = -1;
    int32_t value = 0;
    int32_t flags = 0;
};

constexpr int32_t kBatchResultCount = 32;

// The number of entries filled (0 or 1).
int32_t ActorUpdateWithDebugBatch(Character* character, const BatchEventMessage& message,
                                  BatchResultEntry* entries);
