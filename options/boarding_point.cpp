/*
 * Builds, places and retires points offset from a carrier's slot reference. Create and Destroy
 * pair the engine heap with placement new and an explicit destructor call, Refresh recomputes the
 * place only while `changed` is set, and Release unlists a point once.
 */
#include "options/boarding_point.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/actors/carrier_objects.h"
#include "engine/memory/memory.h"

namespace {

std::atomic<uint32_t> g_nextId{1};

}  // namespace

BoardingPoint::BoardingPoint(const Transform& reference, const EntityHandle& carrierHandle, int32_t slotIndex,
                             int32_t sideIndex, uint64_t name)
    : carrier(carrierHandle), slot(slotIndex), side(sideIndex), pointName(name), transform{} {
    // Relaxed order is enough, as the ids only have to differ and order no other memory.
    id = g_nextId.fetch_add(1, std::memory_order_relaxed);
    Place(reference);
}

BoardingPoint* BoardingPoint::Create(const Transform& reference, const EntityHandle& carrier, int32_t slot,
                                     int32_t side, uint64_t pointName) {
    void* block = MemAlloc(sizeof(BoardingPoint));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(BoardingPoint));
    return new (block) BoardingPoint(reference, carrier, slot, side, pointName);
}

void BoardingPoint::Destroy(BoardingPoint* point) {
    if (point == nullptr) return;
    // Unlisted before the memory is freed, so the point list keeps no pointer to it.
    Release(point);
    point->~BoardingPoint();
    MemFree(point, sizeof(BoardingPoint));
}

Vec4 BoardingPoint::LocalOffset(int32_t side) {
    return Vec4{side != 0 ? 1.0f : -1.0f, 0.0f, 0.0f, 0.0f};
}

void BoardingPoint::Place(const Transform& reference) {
    transform = reference;
    // The offset is turned by the reference's rotation, so the point swings round with it: side 0
    // sits at local x -1, any other side at +1. Only the position is replaced.
    Transform::SetPosition(&transform, reference.position + Transform::Rotate(&reference, LocalOffset(side)));
}

void BoardingPoint::Release(BoardingPoint* point) {
    if (point == nullptr || point->released != 0) return;
    // Set before the removal, so a nested call returns at the test above.
    point->released = 1;
    CarrierPointList::Remove(point);
}

void BoardingPoint::Refresh(BoardingPoint* point, const Transform& reference) {
    if (point->changed == 0) return;
    point->Place(reference);
    point->changed = 0;
}
