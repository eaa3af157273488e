#pragma once

#include <cstdint>

struct InteractiveEntity;

// An order to a character to use an interactive object: at once (delay 0) or stored for later.
struct CharacterUsedObjectOrder {
    InteractiveEntity* object = nullptr;
    uint32_t delay = 0;
    uint8_t firstArgument = 0;
    uint8_t secondArgument = 0;
    uint8_t interrupt = 0;
};
