/*
 * Creates, ends and describes two component classes that carry one 64-bit value. Both go through
 * the same two templates, so they differ only in their type and in the table that goes to the
 * engine with a value. A block that Create returns is given back by DeletingDestroy with bit 0 of
 * flags set.
 */
#include "character/core/value_components.h"

#include <new>

#include "engine/core/engine_table_call.h"
#include "engine/memory/memory.h"

namespace {

// The fixed tables the two classes describe their values with.
const uint64_t kTableA[2] = {0xa, 1};
const uint64_t kTableB[2] = {0xb, 3};

template <typename T>
T* CreateHolding(uint64_t value) {
    void* block = MemAlloc(sizeof(T));
    if (block == nullptr) return nullptr;
    // Construction comes before the store, because the member initialisers would otherwise reset
    // the value to zero.
    T* component = new (block) T();
    component->value = value;
    return component;
}

template <typename T>
void Destroy(T* component, uint32_t flags) {
    if (component == nullptr) return;
    component->~T();
    // The size must match the one CreateHolding allocated, so T has to be the component's own
    // class.
    if ((flags & 0x01) != 0) MemFree(component, sizeof(T));
}

}  // namespace

ValueComponentA* ValueComponentA::Create(uint64_t value) {
    return CreateHolding<ValueComponentA>(value);
}

void ValueComponentA::DeletingDestroy(ValueComponentA* component, uint32_t flags) {
    Destroy(component, flags);
}

void ValueComponentA::Describe(uint64_t value) {
    EngineTableCall(value, kTableA);
}

const void* ValueComponentA::DescriptionTable() {
    return kTableA;
}

ValueComponentB* ValueComponentB::Create(uint64_t value) {
    return CreateHolding<ValueComponentB>(value);
}

void ValueComponentB::DeletingDestroy(ValueComponentB* component, uint32_t flags) {
    Destroy(component, flags);
}

void ValueComponentB::Describe(uint64_t value) {
    EngineTableCall(value, kTableB);
}

const void* ValueComponentB::DescriptionTable() {
    return kTableB;
}
