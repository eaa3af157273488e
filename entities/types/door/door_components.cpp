/*
 * Passes the engine's ticks on to the door code and keeps markers listed in the door registry.
 * Both tickers cast their entity to a swing door and hand it, with themselves, to DoorTicks; the
 * work happens there. A marker adds its handle to the registry at spawn and takes it out on
 * removal, and the static pair does the same for an arbitrary entity.
 */
#include "entities/types/door/door_components.h"

#include "engine/bodies/entity_parts.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_registry.h"
#include "entities/types/door/door_ticks.h"

ClassDescriptor DoorMarker::descriptor{};

namespace {

// The initialiser does the registration, so it runs during static initialisation, before main code
// can spawn a marker.
const bool kMarkerRegistered = RegisterClass<DoorMarker>(DoorMarker::kTypeHash, kRegisteredObjectType,
                                                         0x10000, ClassFactoryOf<DoorMarker>);

constexpr uint16_t kInterfaceBit9 = 1u << 9;

PropEntity* ServedProp(const LogicComponent* component) {
    return PropEntity::Cast(component->entity);
}

}  // namespace

void DoorComponent::Activate() {
    Entity::Sync(this);
    PropEntity* prop = ServedProp(this);
    if (prop == nullptr) return;
    // Bit 9 itself is left alone, so repeated activation gives the same result: 0x0240 becomes
    // 0x0200, and 0x0000 becomes 0x0040.
    const bool bit9 = (prop->interfaceFlags & kInterfaceBit9) != 0;
    prop->interfaceFlags =
        bit9 ? static_cast<uint16_t>(prop->interfaceFlags & ~PropEntity::kInterfaceDisabledBit)
             : static_cast<uint16_t>(prop->interfaceFlags | PropEntity::kInterfaceDisabledBit);
}

void DoorComponent::Deactivate() {
    Entity::Sync(this);
    PropEntity* prop = ServedProp(this);
    if (prop == nullptr) return;
    // Cleared whatever bit 9 says, so an inactive component leaves no disabled bit behind.
    prop->interfaceFlags &= static_cast<uint16_t>(~PropEntity::kInterfaceDisabledBit);
    Entity::Wake(prop);
}

void DoorTicker::Tick() {
    if (SwingDoorEntity* door = SwingDoorEntity::Cast(entity)) DoorTicks::MainTick(door, this);
}

void DoorFollowTicker::Tick() {
    if (SwingDoorEntity* door = SwingDoorEntity::Cast(entity)) DoorTicks::FollowTick(door, this);
}

DoorMarker::DoorMarker() {
    typeRecord = ClassRecord<DoorMarker>();
}

void DoorMarker::SpawnInit(SpawnResult* out, const SpawnParameterSet* record) {
    RegisteredObject::SpawnInit(out, record);
    // A failed base spawn keeps its own result code, and the marker is not listed.
    if (out->code >= 1) return;
    value = record->secondName;
    // A full marker list leaves the marker unlisted; its spawn still succeeds.
    DoorRegistry::AddMarker(GetDoorRegistry(), GetHandle());
    *out = SpawnResult{0, nullptr};
}

void DoorMarker::Remove() {
    // Unlisted before the base step, so the registry does not go on holding the handle of a
    // removed marker.
    DoorRegistry::RemoveMarker(GetDoorRegistry(), GetHandle());
    RegisteredObject::Remove();
}

void* DoorMarker::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

LogicComponent* DoorMarker::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<DoorUnitComponent>(argument);
}

void DoorMarker::Register(const WorldEntity* entity) {
    DoorRegistry::AddMarker(GetDoorRegistry(), EntityHandle::FromEntity(entity));
}

void DoorMarker::Unregister(const WorldEntity* entity) {
    DoorRegistry::RemoveMarker(GetDoorRegistry(), EntityHandle::FromEntity(entity));
}
