#include "engine/animation/anim_action_player.h"

#include "engine/animation/animation.h"

void AnimActionPlayer::Signal(AnimActionPlayer* player, AnimationComponent* animation, uint64_t state,
                              int32_t /*a*/, int32_t /*b*/, float /*blend*/, uint64_t /*id*/) {
    player->animation = animation;
    player->action = state;
    // Without an animation component nothing can play.
    player->state = animation != nullptr ? kPlaying : 0;
}

void AnimActionPlayer::Update(AnimActionPlayer* player) {
    ++player->updates;
    if (player->state != kPlaying) return;
    if (!AnimGraph::IsBlocked(AnimationComponent::GetGraph(player->animation))) player->state = kEnded;
}

void AnimActionPlayer::Abort(AnimActionPlayer* player) {
    player->state = 0;
}
