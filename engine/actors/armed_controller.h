#pragma once

// A controller that arms a team's defences (an alarm post, a mounted weapon): an entity's
// attached state, with the team it serves, its switch (bit 4 of its flag byte: off) and its two
// arming flags (bits 7 and 6 of its arming byte).

#include <cstdint>

#include "engine/world/entity.h"

class ArmedController : public AttachedState {
public:
    static constexpr uint8_t kSwitchedOff = 0x10;
    static constexpr uint8_t kArmedA = 0x80;
    static constexpr uint8_t kArmedB = 0x40;

    ArmedController();
    static ClassDescriptor* Descriptor();
    static const TypeRecord* StaticType();
    // The entity's attached state when it is a valid armed controller; null otherwise and for null.
    static const ArmedController* Of(const WorldEntity* entity);

    uint8_t team = 0;
    uint8_t flagByte = 0;
    uint8_t armingByte = 0;
};
