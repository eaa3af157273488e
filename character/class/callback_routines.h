#pragma once

// Small routines handed out as callbacks beside another callback of a registration: they
// answer fixed values, so a registration that needs no work of its own still has a callee.
// The routine that answers true is `ReturnTrue` (entities/base/controller_math.h).

#include <cstdint>

// out := 0.
void WriteZero32(int32_t* out);
// out := the shared default object, which is never null.
void WriteDefaultPointer(const void** out);
// The object WriteDefaultPointer hands out.
const void* GetDefaultCallbackObject();
// a + b; the sum wraps as unsigned arithmetic does, so no pair of values overflows.
int32_t AddValues(int32_t a, int32_t b);
