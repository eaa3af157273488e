#include "behaviour/character_control.h"

#include "character/class/character.h"
#include "engine/world/messages.h"

void SetPostureMode(Character* character, int32_t mode, int32_t /*blend*/) {
    character->postureMode = mode;
}

void SignalRequestTarget(Character* character, uint64_t id) {
    if (!character->controlHandle.IsLive()) return;
    QueueNamedMessage(character->GetHandle(), GetGlobalMessageQueue(), id, character->controlHandle);
}
