#pragma once

// The thread pointer, read anew on every call. A job may wait between two calls and go on on
// another thread, and a compiler keeps a thread-local's address across calls, so code that a job
// runs finds its thread's storage from this instead. The memory clobber keeps the read from
// moving across any call, a switch of fibers included.
[[gnu::always_inline]] inline char* ThreadPointer() {
    char* pointer = nullptr;
#if defined(__x86_64__)
    asm volatile("movq %%fs:0, %0" : "=r"(pointer) : : "memory");
#elif defined(__aarch64__)
    asm volatile("mrs %0, tpidr_el0" : "=r"(pointer) : : "memory");
#else
#error "the thread pointer is read on x86-64 and AArch64 only"
#endif
    return pointer;
}
