#pragma once

// The pool records whose entities are of the two ally classes, in pool order: every
// character's ally walk of a frame reads this one list instead of walking the whole pool. It is
// drawn again when the pool's occupancy, a handle slot or the frame memory changes; whether a
// record passes the walk's filter is still asked of each record when it is read.

#include <cstdint>

struct EntityPoolRecord;
struct InteractionRecord;
class WorldEntity;
class WorldEntityManager;

struct AllyRoster {
    int32_t count;
    const EntityPoolRecord** records;
    // Of each record's entity, the interaction record the manager's lookup by handle finds: that
    // of the first record in pool order with the same handle.
    const InteractionRecord** interactions;

    // The list for the manager's pool as it stands; the caller holds the world lock. Null when
    // the frame memory cannot hold a list: the caller then walks the pool itself.
    static const AllyRoster* Current(WorldEntityManager* manager);
};

// Whether the entity is of one of the two classes an ally list takes.
bool IsAllyClass(WorldEntity* entity);
