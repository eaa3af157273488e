/*
 * Passes each request to a heap looked up at that moment: the router's own, or the default heap
 * when it has none.
 */
#include "engine/memory/memory_router.h"

#include "engine/memory/memory.h"

namespace {

// Kit objects need no more than the free store's own alignment.
constexpr size_t kRouterAlignment = alignof(std::max_align_t);

MemoryRouter g_global;
thread_local MemoryRouter* t_router = nullptr;

}  // namespace

Allocator* MemoryRouter::Heap() const {
    return heap_ != nullptr ? heap_ : GetDefaultAllocator();
}

void* MemoryRouter::Allocate(size_t size) {
    return Heap()->Alloc(size, kRouterAlignment);
}

void MemoryRouter::Free(void* block, size_t size) {
    if (block != nullptr) Heap()->Free(block, size, kRouterAlignment);
}

MemoryRouter* MemoryRouter::ForThisThread() {
    return t_router != nullptr ? t_router : &g_global;
}

void MemoryRouter::SetForThisThread(MemoryRouter* router) {
    // Only the pointer is kept, so the router must stay alive until the thread sets another or
    // null.
    t_router = router;
}

MemoryRouter* MemoryRouter::Global() {
    return &g_global;
}
