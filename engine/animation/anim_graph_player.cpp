/*
 * Starts and steps the normalised playback time of a graph's state, and reads an entity's current
 * state key through its component's graph.
 */
#include "engine/animation/anim_graph_player.h"

#include <cmath>

#include "engine/animation/animation.h"
#include "engine/world/entity_state.h"

void AnimGraphPlayer::Start(AnimGraphPlayer* player, uint64_t state, float seconds, float rate) {
    *player = AnimGraphPlayer{state, 0.0f, rate, 1.0f, seconds > 0.0f ? seconds : kDefaultSeconds};
}

void AnimGraphPlayer::Advance(AnimGraphPlayer* player, float step) {
    if (player->state == 0 || !(player->seconds > 0.0f)) return;
    // With a length of 2 seconds, 0.9 stepped by 0.5 at rate 1 gives 1.15, kept as 0.15; at rate
    // -1, 0.1 gives -0.15, kept as 0.85.
    const float time = player->time + step * player->rate / player->seconds;
    // A reversed or looping state stays inside [0, 1).
    player->time = time - std::floor(time);
}

namespace Entity {

uint64_t GetAnimStateKey(const WorldEntity* entity) {
    const AnimGraphPlayer* player = AnimGraph::GetCurrentPlayer(
        AnimationComponent::GetGraph(entity != nullptr ? GetAnimationComponent(entity) : nullptr));
    return player != nullptr ? player->state : 0;
}

}  // namespace Entity
