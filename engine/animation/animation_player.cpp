/*
 * Runs a clip's clock from Play to Stop: time starts at the offset, grows by each step, and a
 * positive length ends the clip once that much has passed since the offset.
 */
#include "engine/animation/animation_player.h"

#include <atomic>

#include "engine/animation/target_params.h"

namespace {

std::atomic<uint32_t> g_lastPlayerId{0};

}  // namespace

void AnimationPlayer::Init(AnimationPlayer* player) {
    *player = AnimationPlayer{};
    uint32_t id = ++g_lastPlayerId;
    if (id == 0) id = ++g_lastPlayerId;  // the count wrapped; 0 names no player
    player->id = id;
}

void AnimationPlayer::Play(AnimationPlayer* player, uint64_t clip, const TargetParams& params, float offset,
                           float phase) {
    player->clip = clip;
    player->at = params.target;
    player->offset = offset;
    player->phase = phase;
    // A zero or negative second time becomes 0, which Update reads as no end.
    player->length = params.secondTime > 0.0f ? params.secondTime : 0.0f;
    player->time = offset;
    ++player->plays;
}

void AnimationPlayer::Update(AnimationPlayer* player, const void* /*component*/, float step) {
    if (player->clip == 0) return;
    player->time += step;
    // With offset 2 and length 3 the clip stops when time reaches 5.
    if (player->length > 0.0f && player->time - player->offset >= player->length) Stop(player);
}

void AnimationPlayer::Stop(AnimationPlayer* player) {
    player->clip = 0;
    player->time = 0.0f;
}
