/*
 * Creates a rider's ride object on the heap and attaches it to the rider as a child, and finds it
 * again by walking the rider's children for the type key.
 */
#include "engine/actors/ride_object.h"

#include <new>

RideObject* RideObject::Spawn(WorldEntity* owner) {
    if (owner == nullptr) return nullptr;
    RideObject* object = nullptr;
    try {
        object = new RideObject();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    Entity::AttachChild(owner, object);
    return object;
}

RideObject* RideObject::Find(const WorldEntity* owner) {
    for (AttachedChild* child = Entity::FirstChild(owner); child != nullptr;
         child = Entity::NextSibling(child))
        if (child->GetDefinitionRecord()->typeKey == kTypeKey) return dynamic_cast<RideObject*>(child);
    return nullptr;
}
