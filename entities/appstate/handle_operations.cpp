/*
 * Converts between handles, entities and controller states, answering null wherever a test fails.
 * No function keeps state; those that produce a handle write it through the caller's pointer and
 * return that pointer. HandleToController chains a resolve into GetValidController, whose null
 * test therefore also covers a handle that names no entity.
 */
#include "entities/appstate/handle_operations.h"

namespace HandleOps {

WorldEntity* ResolveNoTouch(const EntityHandle& handle) {
    return handle.Resolve();
}

EntityHandle* CopyIfClass(EntityHandle* out, const EntityHandle& handle, const ClassDescriptor* record) {
    // A handle that resolves to nothing has to fail the null test first, because the class test
    // reads the entity's typeRecord.
    const WorldEntity* entity = handle.Resolve();
    *out = entity != nullptr && IsOfClass(entity->typeRecord, record) ? handle : EntityHandle{};
    return out;
}

EntityHandle* MakeNull(EntityHandle* out) {
    *out = EntityHandle{};
    return out;
}

EntityHandle* FromEntity(EntityHandle* out, const WorldEntity* entity) {
    return EntityHandle::FromEntity(out, entity);
}

AttachedState* GetValidController(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    AttachedState* state = entity->attachedState;
    // The order matters: the state must exist before it is asked whether it is valid, and its
    // class is compared only once it is.
    if (state == nullptr || !state->IsValid() || !IsOfClass(state->typeRecord, AttachedStateB::Descriptor()))
        return nullptr;
    return state;
}

AttachedState* HandleToController(const EntityHandle& handle) {
    return GetValidController(handle.Resolve());
}

}  // namespace HandleOps
