/*
 * Keeps a mutex-guarded list of pointers to objects that callers own, and answers lookups, walks
 * and copies from it in filing order. The lock covers the list and the id counter, not the
 * objects' fields, and it is released before a caller uses a returned pointer. An object must
 * therefore be removed, and be out of use elsewhere, before it is destroyed.
 */
#include "engine/interaction/object_registry.h"

#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<RegistryObject*> objects;
    uint32_t nextId = 1;
};

Registry& Objects() {
    // Allocated once and never deleted, so the registry still works when other static objects call
    // it during shutdown.
    static auto* registry = new Registry;
    return *registry;
}

}  // namespace

bool ObjectRegistry::Add(RegistryObject* object) {
    Registry& registry = Objects();
    const std::lock_guard hold(registry.mutex);
    if (static_cast<int32_t>(registry.objects.size()) >= kCapacity) return false;
    // Ids start at 1 because 0 means none. The id is given after the capacity check, so a refused
    // object keeps 0, and an object that already has an id keeps it when filed again.
    if (object->id == 0) object->id = registry.nextId++;
    registry.objects.push_back(object);
    return true;
}

void ObjectRegistry::Remove(const RegistryObject* object) {
    Registry& registry = Objects();
    const std::lock_guard hold(registry.mutex);
    std::erase(registry.objects, object);
}

RegistryObject* ObjectRegistry::Find(uint32_t id) {
    Registry& registry = Objects();
    const std::lock_guard hold(registry.mutex);
    for (RegistryObject* object : registry.objects)
        if (object->id == id) return object;
    return nullptr;
}

// The walk visits a copy of the list, so a visit may file or remove objects.
void ObjectRegistry::ForEach(int32_t kind, Visit visit, void* context) {
    std::vector<RegistryObject*> objects;
    {
        Registry& registry = Objects();
        const std::lock_guard hold(registry.mutex);
        // The lock ends with this block: std::mutex is not recursive, so a visit calling Add or
        // Remove would otherwise lock it twice. An object removed during the walk may still be
        // visited from the copy and must stay alive until the walk ends.
        objects = registry.objects;
    }
    for (RegistryObject* object : objects) {
        if (kind != kAllKinds && object->kind != kind) continue;
        if (!visit(object, context, false)) return;
    }
}

int32_t ObjectRegistry::CollectAll(RegistryObject** out, int32_t capacity) {
    Registry& registry = Objects();
    const std::lock_guard hold(registry.mutex);
    int32_t count = 0;
    for (RegistryObject* object : registry.objects) {
        if (count >= capacity) break;
        out[count++] = object;
    }
    return count;
}

bool ObjectSubrecord::ComputeUseLocation(const RegistryObject* object, LocationRef* out,
                                         uint64_t /*navLocationId*/, float* outCost) {
    *out = LocationRef::Empty();
    *outCost = 0.0f;
    // Both outputs were already reset, so a false answer leaves an empty location and a cost of 0.
    if (object == nullptr || object->useLocation == kNoPosition) return false;
    *out = LocationRef::At(object->useLocation);
    *outCost = object->useCost;
    return true;
}

void ObjectRegistry::Reset() {
    Registry& registry = Objects();
    const std::lock_guard hold(registry.mutex);
    // nextId is kept, so ids given after a reset do not repeat those of objects filed before it.
    registry.objects.clear();
}

void Object::SetOwnerEntity(RegistryObject* object, const WorldEntity* entity) {
    object->ownerEntity = EntityHandle::FromEntity(entity);
}
