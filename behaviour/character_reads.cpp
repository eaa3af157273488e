#include "behaviour/character_reads.h"

#include "character/class/behaviour_settings.h"
#include "character/class/character.h"
#include "character/class/player_member_object.h"
#include "engine/data/named_ref.h"

uint8_t ControlFlagsOf(const Character* character) {
    return character->controlFlags;
}

EntityHandle ControlHandleOf(const Character* character) {
    return character->controlHandle;
}

bool IsCharacterActBlocked(const Character* character) {
    return character->IsActBlocked();
}

const BehaviourSettingsRecord* BehaviourSettingsOf(const Character* character) {
    return static_cast<const BehaviourSettingsRecord*>(NamedRef::Get(&character->behaviourSettings));
}

KeyedRequestHolder* KeyedRequestHolderOf(const Character* character) {
    return character->keyedRequests;
}

bool IsMemberObjectActive(const Character* character) {
    return character->memberObject != nullptr && character->memberObject->IsActive();
}

int32_t FindRegisteredId(const Character* character, uint64_t id) {
    for (int32_t i = 0; i < character->registeredIdCount; ++i)
        if (character->registeredIds[i] == id) return i;
    return -1;
}
