/*
 * Setters through which behaviour modules and states change a character's posture, control link,
 * registered ids, hold stamp and linked entity. The registered ids are a packed array in the order
 * they were added, with registeredIdCount entries in use, and both RegisterId and UnregisterId
 * keep it that way.
 */
#include "behaviour/character_control.h"

#include "behaviour/character_reads.h"
#include "character/class/character.h"
#include "engine/world/messages.h"

void SetPostureMode(Character* character, int32_t mode, int32_t /*blend*/) {
    character->postureMode = mode;
}

void SignalRequestTarget(Character* character, uint64_t id) {
    if (!character->controlHandle.IsLive()) return;
    QueueNamedMessage(character->GetHandle(), GetGlobalMessageQueue(), id, character->controlHandle);
}

void ReleaseRequestTarget(Character* character) {
    character->controlHandle = EntityHandle{};
}

bool RegisterId(Character* character, uint64_t id) {
    // Tested before the capacity, so an id already kept succeeds even with a full list.
    if (FindRegisteredId(character, id) >= 0) return true;
    if (character->registeredIdCount >= Character::kRegisteredIdCapacity) return false;
    character->registeredIds[character->registeredIdCount++] = id;
    return true;
}

void UnregisterId(Character* character, uint64_t id) {
    const int32_t at = FindRegisteredId(character, id);
    if (at < 0) return;
    // Closes the gap: removing 8 from {5, 8, 9} leaves {5, 9} and a count of 2.
    for (int32_t i = at + 1; i < character->registeredIdCount; ++i)
        character->registeredIds[i - 1] = character->registeredIds[i];
    --character->registeredIdCount;
}

void SetHoldUntilStamp(Character* character, GameTime until) {
    character->holdUntilStamp = until;
}

void SetLinkedEntity(Character* character, const WorldEntity* entity) {
    character->linkedEntity = EntityHandle::FromEntity(entity);
}
