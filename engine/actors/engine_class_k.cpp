#include "engine/actors/engine_class_k.h"

namespace EngineClassK {

ClassDescriptor* Descriptor() {
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        WorldEntity::Descriptor();
        TypeRegistry::Register(&descriptor, nullptr, kTypeHash, nullptr, 0, kWorldEntityTypeHash);
        return true;
    }();
    (void)registered;
    return &descriptor;
}

bool Is(const WorldEntity* entity) {
    return entity != nullptr && IsOfClass(entity->typeRecord, Descriptor());
}

}  // namespace EngineClassK
