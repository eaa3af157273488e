#include "engine/animation/animation_player.h"

void AnimationPlayer::Init(AnimationPlayer* player) {
    *player = AnimationPlayer{};
}

void AnimationPlayer::Play(AnimationPlayer* player, uint64_t clip, float offset, float phase) {
    player->clip = clip;
    player->offset = offset;
    player->phase = phase;
    player->time = offset;
    ++player->plays;
}

void AnimationPlayer::Update(AnimationPlayer* player, const void* /*component*/, float step) {
    if (player->clip != 0) player->time += step;
}

void AnimationPlayer::Stop(AnimationPlayer* player) {
    player->clip = 0;
    player->time = 0.0f;
}
