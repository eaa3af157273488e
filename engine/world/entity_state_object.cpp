/*
 * Binds a class's handlers to the state object kept inside an entity's engine state record, then
 * drives them. SetStateHandlers fills that object and enters the current state; StepStateObject
 * later dispatches the frame step virtually, which by default ends in StepHolder's counter.
 */
#include "engine/world/entity_state_object.h"

#include "engine/world/engine_state_record.h"

void EntityStateHandlers::ForwardToHandleOwner(EntityStateObject* object, int32_t /*a*/, int32_t /*b*/,
                                               int32_t /*c*/) const {
    StepHolder(object);
}

void EntityStateHandlers::StepHolder(EntityStateObject* object) {
    ++object->holderSteps;
}

namespace Entity {

EntityStateObject* GetStateObject(const WorldEntity* entity) {
    EngineStateRecord* record = GetEngineStateRecord(entity);
    // Points into the record itself, so the result is good only as long as the record is.
    return record != nullptr ? &record->stateObject : nullptr;
}

void SetStateHandlers(const WorldEntity* entity, const EntityStateHandlers* handlers) {
    EngineStateRecord* record = GetEngineStateRecord(entity);
    if (record == nullptr) return;
    EntityStateObject& object = record->stateObject;
    // Handle, handlers and state are all written before OnEnterState runs, so the handler sees a
    // complete object. Null handlers still refresh the fields but enter nothing, and
    // StepStateObject then returns early.
    object.handle = EntityHandle::FromEntity(entity);
    object.handlers = handlers;
    object.state = record->state;
    if (handlers != nullptr) handlers->OnEnterState(&object, object.state);
}

void StepStateObject(const WorldEntity* entity, int32_t a, int32_t b, int32_t c) {
    EntityStateObject* object = GetStateObject(entity);
    if (object == nullptr || object->handlers == nullptr) return;
    object->handlers->ForwardToHandleOwner(object, a, b, c);
}

}  // namespace Entity
