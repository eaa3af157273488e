/*
 * Registers the service entity's class, spawns the entity and keeps the handle in the event
 * service's shared state in step with its life. Spawn set-up records the handle, and the
 * destructor or ReleaseHandle clears it.
 */
#include "events/service_entity.h"

#include "entities/base/class_registry.h"
#include "events/event_service.h"
#include "options/frame_state.h"

ClassDescriptor ServiceEntity::descriptor{};

namespace {

const bool kServiceEntityRegistered = RegisterClass<ServiceEntity>(0x9dcd28a0dd9959ad, kRegisteredObjectType,
                                                                   0x10000, &ClassFactoryOf<ServiceEntity>);
static_assert(EventService::kServiceEntityType == 0x9dcd28a0dd9959ad);

}  // namespace

ServiceEntity::ServiceEntity() {
    typeRecord = ClassRecord<ServiceEntity>();
}

ServiceEntity::~ServiceEntity() {
    EntityHandle& recorded = GetEventServiceShared()->serviceEntity;
    // The handle is cleared just when it still names this entity, so destroying an older one does
    // not wipe the handle of a successor.
    if (recorded == GetHandle()) recorded.Clear();
}

ServiceEntity* ServiceEntity::Cast(WorldEntity* object) {
    return CheckedCast<ServiceEntity>(object);
}

void ServiceEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    // Recorded before the base set-up, so code reached from there already finds the service
    // entity.
    GetEventServiceShared()->serviceEntity = GetHandle();
    RegisteredObject::SpawnInit(out, params);
}

void ServiceEntity::ServiceTick() {
    ++ticks;
    lastTickTime = GetFrameTime();
}

namespace ServiceEntityOps {

WorldEntity* Spawn() {
    SpawnParams params;
    SpawnParams::ConstructWithOwner(&params, EventService::kServiceEntityType, WorldGroup::ServiceObjects);
    SpawnParams::Init(&params, 0);
    params.flags |= 1;
    return SpawnEntity(&params, nullptr);
}

int32_t ReleaseHandle() {
    GetEventServiceShared()->serviceEntity.Clear();
    return 0;
}

}  // namespace ServiceEntityOps
