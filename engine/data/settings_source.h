#pragma once

// A source of keyed configuration fields with a generation that grows each time its fields
// change, so that a reader caching a field can tell when to read it again.

#include <cstdint>

struct ConfigField {
    static constexpr uint8_t kBool = 1;
    static constexpr uint8_t kInt = 2;

    uint64_t key;
    uint8_t kind;
    int64_t value;

    // The field's value when it holds a bool or an integer (non-zero is true), else `fallback`.
    static bool GetBool(const ConfigField* field, bool fallback);
};

struct SettingsSource {
    static constexpr uint32_t kCapacity = 64;

    int16_t generation;
    uint32_t count;
    ConfigField fields[kCapacity];

    // The field under `key`, or null.
    static const ConfigField* FindField(const SettingsSource* source, uint64_t key);
    // Adds or replaces the field and advances the generation; false when the source is full.
    static bool Set(SettingsSource* source, uint64_t key, uint8_t kind, int64_t value);
};
