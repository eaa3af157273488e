#pragma once

// What follows a special item action while its player plays: the item and the two words the
// action started with. Once the player has ended, the helper lets the item go.

#include <cstdint>

#include "engine/animation/anim_action_player.h"

struct ItemActionHelper {
    const void* item = nullptr;  // not owned; the item the action was started with
    int32_t words[2] = {};
    uint8_t active = 0;
    uint32_t steps = 0;

    static void Start(ItemActionHelper* helper, const void* item, int32_t a, int32_t b) {
        helper->item = item;
        helper->words[0] = a;
        helper->words[1] = b;
        helper->active = 1;
    }
    static void Update(ItemActionHelper* helper, const AnimActionPlayer* player) {
        if (helper->active == 0) return;
        if (!AnimActionPlayer::IsPlaying(player)) {
            *helper = ItemActionHelper{};
            return;
        }
        ++helper->steps;
    }
};
