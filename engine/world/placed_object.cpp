/*
 * Files placed objects in one process-wide registry by id, and also searches them by the entity
 * they spawned. An anchor look-up goes from the object's property to a locator in the definition
 * store.
 */
#include "engine/world/placed_object.h"

#include "engine/data/definition_store.h"
#include "engine/world/id_registry.h"

namespace {

IdRegistry<PlacedObject>& ThePlacedObjects() {
    static IdRegistry<PlacedObject> objects;
    return objects;
}

}  // namespace

// The id must be set before this call and left alone while filed, since Unregister reads it again.
void PlacedObject::Register(PlacedObject* object) {
    ThePlacedObjects().Register(object->id, object);
}

void PlacedObject::Unregister(const PlacedObject* object) {
    ThePlacedObjects().Unregister(object->id, object);
}

PlacedObject* PlacedObject::Find(uint64_t id) {
    return ThePlacedObjects().Find(id);
}

PlacedObject* PlacedObject::FindSpawnerOf(const WorldEntity* entity) {
    // Without this check, a spawned handle that resolves to null would match a null entity.
    if (entity == nullptr) return nullptr;
    return ThePlacedObjects().FindIf(
        [entity](const PlacedObject* object) { return object->spawned.Resolve() == entity; });
}

bool PlacedObject::FindExclusionAnchor(const PlacedObject* object, uint64_t key, Vec4* out) {
    if (object == nullptr) return false;
    const ObjectProperty* property = FindProperty(object->properties, key, 0);
    if (property == nullptr) return false;
    // The property's value is itself the name of the locator; on each failure out is left
    // untouched.
    const DefinitionLocator* locator = DefinitionStore::Find(ReadPropertyValue(property));
    if (locator == nullptr) return false;
    *out = locator->transform.position;
    return true;
}
