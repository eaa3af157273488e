#pragma once

// A look: the text an animation record dresses its owner by, built from a look name, a
// format and a variant table, and the record that keeps the look it was given last.

#include <cstddef>
#include <cstdint>

struct Look {
    static constexpr size_t kTextSize = 96;
    uint64_t key;  // the hash of the text
    char text[kTextSize];

    // The format with "{name}" replaced by the name hash in 16 hex digits and "{table}" by
    // the table text (none for null); a text that would not fit is cut at the capacity.
    static Look Build(uint64_t name, const char* format, const char* table);
};

struct AnimationRecord {
    uint64_t lookKey = 0;
    char lookText[Look::kTextSize] = {};
    int32_t lookMode = 0;
    uint32_t looksApplied = 0;
    // What an interaction point the owner begins gives the record: a byte and a float.
    uint8_t pointByte = 0;
    float pointFloat = 0.0f;
    uint32_t pointValues = 0;

    static void ApplyLook(AnimationRecord* record, const Look& look, int32_t mode);
    static void SetPointValues(AnimationRecord* record, uint8_t byte, float value) {
        record->pointByte = byte;
        record->pointFloat = value;
        ++record->pointValues;
    }
};
