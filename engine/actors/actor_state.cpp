#include "engine/actors/actor_state.h"

ClassDescriptor* ActorState::Descriptor() {
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        AttachedStateB::Descriptor();
        TypeRegistry::Register(&descriptor, nullptr, HashTypeName("ActorState"), nullptr, 0,
                               HashTypeName("AttachedStateB"));
        return true;
    }();
    (void)registered;
    return &descriptor;
}

const TypeRecord* ActorState::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

ActorState::ActorState() {
    typeRecord = StaticType();
}

// Registered from a static initialiser, so the registry knows the class at start-up.
static const ClassDescriptor* const kActorStateDescriptor = ActorState::Descriptor();
