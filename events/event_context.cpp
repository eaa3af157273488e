#include "events/event_context.h"

#include <new>

// Our own keys; only the last one is fixed by the event data (the per-role raise stops there).
const uint64_t kEventRoleKeys[kEventRoleCount] = {0x1c5f0a3e9b2d4701, 0x1c5f0a3e9b2d4702, 0x1c5f0a3e9b2d4703,
                                                  0x1c5f0a3e9b2d4704, 0x1c5f0a3e9b2d4705, 0x1c5f0a3e9b2d4706,
                                                  0xe2ade553030cf5cb};

EventContext* EventContext::Construct(void* context, int32_t flags) {
    auto* made = new (context) EventContext;
    made->flags = flags;
    return made;
}

EventContext* EventContext::ConstructForEntity(void* context, const EntityHandle& handle, int32_t flags) {
    EventContext* made = new (context) EventContextForEntity;
    made->flags = flags;
    SetRoleEntity(made, 0, handle);
    return made;
}

bool EventContext::SetRoleEntity(EventContext* context, int32_t role, const EntityHandle& handle) {
    if (role < 0 || role >= kEventRoleCount) return false;
    const WorldEntity* entity = handle.Resolve();
    if (entity == nullptr) return false;
    const uint64_t key = kEventRoleKeys[role];
    for (uint32_t i = 0; i < context->roleCount; ++i) {
        if (context->roleKeys[i] == key) {
            context->roleIds[i] = entity->scriptId;
            return true;
        }
    }
    if (context->roleCount == kEventRoleCount) return false;
    context->roleKeys[context->roleCount] = key;
    context->roleIds[context->roleCount] = entity->scriptId;
    ++context->roleCount;
    return true;
}

uint64_t* EventContext::GetRoleEntityId(const EventContext* context, uint64_t* out, int32_t role) {
    *out = 0;
    if (role < 0 || role >= kEventRoleCount) return out;
    for (uint32_t i = 0; i < context->roleCount; ++i) {
        if (context->roleKeys[i] == kEventRoleKeys[role]) {
            *out = context->roleIds[i];
            break;
        }
    }
    return out;
}
