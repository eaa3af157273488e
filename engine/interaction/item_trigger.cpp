/*
 * Decides on each update whether a held trigger fires, and restarts the cooldown only after a
 * performed use, so a declined one may be tried again on the next update.
 */
#include "engine/interaction/item_trigger.h"

bool ItemTrigger::HasCooledDown(const ItemTrigger* trigger, GameTime now) {
    // NeverStamp is tested first, so it never enters the subtraction.
    return trigger->lastUse == NeverStamp || now - trigger->lastUse >= SecondsToClockTicks(trigger->cooldown);
}

bool ItemTrigger::Update(ItemTrigger* trigger, GameTime now) {
    if (!IsHeld(trigger) || trigger->fire == nullptr || !HasCooledDown(trigger, now)) return false;
    WorldEntity* user = trigger->user.Resolve();
    if (user == nullptr) return false;
    if (!trigger->fire(user)) {
        ++trigger->declined;
        return false;
    }
    ++trigger->fired;
    trigger->lastUse = now;
    return true;
}
