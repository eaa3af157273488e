#include "world/entity_events.h"

void PostEntityEvent(uint64_t eventKey, const EntityHandle& entity, const TypedValue& argument) {
    const WorldEntity* subject = entity.Resolve();
    if (subject == nullptr) return;
    EventQueue::PostNamed(GetGlobalMessageQueue(), eventKey, TypedValue::MakeKey(subject->scriptId),
                          argument);
}
