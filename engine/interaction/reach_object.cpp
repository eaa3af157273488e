/*
 * Describes ReachObject to the class registry through one descriptor, which both construction and
 * casting go through.
 */
#include "engine/interaction/reach_object.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

void* CreateReachObject(void* /*argument*/, void* place) {
    return FactoryCreate<ReachObject>(place);
}

}  // namespace

ReachObject::ReachObject() {
    // The WorldEntity constructor has already run here, so this value is the one a finished object
    // carries.
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* ReachObject::Descriptor() {
    return FiledDescriptor<ReachObject, WorldEntity>(
        {kTypeHash, kWorldEntityTypeHash, CreateReachObject, sizeof(ReachObject)});
}

ReachObject* ReachObject::Cast(WorldEntity* entity) {
    return CastByClass<ReachObject>(entity, Descriptor());
}
