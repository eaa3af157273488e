#pragma once

// Full-screen compute passes, headless: each pass is recorded with its group counts and the
// constant record its callback wrote, so the display and its tests can read what ran.

#include <cstddef>
#include <cstdint>

namespace ScreenPasses {

constexpr size_t kConstantBytes = 64;

// Writes the pass's constants (kConstantBytes) from the caller's record.
using ConstantCallback = void (*)(uint8_t* constants, const void* record);

struct Pass {
    uint32_t groups[3];
    uint8_t constants[kConstantBytes];
};

// Runs a pass of groups x, y and z; the callback fills its constants from the record.
void Run(uint32_t x, uint32_t y, uint32_t z, ConstantCallback callback, const void* record);
int32_t Count();
Pass Last();
void Reset();

}  // namespace ScreenPasses
