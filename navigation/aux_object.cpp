/*
 * Ties the object's storage to the engine's heap and builds it in place in a block the caller
 * supplies.
 */
#include "navigation/aux_object.h"

#include <new>

#include "engine/memory/memory.h"

void* AuxObject::operator new(size_t size) {
    void* block = MemAlloc(size);
    // A throwing operator new must not return null, or the constructor would run on a null block.
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void AuxObject::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

AuxObject* AuxObject::Construct(void* block, WorldEntity* character, const void* settings,
                                const SpawnParameterSet* params) {
    if (block == nullptr) return nullptr;
    // Picks the placement overload, so nothing is allocated here.
    auto* object = new (block) AuxObject;
    object->character = character;
    object->settings = settings;
    object->params = params;
    return object;
}
