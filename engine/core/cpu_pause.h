#pragma once

// Tells the processor that the thread spins on a value another thread will change, so that it
// spends less power and leaves the core's other thread more room meanwhile.
[[gnu::always_inline]] inline void CpuPause() {
#if defined(__x86_64__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
