#pragma once

// The event participant an entity carries: what the event service hands a response to.
// Its fields and operations come with the participant class; the service reaches it through
// GetEntityRequestHandler and its instance handle under the global recursive lock.

#include "engine/events/event_instance.h"
#include "engine/world/entity.h"

class FamilyBEntity : public EntityRequestHandler {
public:
    EventInstanceHandle instance;

    // The address of the instance handle, read under the global recursive lock.
    static EventInstanceHandle* InstanceHandleAddress(FamilyBEntity* participant);
    static EventInstanceHandle* InstanceHandleAddressUnlocked(FamilyBEntity* participant);
};
