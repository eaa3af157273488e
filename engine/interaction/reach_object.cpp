#include "engine/interaction/reach_object.h"

#include "engine/world/world.h"

namespace {

void* CreateReachObject(void* /*argument*/, void* place) {
    return FactoryCreate<ReachObject>(place);
}

}  // namespace

ReachObject::ReachObject() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* ReachObject::Descriptor() {
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        WorldEntity::Descriptor();
        TypeRegistry::Register(&descriptor, nullptr, kTypeHash, CreateReachObject, sizeof(ReachObject),
                               kWorldEntityTypeHash);
        return true;
    }();
    (void)registered;
    return &descriptor;
}

ReachObject* ReachObject::Cast(WorldEntity* entity) {
    if (entity == nullptr || !IsOfClass(entity->typeRecord, Descriptor())) return nullptr;
    return static_cast<ReachObject*>(entity);
}
