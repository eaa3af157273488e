/*
 * Builds slot objects in memory the caller supplies and keeps the registries that list them or
 * answer queries. The four public constructors differ in the kind they stamp and in how many extra
 * bytes they accept, and all go through Build. Building does not list an object:
 * EngineSlotRegistry::Add is a separate step that records its pointer.
 */
#include "engine/world/slot_registry.h"

#include <new>

namespace {

// A null block gives null, so the result of a failed allocation can be passed straight in.
SlotObject* Build(void* block, SlotObjectKind kind, int32_t heapId, const void* descriptor,
                  const SlotRegistration* registration, void* context, uint8_t extraA, uint8_t extraB) {
    if (block == nullptr) return nullptr;
    // The object gets its own copy of the registration, a value-initialised one when none is
    // given.
    SlotRegistration copy = registration != nullptr ? *registration : SlotRegistration{};
    // Placement new allocates nothing, so the block must be large enough and aligned for a
    // SlotObject and stays the caller's to release.
    return new (block) SlotObject{kind, heapId, descriptor, copy, context, {extraA, extraB}};
}

}  // namespace

namespace SlotObjects {

SlotObject* ConstructFirst(void* block, int32_t heapId, const void* descriptor,
                           const SlotRegistration* registration, void* context, uint8_t extra) {
    // A kind with one extra byte puts it first and leaves the second 0.
    return Build(block, SlotObjectKind::kFirst, heapId, descriptor, registration, context, extra, 0);
}

SlotObject* ConstructSecond(void* block, int32_t heapId, const void* descriptor,
                            const SlotRegistration* registration, void* context) {
    return Build(block, SlotObjectKind::kSecond, heapId, descriptor, registration, context, 0, 0);
}

SlotObject* ConstructThird(void* block, int32_t heapId, const void* descriptor,
                           const SlotRegistration* registration, void* context, uint8_t extraA,
                           uint8_t extraB) {
    return Build(block, SlotObjectKind::kThird, heapId, descriptor, registration, context, extraA, extraB);
}

SlotObject* ConstructFourth(void* block, int32_t heapId, const void* descriptor,
                            const SlotRegistration* registration, void* context, uint8_t extra) {
    return Build(block, SlotObjectKind::kFourth, heapId, descriptor, registration, context, extra, 0);
}

}  // namespace SlotObjects

void EngineSlotRegistry::Add(EngineSlotRegistry* registry, const SlotRegistration*, SlotObject* object) {
    // The registration argument plays no part here, and adding the same object twice lists it
    // twice.
    if (registry != nullptr) registry->objects.push_back(object);
}

SlotRegistry* SlotRegistry::Get() {
    // One instance shared by all callers, created on the first call.
    static SlotRegistry registry{};
    return &registry;
}

bool SlotRegistry::QueryA(const SlotRegistry* registry, int32_t) {
    // The unnamed number does not affect the answer. The registry must not be null, here and in
    // the two queries below.
    return registry->answerA != 0;
}

bool SlotRegistry::QueryB(const SlotRegistry* registry) {
    return registry->answerB != 0;
}

bool SlotRegistry::QueryC(const SlotRegistry* registry) {
    return registry->answerC != 0;
}
