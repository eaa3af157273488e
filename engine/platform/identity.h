#pragma once

// The engine's identity object: Open answers below 0 when no identity can be had.

#include <cstdint>

namespace EngineIdentity {
int32_t Open(int32_t mode, bool flag);
const char* Text();
void SetAnswerForTests(int32_t answer, const char* text);
}  // namespace EngineIdentity
