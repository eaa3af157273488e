#pragma once

// The provider of a carrier's side points: whoever asks for a point to board from goes through
// its use test first.

#include "engine/world/entity.h"

struct CarrierSidePointProvider {
    EntityHandle owner;  // the carrier

    // Whether the entity behind the request may board the owning carrier now.
    static bool CanUse(const CarrierSidePointProvider* provider, const EntityHandle& request);
};
