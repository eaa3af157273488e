#pragma once

// The limb contact: a child entity of a rider (type 0xdb9c4e70c72306d8) that holds the
// rider's two hands on targets, each limb blending in when it begins a hold and out when it
// begins a release. Its payload carries the two target handles, values, blends and holds.

#include <cstdint>

#include "engine/actors/attached_children.h"
#include "engine/animation/alignment_track.h"

class LimbContact : public AttachedChild {
public:
    static constexpr uint64_t kTypeKey = 0xdb9c4e70c72306d8;
    // The chain name of the limb-contact family, which rider tracks bind to.
    static constexpr uint64_t kChainName = 0xdb9c4e70c72306d8;

    struct Limb {
        EntityHandle target;
        uint64_t value;
        float blendIn;
        float blendOut;
        uint8_t held;
        uint8_t release;
        float weight;
    };

    LimbContact();

    // A contact for the rider, attached to it as its child; null when memory ran out.
    static LimbContact* Spawn(WorldEntity* rider, const Limb limbs[2]);
    static LimbContact* Cast(WorldEntity* entity);
    static void BeginHold(LimbContact* contact, int32_t limb, float blendIn);
    static void BeginRelease(LimbContact* contact, int32_t limb, float blendOut);
    // Swaps the two limb targets when the flag changes.
    static void SetSwapped(LimbContact* contact, bool swapped);
    // Binds the track to the character's skeleton with the family's chain name.
    static void BindTrack(const WorldEntity* character, AlignmentTrack* track);
    // The seat track of the owner's ride component, or null.
    static AlignmentTrack* GetRiderTrack(const LimbContact* contact);
    // The ride component hands over how a rider's seat track is found (null: none is).
    using RiderTrackSource = AlignmentTrack* (*)(WorldEntity* rider);
    static void SetRiderTrackSource(RiderTrackSource source);

    Limb limbs[2] = {};
    uint8_t swapped = 0;
    EntityHandle rider;
};
