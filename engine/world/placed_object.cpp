#include "engine/world/placed_object.h"

#include "engine/world/id_registry.h"

namespace {

IdRegistry<PlacedObject>& ThePlacedObjects() {
    static IdRegistry<PlacedObject> objects;
    return objects;
}

}  // namespace

void PlacedObject::Register(PlacedObject* object) {
    ThePlacedObjects().Register(object->id, object);
}

void PlacedObject::Unregister(const PlacedObject* object) {
    ThePlacedObjects().Unregister(object->id, object);
}

PlacedObject* PlacedObject::Find(uint64_t id) {
    return ThePlacedObjects().Find(id);
}
