#pragma once

// The engine's actor state: the controller state an acting entity keeps as its attached state
// object, a controller state of its own class so readers can tell an actor's from others.

#include "engine/world/entity.h"

class ActorState : public AttachedStateB {
public:
    ActorState();
    static const TypeRecord* StaticType();
    static ClassDescriptor* Descriptor();
};
