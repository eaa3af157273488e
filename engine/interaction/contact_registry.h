#pragma once

// The contacts a character's limbs hold on the surfaces around it: a limb controller asks the
// owner's registry for a grant of a kind (one kind per hand) before it places a hand, checks
// the grant while it holds the contact, and releases it. One grant per kind is out at a time;
// the engine revokes a grant when something else needs that limb, which the holder sees the
// next time it validates.

#include <cstdint>

class WorldEntity;

// A grant: the registry's index (-1: none), the kind it was given for and its generation.
struct ContactGrant {
    int32_t index = -1;
    uint32_t words[2] = {};
};

struct ContactRegistry {
    static constexpr int32_t kKinds = 4;

    struct Entry {
        uint64_t requester;
        uint32_t generation;
        uint8_t held;
    };
    Entry entries[kKinds] = {};
    uint32_t grantsGiven = 0;

    // A grant of the kind to the requester; index -1 when the kind is out of range or held.
    static ContactGrant Request(ContactRegistry* registry, int32_t kind, uint64_t requesterKey);
    // Whether the grant is still the one held for its kind.
    static bool Validate(const ContactRegistry* registry, const ContactGrant& grant);
    // Gives a valid grant back; a stale or empty one changes nothing.
    static void Release(ContactRegistry* registry, const ContactGrant& grant);
    // The engine takes the kind back: its holder's grant goes stale.
    static void Revoke(ContactRegistry* registry, int32_t kind);
    static bool IsHeld(const ContactRegistry* registry, int32_t kind);
};

// While set, no limb may reach for a surface (the engine's global reach veto).
extern uint8_t g_engineReachVeto;

namespace Entity {
// The entity's contact registry, or null while it has none.
ContactRegistry* GetContactRegistry(const WorldEntity* entity);
void SetContactRegistry(const WorldEntity* entity, ContactRegistry* registry);
}  // namespace Entity
