#pragma once

// The current call stack as a developer diagnostic: up to a number of return addresses,
// outermost first, written into a text.

#include <cstddef>
#include <cstdint>

namespace CallStack {
// Writes up to `maximum` return addresses of the caller's stack into frames, outermost first;
// the count written.
int32_t Capture(void** frames, int32_t maximum);
// One line per frame ("#0 0x..."), cut to fit `size` bytes with its NUL; the length written.
size_t Format(void* const* frames, int32_t count, char* out, size_t size);
}  // namespace CallStack
