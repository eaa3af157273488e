#pragma once

// Event contexts: the entities an event is raised with, each under its role's key, and the
// entity ids (the ids scripts see) that fill the roles.

#include <cstdint>

#include "engine/world/entity.h"

constexpr int32_t kEventRoleCount = 7;

// The keys of roles 0 to 6; role 0 is the event's primary entity.
extern const uint64_t kEventRoleKeys[kEventRoleCount];

class EventContext {
public:
    virtual ~EventContext() = default;

    // An empty context.
    static EventContext* Construct(void* context, int32_t flags);
    // A context whose role 0 is the handle's entity (no role when the handle is stale).
    static EventContext* ConstructForEntity(void* context, const EntityHandle& handle, int32_t flags);
    // Role 0 the handle's entity and roles 1.. up to min(maximumOthers, 3) live entities
    // nearest to it (the filter, when given, must accept each).
    static EventContext* ConstructWithNearby(void* context, const EntityHandle& handle, int32_t flags,
                                             int32_t maximumOthers, bool (*filter)(const WorldEntity*));
    // Sets the role to the entity's id; false for a role outside 0..6 or a stale handle.
    static bool SetRoleEntity(EventContext* context, int32_t role, const EntityHandle& handle);
    // out := the id filling the role, 0 when none.
    static uint64_t* GetRoleEntityId(const EventContext* context, uint64_t* out, int32_t role);

    uint64_t roleKeys[kEventRoleCount] = {};
    uint64_t roleIds[kEventRoleCount] = {};
    uint32_t roleCount = 0;
    int32_t flags = 0;
};

// The context ConstructForEntity makes; it adds nothing.
class EventContextForEntity final : public EventContext {};
