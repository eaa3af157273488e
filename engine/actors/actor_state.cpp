#include "engine/actors/actor_state.h"
#include "engine/world/registered_class.h"

ClassDescriptor* ActorState::Descriptor() {
    return FiledDescriptor<ActorState, AttachedStateB>(
        {HashTypeName("ActorState"), HashTypeName("AttachedStateB"), nullptr, 0});
}

const TypeRecord* ActorState::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

ActorState::ActorState() {
    typeRecord = StaticType();
}

// Registered from a static initialiser, so the registry knows the class at start-up.
static const ClassDescriptor* const kActorStateDescriptor = ActorState::Descriptor();
