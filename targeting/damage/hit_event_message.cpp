/*
 * Copies hit messages and reads their data pointers; a clone shares the weapon and projectile
 * data, and a null hit yields null.
 */
#include "targeting/damage/hit_event_message.h"

HitEventMessage* HitEventMessage::Clone() const {
    return new HitEventMessage(*this);
}

const WeaponData* GetWeaponData(const HitEventMessage* hit) {
    return hit != nullptr ? hit->weaponData : nullptr;
}

const ProjectileData* GetProjectileData(const HitEventMessage* hit) {
    return hit != nullptr ? hit->projectileData : nullptr;
}
