#pragma once

// The engine's registry of small world objects (props lying about, lights, pickups): each has
// an id, a kind, a flag word, a flag byte, a position and the entity that owns it now.

#include <cstdint>
#include <mutex>

#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

struct RegistryObject {
    uint32_t id = 0;
    int32_t kind = 0;
    uint32_t flagWord = 0;
    uint8_t flagByte = 0;
    Vec4 position;
    EntityHandle ownerEntity;
    // The object's use sub-object: its kind key, the second id, where a character stands to
    // use it (unset: nowhere) and what getting there costs.
    uint64_t kindKey = 0;
    uint64_t secondId = 0;
    Vec4 useLocation = kNoPosition;
    float useCost = 0.0f;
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
// Up to `capacity` objects into out in filing order; answers how many.
int32_t CollectAll(RegistryObject** out, int32_t capacity);
void Reset();

}  // namespace ObjectRegistry

namespace ObjectSubrecord {
inline uint64_t GetKindKey(const RegistryObject* object) {
    return object->kindKey;
}
// out := where a character on the navigation location stands to use the object (empty when
// nowhere), *outCost := the cost of getting there; false when there is no use location.
bool ComputeUseLocation(const RegistryObject* object, LocationRef* out, uint64_t navLocationId,
                        float* outCost);
}  // namespace ObjectSubrecord

namespace Object {
// The object's owner entity becomes the entity's handle (the empty handle for null).
void SetOwnerEntity(RegistryObject* object, const WorldEntity* entity);
}  // namespace Object
