#pragma once

// The player an animation graph plays its current state with: the state's key, where the
// playback stands in it (normalised, looping from 1 back to 0), its rate and its second value
// (the blend weight it entered with). The engine advances every playing graph once a frame.

#include <cstdint>

class WorldEntity;

struct AnimGraphPlayer {
    static constexpr float kDefaultSeconds = 2.0f;

    uint64_t state;  // 0 while nothing plays
    float time;
    float rate;
    float second;
    float seconds;  // the state's length at rate 1

    // Plays the state from its start; a length at or below 0 takes the default length.
    static void Start(AnimGraphPlayer* player, uint64_t state, float seconds, float rate);
    // Moves a playing state on by the step, at its rate; past its end it starts over.
    static void Advance(AnimGraphPlayer* player, float step);
};

namespace Entity {
// The key of the state the entity's animation graph plays now; 0 without one.
uint64_t GetAnimStateKey(const WorldEntity* entity);
// Moves every playing graph of the entities that have an animation component on by the step.
void AdvanceAnimations(float step);
}  // namespace Entity
