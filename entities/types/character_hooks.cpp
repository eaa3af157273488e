/*
 * Keeps one shared table of function pointers that the character class fills in, so entity code
 * can ask about characters without depending on that class. The register functions store the
 * pointers they are given, and the ByHook functions read the same table at call time, falling back
 * to a plain answer when a pointer is unset. Nothing here takes a lock, so registration has to be
 * over before other threads ask.
 */
#include "entities/types/character_hooks.h"

CharacterHooks& GetCharacterHooks() {
    // Built on the first call, so a static initialiser in another source file can register no
    // matter which file's statics are set up first.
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

bool RegisterCharacterLinkedPartHook(BodyPart* (*linkedPart)(WorldEntity*)) {
    GetCharacterHooks().linkedPart = linkedPart;
    return true;
}

BodyPart* LinkedPartByHook(WorldEntity* entity) {
    const CharacterHooks& hooks = GetCharacterHooks();
    return entity != nullptr && hooks.linkedPart != nullptr ? hooks.linkedPart(entity) : nullptr;
}

WorldEntity* CastCharacterByHook(WorldEntity* entity) {
    const CharacterHooks& hooks = GetCharacterHooks();
    return entity != nullptr && hooks.castCharacter != nullptr ? hooks.castCharacter(entity) : nullptr;
}

bool RegisterCharacterActiveItemHook(bool (*activeItem)(WorldEntity*, const void**, uint64_t*)) {
    GetCharacterHooks().activeItem = activeItem;
    return true;
}

bool RegisterCharacterVelocityHook(bool (*velocity)(const WorldEntity*, Vec4*)) {
    GetCharacterHooks().velocity = velocity;
    return true;
}

Vec4 VelocityByHook(const WorldEntity* entity) {
    Vec4 out{};
    const CharacterHooks& hooks = GetCharacterHooks();
    // When the hook says no, the motion vector answers instead. GetMotion is called on the entity
    // directly, so the entity must not be null.
    if (hooks.velocity != nullptr && hooks.velocity(entity, &out)) return out;
    entity->GetMotion(&out);
    return out;
}

bool ActiveItemByHook(WorldEntity* entity, const void** object, uint64_t* key) {
    const CharacterHooks& hooks = GetCharacterHooks();
    return entity != nullptr && hooks.activeItem != nullptr && hooks.activeItem(entity, object, key);
}

bool RegisterCharacterSuccessionHooks(bool (*effectiveNameHash)(const WorldEntity*, uint64_t*),
                                      LockedKeyVector* (*keyedValues)(WorldEntity*)) {
    GetCharacterHooks().effectiveNameHash = effectiveNameHash;
    GetCharacterHooks().keyedValues = keyedValues;
    return true;
}

uint64_t EffectiveNameHashByHook(const WorldEntity* entity) {
    const CharacterHooks& hooks = GetCharacterHooks();
    uint64_t name = entity->nameHash;
    // On a false the name is read from the entity again, so whatever the hook left in the local is
    // ignored.
    if (hooks.effectiveNameHash != nullptr && hooks.effectiveNameHash(entity, &name)) return name;
    return entity->nameHash;
}

LockedKeyVector* KeyedValuesByHook(WorldEntity* entity) {
    const CharacterHooks& hooks = GetCharacterHooks();
    return entity != nullptr && hooks.keyedValues != nullptr ? hooks.keyedValues(entity) : nullptr;
}
