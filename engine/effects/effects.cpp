/*
 * Keeps raised effects in a ring of 16 where g_count alone decides what is readable, so setting it
 * to 0 empties the log without clearing the records.
 */
#include "engine/effects/effects.h"

namespace {

RaisedEffect g_log[EngineEffects::kLogCapacity] = {};
int32_t g_count = 0;

}  // namespace

namespace EngineEffects {

void Raise(const RaisedEffect& effect) {
    g_log[g_count % kLogCapacity] = effect;
    g_count++;
}

int32_t Count() {
    return g_count;
}

const RaisedEffect* Recent(int32_t i) {
    if (i < 0 || i >= kLogCapacity || i >= g_count) return nullptr;
    return &g_log[(g_count - 1 - i) % kLogCapacity];
}

void ResetForTests() {
    g_count = 0;
}

}  // namespace EngineEffects
