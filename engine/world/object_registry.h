#pragma once

// The engine's registry of small world objects (props lying about, lights, pickups): each has
// an id, a kind, a flag word, a flag byte, a position and the entity that owns it now.

#include <cstdint>
#include <mutex>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct RegistryObject {
    uint32_t id = 0;
    int32_t kind = 0;
    uint32_t flagWord = 0;
    uint8_t flagByte = 0;
    Vec4 position;
    EntityHandle ownerEntity;
};

namespace ObjectRegistry {

constexpr int32_t kAllKinds = -1;
constexpr int32_t kCapacity = 1024;

// (object, context, stop asked) -> continue.
using Visit = bool (*)(RegistryObject* object, void* context, bool stop);

// Files the object (it stays the caller's) and gives it an id when it has none; false when full.
bool Add(RegistryObject* object);
void Remove(const RegistryObject* object);
RegistryObject* Find(uint32_t id);
// Visits the objects of the kind (kAllKinds: every one) in filing order until visit answers false.
void ForEach(int32_t kind, Visit visit, void* context);
void Reset();

}  // namespace ObjectRegistry

namespace Object {
// The object's owner entity becomes the entity's handle (the empty handle for null).
void SetOwnerEntity(RegistryObject* object, const WorldEntity* entity);
}  // namespace Object
