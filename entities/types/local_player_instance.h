#pragma once

// The player instance controller the engine makes for the entity of a local player. Its
// variant follows the clip the entity plays: one of the clip's numbered variant tracks, drawn
// again whenever the clip changes; the instance starts over the base's switched timing and
// stops over its long one. One frame step per local player keeps a controller for the
// player's entity while it lives.

#include <cstdint>

#include "entities/types/player_instance_controller.h"

class LocalPlayerInstanceController : public PlayerInstanceController {
public:
    LocalPlayerInstanceController(WorldEntity* ownerEntity, uint32_t localPlayer)
        : PlayerInstanceController(ownerEntity, localPlayer) {}

    // A new clip draws a variant among its tracks; the same clip keeps the variant.
    int32_t ChooseVariant(const AnimClip* clip, Transform transform, float x, float value,
                          bool clipChanged) override;
    // The key the engine derives the instance's key from.
    uint64_t GetValueA() override { return kTypeKey; }
};

namespace LocalPlayerInstances {

struct Counts {
    uint64_t made = 0;     // controllers made for a player's entity
    uint64_t updates = 0;  // controller updates run
    uint64_t dropped = 0;  // controllers dropped with their entity
};

// One frame for the local player: a controller is made for the player's entity when one
// first stands for the player, and dropped (stopping its instance) once none does or
// another does; the live controller plays the entity's current clip and updates.
void Step(uint32_t player);
// The player's controller, or null.
LocalPlayerInstanceController* Get(uint32_t player);
Counts GetCounts();
// Drops every controller and the counts.
void Reset();

}  // namespace LocalPlayerInstances
