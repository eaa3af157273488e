/*
 * Destroys the kit's shared objects by flag bits and holds the one installed collision filter in
 * an atomic pointer.
 */
#include "engine/spatial/collision_filter.h"

#include <atomic>

#include "engine/memory/memory_router.h"

namespace {

std::atomic<CollisionFilter*> g_filter{nullptr};

bool ReleasesMemory(uint32_t flags) {
    // Flags 1 frees the memory; 5 has the keep bit as well, so the object is destroyed but its
    // memory stays.
    return (flags & RefCountedObject::kDeleteFlag) != 0 && (flags & RefCountedObject::kKeepMemoryFlag) == 0;
}

}  // namespace

void RefCountedObject::DeletingDestructor(RefCountedObject* object, uint32_t flags, uint32_t classSize) {
    // The size must be read before the destructor ends the object's life.
    const uint32_t size = object->AllocationSize() == kClassSizeMarker ? classSize : object->AllocationSize();
    object->~RefCountedObject();
    if (ReleasesMemory(flags)) MemoryRouter::ForThisThread()->Free(object, size);
}

void RefCountedObject::DeletingDestructorA(RefCountedObject* object, uint32_t flags) {
    DeletingDestructor(object, flags, kClassSizeA);
}

void RefCountedObject::DeletingDestructorB(RefCountedObject* object, uint32_t flags) {
    DeletingDestructor(object, flags, kClassSizeB);
}

void SmallKitObject::DeletingDestructor(SmallKitObject* object, uint32_t flags) {
    if (ReleasesMemory(flags)) MemoryRouter::ForThisThread()->Free(object, sizeof(SmallKitObject));
}

void InstallCollisionFilter(CollisionFilter* filter) {
    // Release here pairs with the acquire in GetCollisionFilter: a thread that sees the pointer
    // also sees the filter as it was set up before installing.
    g_filter.store(filter, std::memory_order_release);
}

CollisionFilter* GetCollisionFilter() {
    return g_filter.load(std::memory_order_acquire);
}
