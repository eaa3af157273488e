/*
 * Records what an animation player is handed: bindings by slot, the entity it is bound to and the
 * latest applied names. Construct builds in the caller's block, and Destroy clears the references
 * without freeing that block.
 */
#include "engine/animation/anim_player.h"

#include <new>

AnimPlayer* AnimPlayer::Construct(void* block) {
    return new (block) AnimPlayer{};
}

void AnimPlayer::Destroy(AnimPlayer* player) {
    player->bound.Clear();
    for (void*& mapping : player->mappings) mapping = nullptr;
}

void AnimPlayer::SetMapping(AnimPlayer* player, int32_t slot, void* binding) {
    if (slot >= 0 && slot < kSlotCount) player->mappings[slot] = binding;
}

void AnimPlayer::Bind(AnimPlayer* player, const WorldEntity* entity) {
    player->bound = EntityHandle::FromEntity(entity);
}

void AnimPlayer::Apply(AnimPlayer* player, uint64_t name) {
    // Wraps around: with eight places the ninth name, at applyCount 8, lands in slot 0 over the
    // first.
    player->applied[player->applyCount % kAppliedCapacity] = name;
    ++player->applyCount;
}
