/*
 * Unwraps a message's first argument, checking the count before reading it.
 */
#include "entities/events/self_record.h"

#include "engine/world/messages.h"

void* GetSelfRecord(const NamedMessage* object) {
    if (object == nullptr || object->argCount < 1) return nullptr;
    return EventArg::GetObject(object->Arg(0));
}
