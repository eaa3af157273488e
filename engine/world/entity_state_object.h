#pragma once

// The engine's state object of an entity: it holds the entity by handle (its second word) and
// runs the handlers the entity's class gives it as the entity enters and leaves a state, and
// each frame as the engine steps the holder.

#include <cstdint>

#include "engine/world/handle_holder.h"

class EntityStateObject;

class EntityStateHandlers {
public:
    virtual ~EntityStateHandlers() = default;
    virtual void OnEnterState(EntityStateObject* object, int32_t state) const = 0;
    virtual void OnLeaveState(EntityStateObject* object, int32_t state) const = 0;
    // The held entity's own step while it stays in its state.
    virtual void OnStateStep(EntityStateObject* object) const = 0;
    // The engine's frame step of the holder: the holder's base step; a class may step the
    // entity it holds first.
    virtual void ForwardToHandleOwner(EntityStateObject* object, int32_t a, int32_t b, int32_t c) const;
    static void StepHolder(EntityStateObject* object);
};

class EntityStateObject : public HandleHolder {
public:
    const EntityStateHandlers* handlers = nullptr;
    int32_t state = 0;
    uint32_t holderSteps = 0;
};

namespace Entity {

// The state object of the entity's engine state record, or null without a record.
EntityStateObject* GetStateObject(const WorldEntity* entity);
// The class's handlers on the entity's state object, which then holds the entity and enters
// its current state through them; nothing without a record.
void SetStateHandlers(const WorldEntity* entity, const EntityStateHandlers* handlers);
// The engine's frame step of the state object (its handlers' ForwardToHandleOwner); nothing
// without a record or handlers.
void StepStateObject(const WorldEntity* entity, int32_t a, int32_t b, int32_t c);

}  // namespace Entity
