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
    // A module's first command as it takes its character over; the item code carries it out.
    static void CommandA(ItemHandler* handler) { ++handler->commandACount; }

    // An equip: the handler takes the item's id (false, nothing kept, while it may not equip),
    // then activates it in the mode, flagged or not, or by its alternate activation.
    static bool TakeItem(ItemHandler* handler, uint64_t id) {
        if (handler->mayEquip == 0) return false;
        handler->takenItem = id;
        return true;
    }
    static void Activate(ItemHandler* handler, int32_t mode, bool flagged, float x, bool value) {
        handler->activeMode = mode;
        handler->activeFlagged = flagged ? 1 : 0;
        handler->activeX = x;
        handler->activeValue = value ? 1 : 0;
        handler->alternate = 0;
        ++handler->activations;
    }
    static void ActivateAlt(ItemHandler* handler, int32_t mode, int32_t a, int32_t b, float x, bool value) {
        (void)a, (void)b;
        Activate(handler, mode, false, x, value);
        handler->alternate = 1;
    }

    uint8_t mayEquip = 1;
    uint64_t takenItem = 0;
    int32_t activeMode = 0;
    uint8_t activeFlagged = 0;
    uint8_t activeValue = 0;
    uint8_t alternate = 0;
    float activeX = 0.0f;
    uint32_t activations = 0;
    uint8_t lowerRequested = 0;
    int32_t fireMode = 0;
    GameTime fireDuration = 0;
    uint32_t fireCount = 0;
    uint32_t stopCount = 0;
    uint32_t updateCount = 0;
    uint32_t commandACount = 0;
};
