#pragma once

// The message record of a hit on a body: an event message with what the damage evaluation
// reads: who sent it, its kind, the weapon and projectile data, the amount, up to 16 hit keys
// and 16 impact points, and the transforms the hit came from and aimed along.

#include <cstdint>

#include "engine/data/damage_data.h"
#include "entities/events/event_message.h"

struct HitImpactPoint {
    Vec4 position;
    Vec4 direction;
    ReferenceId bone;
    uint64_t key;
};

class HitEventMessage : public EventMessage {
public:
    static constexpr uint32_t kMaxHitKeys = 16;
    static constexpr uint32_t kMaxImpacts = 16;
    // Bit of hitFlags: the hit asks the body for a reaction.
    static constexpr uint8_t kWantsReaction = 1u << 6;

    HitEventMessage() : EventMessage(0) {}
    HitEventMessage(const HitEventMessage& other) = default;

    // A copy from the current heap, or null when the heap has no room.
    HitEventMessage* Clone() const override;

    // The sender is the event's source.
    uint32_t hitKind = 0;  // 0, 1 or 2
    const WeaponData* weaponData = nullptr;
    const ProjectileData* projectileData = nullptr;
    float amount = 0.0f;
    uint32_t impactCount = 0;
    uint32_t hitKeyCount = 0;
    uint64_t hitKeys[kMaxHitKeys] = {};
    HitImpactPoint impacts[kMaxImpacts] = {};
    float impulse = 0.0f;
    Transform origin = {Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
    uint8_t hitFlags = 0;
    // Its forward axis ranks a kind-0 hit's impact points; a kind-2 hit names its damage
    // profile in profileName instead.
    Transform aim = {Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
    uint64_t profileName = 0;
    Vec4 sourcePoint;
    Transform impact = {Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
};

const WeaponData* GetWeaponData(const HitEventMessage* hit);
const ProjectileData* GetProjectileData(const HitEventMessage* hit);
