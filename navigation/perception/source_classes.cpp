/*
 * Registers three marker classes on first use and answers, from an entity's type record, how
 * perception should treat a stimulus source, an instigator or a controller handle.
 */
#include "navigation/perception/source_classes.h"

#include "character/character_fwd.h"

namespace Perception {

namespace {

ClassDescriptor* Registered(ClassDescriptor* descriptor, const char* name) {
    // Called for its effect alone: the root is set up before a child names it, by type hash, as
    // its parent.
    WorldEntity::Descriptor();
    TypeRegistry::Register(descriptor, nullptr, HashTypeName(name), nullptr, 0, kWorldEntityTypeHash);
    return descriptor;
}

bool Of(const WorldEntity* entity, const ClassDescriptor* descriptor) {
    return IsOfClass(entity->typeRecord, descriptor);
}

}  // namespace

ClassDescriptor* SourceClassB() {
    static ClassDescriptor descriptor{};
    // A function-local static is initialized once, even when several threads make the first call
    // together, so the class is registered a single time.
    static ClassDescriptor* const registered = Registered(&descriptor, "PerceptionSourceClassB");
    return registered;
}

ClassDescriptor* SourceClassC() {
    static ClassDescriptor descriptor{};
    static ClassDescriptor* const registered = Registered(&descriptor, "PerceptionSourceClassC");
    return registered;
}

ClassDescriptor* SourceClassD() {
    static ClassDescriptor descriptor{};
    static ClassDescriptor* const registered = Registered(&descriptor, "PerceptionSourceClassD");
    return registered;
}

bool DropsSource(const WorldEntity* source) {
    // Characters leave before the class tests, so one that also carries class B is kept.
    if (source == nullptr || CastToCharacter(source) != nullptr) return false;
    return (Of(source, SourceClassB()) || Of(source, SourceClassD())) && !Of(source, SourceClassC());
}

EntityHandle* KeepIfClass(EntityHandle* out, const EntityHandle& handle) {
    *out = CastToCharacter(handle.Resolve()) != nullptr ? handle : EntityHandle{};
    return out;
}

WorldEntity* ResolveTypedController(const EntityHandle& handle, const ClassDescriptor* controllerClass) {
    WorldEntity* entity = handle.Resolve();
    return entity != nullptr && controllerClass != nullptr && Of(entity, controllerClass) ? entity : nullptr;
}

void ClearValue(int32_t* value) {
    *value = 0;
}

}  // namespace Perception
