#pragma once

// The engine's settings record an entity keeps from its spawn parameters: built, set up under
// a mode key with the parameters' value, then finished. Its value and valid bytes are what the
// game reads of it.

#include <cstdint>

#include "engine/world/messages.h"

struct SettingsRecord {
    void* pointers[4];
    uint64_t words[2];
    uint8_t value;  // with `valid`, the 16-bit field a builder sets whole
    uint8_t valid;
    uint8_t reserved[28];
    uint64_t modeKey;
    TypedValue setting;
    uint8_t finished;

    // Every field cleared: no mode, no setting, neither valid nor finished.
    static void Construct(SettingsRecord* record);
    // Keeps the mode key and the setting; the result is the setting as the record now holds it.
    static TypedValue* SetUp(SettingsRecord* record, TypedValue* out, uint64_t modeKey,
                             const TypedValue& setting);
    static void Finish(SettingsRecord* record, int32_t a, int32_t b);
};
