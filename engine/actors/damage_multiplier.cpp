/*
 * Stores only multipliers other than 1 in a fixed-size table keyed by actor.
 */
#include "engine/actors/damage_multiplier.h"

#include "engine/actors/actor_value_table.h"

namespace {

ActorValueTable<float, Actor::kMaxDamageMultipliers> g_multipliers;

}  // namespace

namespace Actor {

float GetDamageMultiplier(const WorldEntity* actor) {
    float multiplier = 1.0f;
    // The result is ignored because the 1 set above stands when nothing is written.
    g_multipliers.Find(actor, &multiplier);
    return multiplier;
}

bool SetDamageMultiplier(const WorldEntity* actor, float multiplier) {
    // The comparison is exact, so 1.001 still takes an entry.
    return multiplier == 1.0f ? g_multipliers.Drop(actor) : g_multipliers.Set(actor, multiplier);
}

void ResetDamageMultipliers() {
    g_multipliers.Clear();
}

}  // namespace Actor
