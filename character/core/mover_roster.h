#pragma once

// The mover registry's entries with their entities resolved and cast: every separation walk of
// a frame reads this one list instead of resolving each entry again. It is drawn again when the
// registry, a handle slot or the frame memory changes.

#include <cstdint>

#include "engine/motion/mover_registry.h"

class Character;

struct MoverRosterEntry {
    MoverView view;
    WorldEntity* actor;          // the entry's entity as an actor; null when it is none
    const Character* character;  // the actor as a character; null when it is none
};

struct MoverRoster {
    int32_t count;
    const MoverRosterEntry* entries;

    // The list for the registry as it stands; null when the frame memory cannot hold one: the
    // caller then resolves the registry's entries itself.
    static const MoverRoster* Current();
};
