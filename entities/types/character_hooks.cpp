#include "entities/types/character_hooks.h"

CharacterHooks& GetCharacterHooks() {
    static CharacterHooks hooks;
    return hooks;
}

bool RegisterCharacterCastHook(WorldEntity* (*castCharacter)(WorldEntity*)) {
    GetCharacterHooks().castCharacter = castCharacter;
    return true;
}

bool RegisterCharacterHitHook(bool (*processHitEvent)(WorldEntity*, const void*, float*)) {
    GetCharacterHooks().processHitEvent = processHitEvent;
    return true;
}

WorldEntity* CastCharacterByHook(WorldEntity* entity) {
    const CharacterHooks& hooks = GetCharacterHooks();
    return entity != nullptr && hooks.castCharacter != nullptr ? hooks.castCharacter(entity) : nullptr;
}
