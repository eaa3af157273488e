#pragma once

// The engine's named-value service: values the program exposes by 64-bit name (a byte it keeps
// with a whole-number and a fractional setting), for tools and developers to read and change.

#include <cstdint>

struct NamedValueEntry {
    uint64_t name;
    uint8_t* value;
    int32_t whole;
    float fraction;
};

namespace NamedValue {

// The byte's value as the service reads it (0 for null).
uint8_t Read(const uint8_t* value);
// Files (or refiles) the byte under the name with its two settings; false when the table is full.
bool Register(uint64_t name, uint8_t* value, int32_t whole, float fraction);
// The entry filed under the name, or null.
const NamedValueEntry* Find(uint64_t name);
void Reset();

}  // namespace NamedValue
