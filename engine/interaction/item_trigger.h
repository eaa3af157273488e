#pragma once

// The trigger of an item in use: while its user holds it down and the item has cooled down
// since its last use, each update fires the item once through the call the user gave. The user
// is kept by handle, so it may go first.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

struct ItemTrigger {
    // One use of the item by its user; true when the use was performed.
    using FireCall = bool (*)(WorldEntity* user);

    EntityHandle user;
    FireCall fire = nullptr;
    float cooldown = 0.0f;  // seconds between two uses
    uint8_t held = 0;
    GameTime lastUse = NeverStamp;
    uint32_t fired = 0;     // uses performed
    uint32_t declined = 0;  // fire calls whose use was not performed

    static void Hold(ItemTrigger* trigger, bool held) { trigger->held = held ? 1 : 0; }
    static bool IsHeld(const ItemTrigger* trigger) { return trigger->held != 0; }
    // No use yet, or the cooldown has passed since the last one.
    static bool HasCooledDown(const ItemTrigger* trigger, GameTime now);
    // Fires once while the trigger is held, the item has cooled down and its user lives; true
    // when the use was performed (the cooldown then counts from now).
    static bool Update(ItemTrigger* trigger, GameTime now);
};
