#pragma once

// What a character's table gives for handling its items: whether it may equip one now, and
// the request to lower the item it holds, which the item code carries out.

#include <cstdint>

#include "engine/core/game_time.h"

class ItemHandler {
public:
    static bool CanEquip(const ItemHandler* handler) { return handler->mayEquip != 0; }
    static void Lower(ItemHandler* handler) { handler->lowerRequested = 1; }

    // The two firing operations: the item fires in mode A or B for the duration (0 readies it
    // in mode A without firing); the handler keeps the mode, the duration and how often.
    static void OperationA(ItemHandler* handler, GameTime duration) { Fire(handler, 1, duration); }
    static void OperationB(ItemHandler* handler, GameTime duration) { Fire(handler, 2, duration); }
    static void Fire(ItemHandler* handler, int32_t mode, GameTime duration) {
        handler->lowerRequested = 0;
        handler->fireMode = mode;
        handler->fireDuration = duration;
        if (duration > 0) ++handler->fireCount;
    }

    // A module's stop of the item's running action, and its per-tick update of the action.
    static void StopAction(ItemHandler* handler) {
        handler->fireMode = 0;
        handler->fireDuration = 0;
        ++handler->stopCount;
    }
    static void Update(ItemHandler* handler) { ++handler->updateCount; }

    uint8_t mayEquip = 1;
    uint8_t lowerRequested = 0;
    int32_t fireMode = 0;
    GameTime fireDuration = 0;
    uint32_t fireCount = 0;
    uint32_t stopCount = 0;
    uint32_t updateCount = 0;
};
