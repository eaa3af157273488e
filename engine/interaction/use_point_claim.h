#pragma once

// The engine's claim on one use point of an object for one user: while a point is claimed no
// other user may claim it. A claim is released by claiming index -1, and can be handed to
// another claim record of the same user.

#include <cstdint>

#include "engine/world/entity.h"

struct UsePointClaim {
    EntityHandle target;  // the object whose point is claimed
    int32_t index = -1;   // -1: nothing claimed

    // Claims point `index` of the target's use data for `owner` (releasing what the claim held
    // first); index -1 only releases. False, with nothing held, when the target has no use data,
    // the index is outside its points, or another user holds the point.
    static bool TryClaim(UsePointClaim* claim, const WorldEntity* owner, const WorldEntity* target,
                         int32_t index);
    // `to` takes what `from` holds (releasing its own first); `from` is left empty.
    static void Transfer(UsePointClaim* to, const WorldEntity* owner, UsePointClaim* from);
};
