/*
 * Registers a controller type by its hash and supplies its casts, its factory and its destruction.
 * Create builds the object in the caller's place or, when given none, in a zeroed block of its own
 * aligned to 32 bytes. Destroy hands memory back with that same size and alignment, so it fits the
 * second kind alone.
 */
#include "families/entity/family_a_object.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"
#include "engine/world/entity.h"
#include "engine/world/registered_class.h"
#include "entities/base/class_registry.h"

ClassDescriptor FamilyAObject::descriptor{};

namespace {

// A root class: the object is no world entity.
const bool kFamilyAObjectRegistered =
    RegisterClass<FamilyAObject>(0x995f8f7b82df1762, 0, 0, &FamilyAObject::Create);
static_assert(FamilyAObject::kTypeHash == 0x995f8f7b82df1762);

}  // namespace

FamilyAObjectBase::FamilyAObjectBase(WorldEntity* owner) : EngineController(owner) {
    Transform::InitIdentity(&transform);
}

FamilyAObject::FamilyAObject(WorldEntity* owner) : FamilyAObjectBase(owner) {
    // Runs after the base constructors, so this record replaces whatever they left there.
    typeRecord = StaticType();
    flags &= static_cast<uint8_t>(~kLowFlagBits);
}

const TypeRecord* FamilyAObject::StaticType() {
    return TypeRegistry::RecordOf(&descriptor);
}

FamilyAObject* FamilyAObject::Cast(EngineController* object) {
    return CastByClass<FamilyAObject>(object, &descriptor);
}

FamilyAObject* FamilyAObject::CastAny(void* object) {
    // A cast from void* adjusts no address, so the pointer must have been an EngineController*
    // when it was made void.
    return Cast(static_cast<EngineController*>(object));
}

void* FamilyAObject::Create(void* argument, void* place) {
    auto* owner = static_cast<WorldEntity*>(argument);
    if (place != nullptr) return new (place) FamilyAObject(owner);
    void* block = MemAllocAligned(sizeof(FamilyAObject), 32);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(FamilyAObject));
    return new (block) FamilyAObject(owner);
}

void FamilyAObject::Destroy(FamilyAObject* object) {
    if (object == nullptr) return;
    object->~FamilyAObject();
    MemFreeAligned(object, sizeof(FamilyAObject), 32);
}
