// What the character class answers the entity types' effect code, registered at start-up.

#include "character/class/character.h"
#include "character/core/hit_result.h"
#include "components/character_component2.h"
#include "engine/navigation/locomotion.h"
#include "engine/spatial/part_ref.h"
#include "entities/types/character_hooks.h"
#include "navigation/inventory.h"

namespace {

WorldEntity* CastToCharacter(WorldEntity* entity) {
    return Character::Cast(entity);
}

// The amount the hit would deal, for the impact effects' question whether it is decisive.
bool ProcessHit(WorldEntity* entity, const void* event, float* scratch) {
    Character* character = Character::Cast(entity);
    if (character == nullptr || event == nullptr) return false;
    HitResult result;
    Character::ProcessHitEvent(character, static_cast<const EventMessage*>(event), &result);
    scratch[0] = result.amount;
    return true;
}

// The part the slot-2 component's linked object names: its first part, else its second.
BodyPart* LinkedPart(WorldEntity* entity) {
    const Character* character = Character::Cast(entity);
    if (character == nullptr) return nullptr;
    const auto* link = static_cast<const CharacterComponent2*>(Character::GetComponentOfOwner(character, 2));
    if (link == nullptr) return nullptr;
    for (int32_t index = 0; index < 2; ++index) {
        const PartRef* ref = CharacterComponent2::GetLinkedPartRef(link, index);
        if (BodyPart* part = ref != nullptr ? PartRef::Get(ref) : nullptr) return part;
    }
    return nullptr;
}

// A linked entity is keyed by its name hash, as an inventory item is by its id.
bool ActiveItem(WorldEntity* entity, const void** object, uint64_t* key) {
    const Character* character = Character::Cast(entity);
    if (character == nullptr) return false;
    const Character::ActiveItemEntity active = Character::GetActiveItemEntity(character);
    if (active.entity != nullptr) {
        *object = active.entity;
        *key = active.entity->nameHash;
        return true;
    }
    if (active.item == nullptr) return false;
    *object = active.item;
    *key = Item::GetKey(active.item);
    return true;
}

// The character's velocity in the world: its own-frame velocity turned by its rotation.
bool Velocity(const WorldEntity* entity, Vec4* out) {
    const Character* character = Character::Cast(const_cast<WorldEntity*>(entity));
    if (character == nullptr) return false;
    Vec4 local;
    character->GetVelocity(&local);
    *out = Transform::Rotate(&entity->transform, local);
    return true;
}

const bool kCharacterCastHook = RegisterCharacterCastHook(&CastToCharacter);
const bool kCharacterHitHook = RegisterCharacterHitHook(&ProcessHit);
const bool kCharacterLinkedPartHook = RegisterCharacterLinkedPartHook(&LinkedPart);
const bool kCharacterActiveItemHook = RegisterCharacterActiveItemHook(&ActiveItem);
const bool kCharacterVelocityHook = RegisterCharacterVelocityHook(&Velocity);

}  // namespace
