#pragma once

// What the entity types ask of the character class, which lies above this folder: the
// character class registers its answers at start-up. An answer nobody registered is the
// neutral one: no entity is a character and no hit deals an amount.

#include <cstdint>

#include "engine/world/entity.h"

struct BodyPart;
struct LockedKeyVector;

struct CharacterHooks {
    // Character::Cast: the entity when it is a character, else null.
    WorldEntity* (*castCharacter)(WorldEntity* entity) = nullptr;
    // Character::ProcessHitEvent: the amount the hit record would deal to the character into
    // scratch[0] (32 entries), after its team and state rules; false when the rules skip it.
    bool (*processHitEvent)(WorldEntity* character, const void* hit, float* scratch) = nullptr;
    // The body part that the linked record of the character's slot-2 component names: its part
    // reference 0, else 1; null for no character, no linked record or no part.
    BodyPart* (*linkedPart)(WorldEntity* character) = nullptr;
    // Character::GetActiveItemEntity: the object the character acts with and the item key the
    // engine gives it; false for no character or no active item.
    bool (*activeItem)(WorldEntity* character, const void** object, uint64_t* key) = nullptr;
    // Character::GetVelocity: the character's world velocity into *out; false for no character.
    bool (*velocity)(const WorldEntity* character, Vec4* out) = nullptr;
    // Character::GetEffectiveNameHash: the name the character goes by into *out; false for no
    // character.
    bool (*effectiveNameHash)(const WorldEntity* character, uint64_t* out) = nullptr;
    // Character::GetNamedValues: the character's keyed values, or null.
    LockedKeyVector* (*keyedValues)(WorldEntity* character) = nullptr;
};

// The hooks as registered so far; registration replaces only the members it sets.
CharacterHooks& GetCharacterHooks();
// Returns true so a static initialiser can keep the call.
bool RegisterCharacterCastHook(WorldEntity* (*castCharacter)(WorldEntity*));
bool RegisterCharacterHitHook(bool (*processHitEvent)(WorldEntity*, const void*, float*));
bool RegisterCharacterLinkedPartHook(BodyPart* (*linkedPart)(WorldEntity*));
bool RegisterCharacterActiveItemHook(bool (*activeItem)(WorldEntity*, const void**, uint64_t*));
bool RegisterCharacterVelocityHook(bool (*velocity)(const WorldEntity*, Vec4*));
bool RegisterCharacterSuccessionHooks(bool (*effectiveNameHash)(const WorldEntity*, uint64_t*),
                                      LockedKeyVector* (*keyedValues)(WorldEntity*));
// The character's effective name hash by the registered hook; its own name hash without one.
uint64_t EffectiveNameHashByHook(const WorldEntity* entity);
// The character's keyed values by the registered hook; null without one.
LockedKeyVector* KeyedValuesByHook(WorldEntity* entity);
// The registered active item; false, and nothing written, without one.
bool ActiveItemByHook(WorldEntity* entity, const void** object, uint64_t* key);
// The registered cast, or null without one.
WorldEntity* CastCharacterByHook(WorldEntity* entity);
// The registered linked part, or null without one.
BodyPart* LinkedPartByHook(WorldEntity* entity);
// A character's velocity by the registered hook; any other entity's motion vector.
Vec4 VelocityByHook(const WorldEntity* entity);
