// Reactions that meet the world: obstacle links, bumps, nearby props and seats, impulses on
// the body part hit and the ragdoll blend of ragdoll-backed reactions.

#include "character/class/character.h"
#include "components/character_component3.h"
#include "engine/world/entity_targets.h"

bool ReactionObject::AcceptsUser(const EngineObject* object, const WorldEntity* owner) {
    return object != nullptr && EngineObject::IsValid(object) && EngineObject::Admits(object, owner);
}

bool ReactionObject::TryAccept(EngineObject* object, const WorldEntity* owner, GameTime /*span*/) {
    if (!AcceptsUser(object, owner)) return false;
    object->requiresAdmission = 1;
    object->admitted = owner;
    return true;
}

bool ReactionObject::Admits(const EngineObject* object, const WorldEntity* owner) {
    return object != nullptr && object->requiresAdmission != 0 && object->admitted == owner;
}

void ReactionObject::Release(EngineObject* object, const WorldEntity* owner) {
    if (!Admits(object, owner)) return;
    object->requiresAdmission = 0;
    object->admitted = nullptr;
}

EngineObject* CharacterComponent3::FindReachableInteraction(CharacterComponent3*, Character*,
                                                            InteractionRecord*) {
    return nullptr;
}

void CharacterComponent3::ApplyHitImpulse(CharacterComponent3*, Character*, const HitInfo&, uint64_t, float) {
}

void CharacterComponent3::StartRagdollBlend(CharacterComponent3*, uint64_t, uint64_t) {}

bool CharacterComponent3::StartNearbyPropReaction(CharacterComponent3*) {
    return false;
}

bool CharacterComponent3::StartSeatReaction(CharacterComponent3*) {
    return false;
}
