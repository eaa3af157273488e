#include "character/class/character.h"

#include "engine/world/messages.h"

void Character::SendSignal(uint64_t signal) {
    TypedValue reply;
    SendNamedMessage(&reply, GetHandle(), signal, EntityHandle{});
}

void Character::SendSignalB(uint64_t signal) {
    PostNamedMessage(EntityHandle{}, GetGlobalMessageQueue(), signal, GetHandle());
}

float* AnchorObject::Get2D(const AnchorObject* object, float out[2]) {
    out[0] = object != nullptr ? object->point[0] : 0.0f;
    out[1] = object != nullptr ? object->point[1] : 0.0f;
    return out;
}
