/*
 * Files the spawned object's class, reads its spawn parameters and sets it going. SpawnInit fills
 * the identifying fields from the parameter set; Start later stores where and which way the object
 * goes and adds to a shared atomic count.
 */
#include "engine/interaction/spawned_object.h"

#include <atomic>

#include "engine/world/registered_class.h"

namespace {

std::atomic<uint64_t> g_started{0};

void* CreateSpawnedObject(void* /*argument*/, void* place) {
    return FactoryCreate<SpawnedObject>(place);
}

// Initialising this constant calls Descriptor during static initialisation, without waiting for a
// first use of the class.
const ClassDescriptor* const kSpawnedObjectClass = SpawnedObject::Descriptor();

}  // namespace

ClassDescriptor* SpawnedObject::Descriptor() {
    return FiledDescriptor<SpawnedObject>({kTypeHash, kWorldEntityTypeHash, CreateSpawnedObject, 0});
}

SpawnedObject* SpawnedObject::Cast(WorldEntity* entity) {
    // Accepts classes derived from SpawnedObject too, and gives null for a null entity.
    return dynamic_cast<SpawnedObject*>(entity);
}

void SpawnedObject::Start(SpawnedObject* object, const Vec4& position, const Vec4& direction,
                          int32_t /*mode*/, const void* /*extra*/) {
    // A null object is not counted. Starting the same object twice overwrites its position and
    // direction and counts twice.
    if (object == nullptr) return;
    object->startPosition = position;
    object->startDirection = direction;
    object->started = 1;
    g_started.fetch_add(1, std::memory_order_relaxed);
}

uint64_t SpawnedObject::StartedCount() {
    return g_started.load(std::memory_order_relaxed);
}

void SpawnedObject::ResetCounts() {
    g_started.store(0, std::memory_order_relaxed);
}

void SpawnedObject::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    // The base goes first because its result code decides whether to go on: on a non-zero code, or
    // without parameters, the fields below keep their defaults.
    WorldEntity::SpawnInit(out, params);
    if (out->code != 0 || params == nullptr) return;
    settingsType = SpawnParameterSet::GetU64(params, kSettingsTypeKey, 0);
    // The owner is optional; without the key spawnOwner stays an empty handle.
    if (const TypedValue* owner = SpawnParameterSet::Find(params, kOwnerKey))
        EventArg::GetHandle(*owner, &spawnOwner);
    roleKey = SpawnParameterSet::GetU64(params, kRoleKey, 0);
    lookupKey = SpawnParameterSet::GetU64(params, kLookupKey, 0);
    worldValue = SpawnParameterSet::GetU64(params, kWorldKey, 0);
}
