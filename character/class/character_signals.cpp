/*
 * Sends a character's signals, either as a message addressed to its own handle or through the
 * global message queue with that handle as the last argument. Hooks registered during static
 * initialisation let the parameter tables use both routes and the two side tests.
 */
#include "character/class/character.h"

#include "engine/world/messages.h"
#include "options/parameter_table.h"

// The call needs somewhere to put a reply, which is then discarded.
void Character::SendSignal(uint64_t signal) {
    TypedValue reply;
    SendNamedMessage(&reply, GetHandle(), signal, EntityHandle{});
}

void Character::SendSignalB(uint64_t signal) {
    PostNamedMessage(EntityHandle{}, GetGlobalMessageQueue(), signal, GetHandle());
}

// A null object gives (0, 0), so `out` is filled either way.
float* AnchorObject::Get2D(const AnchorObject* object, float out[2]) {
    out[0] = object != nullptr ? object->point[0] : 0.0f;
    out[1] = object != nullptr ? object->point[1] : 0.0f;
    return out;
}

namespace {

// The parameter tables ask a character for its side and send it their side signals; they sit
// below the character class.
const bool g_sideHooks = [] {
    // Each hook casts first: an entity that is not a character answers false or gets no signal.
    SetParameterCharacterHooks({
        [](const WorldEntity* entity) {
            const Character* character = Character::Cast(const_cast<WorldEntity*>(entity));
            return character != nullptr && character->IsSide0();
        },
        [](const WorldEntity* entity) {
            const Character* character = Character::Cast(const_cast<WorldEntity*>(entity));
            return character != nullptr && character->IsSide1();
        },
        [](WorldEntity* entity, uint64_t signal) {
            if (Character* character = Character::Cast(entity)) character->SendSignal(signal);
        },
        [](WorldEntity* entity, uint64_t signal) {
            if (Character* character = Character::Cast(entity)) character->SendSignalB(signal);
        },
    });
    return true;
}();

}  // namespace
