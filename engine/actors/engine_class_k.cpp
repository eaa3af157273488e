/*
 * Tests whether an entity's type record belongs to one class, whose descriptor is obtained through
 * Descriptor on every test.
 */
#include "engine/actors/engine_class_k.h"

#include "engine/world/registered_class.h"

namespace EngineClassK {

namespace {
// An empty type that serves only as a template argument.
struct Class {};
}  // namespace

ClassDescriptor* Descriptor() {
    return FiledDescriptor<Class, WorldEntity>({kTypeHash, kWorldEntityTypeHash, nullptr, 0});
}

bool Is(const WorldEntity* entity) {
    return entity != nullptr && IsOfClass(entity->typeRecord, Descriptor());
}

}  // namespace EngineClassK
