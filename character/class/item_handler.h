#pragma once

// What a character's table gives for handling its items: whether it may equip one now, and
// the request to lower the item it holds, which the item code carries out.

#include <cstdint>

class ItemHandler {
public:
    static bool CanEquip(const ItemHandler* handler) { return handler->mayEquip != 0; }
    static void Lower(ItemHandler* handler) { handler->lowerRequested = 1; }

    uint8_t mayEquip = 1;
    uint8_t lowerRequested = 0;
};
