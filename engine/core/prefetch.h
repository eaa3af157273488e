#pragma once

#include <cstddef>

// Asks for the lines of `bytes` at `at` to be brought in to be written, ahead of the write.
[[gnu::always_inline]] inline void PrefetchToWrite(const void* at, size_t bytes) {
    const char* line = static_cast<const char*>(at);
    for (size_t offset = 0; offset < bytes; offset += 64) {
#if defined(__x86_64__)
        // The hint for a write, which processors without it take as no operation. Written out, as
        // the compiler drops a prefetch whose address only other loads made.
        asm volatile("prefetchw %0" : : "m"(line[offset]));
#else
        __builtin_prefetch(line + offset, 1);
#endif
    }
}
