#pragma once

// A memory router: the heap a thread's kit objects are taken from and given back to, by size.
// A thread may hold a router of its own; every other thread uses the global router.

#include <cstddef>

class Allocator;

class MemoryRouter {
public:
    // A router over `heap` (null: the process's default heap).
    explicit MemoryRouter(Allocator* heap = nullptr) : heap_(heap) {}

    void* Allocate(size_t size);
    // Gives back a block taken with Allocate, given the size it was taken with.
    void Free(void* block, size_t size);
    Allocator* Heap() const;

    // The calling thread's router, or the global one when the thread holds none.
    static MemoryRouter* ForThisThread();
    // Makes `router` the calling thread's (null: the thread goes back to the global router).
    static void SetForThisThread(MemoryRouter* router);
    static MemoryRouter* Global();

private:
    Allocator* heap_;
};
