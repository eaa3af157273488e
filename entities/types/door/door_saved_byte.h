#pragma once

// A byte of the door unit kept in saved state: one object with the byte under one key.

#include <cstdint>

struct VariantCursor;
struct VariantWriter;

constexpr uint64_t kDoorSavedByteKey = 0xded7279bd0c73d19;

void SaveDoorByte(const uint8_t* value, VariantWriter* writer);
// out := the low byte of the saved member (0 when the object lacks it); unchanged when the
// cursor names no object.
void LoadDoorByte(uint8_t* out, const VariantCursor& cursor);
