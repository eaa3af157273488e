#pragma once

// The world's static team entity sets. Each set is bound to a mask of teams: an entity whose
// team the mask takes is added as it enters the world's pool and dropped as it leaves. The
// frame snapshot reads sets B and G; the entity interface's named lookup hands sets out by name.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"

struct TeamEntitySet;

// The set's operations: which entering entities a set of this kind takes.
class TeamEntitySetKind {
public:
    virtual ~TeamEntitySetKind() = default;
    virtual bool Takes(const TeamEntitySet* set, uint8_t team) const = 0;
};

// The first kind takes the teams of its mask. The second kind keeps a value in the mask's
// place and takes no entity by team.
const TeamEntitySetKind* GetTeamMaskSetKind();
const TeamEntitySetKind* GetFixedValueSetKind();

struct TeamEntitySet {
    static constexpr int32_t kCapacity = 128;

    const TeamEntitySetKind* kind;
    SpinLock lock;
    uint64_t count;
    EntityHandle entries[kCapacity];
    uint8_t value;
    uint32_t teamMask;  // bit t: the set takes team t
    uint8_t flag;

    // Adds the entity when the set's kind takes its team; an entity held already counts as
    // added. False for a null entity, a team the set does not take, or a full set.
    static bool Add(TeamEntitySet* set, WorldEntity* entity);
    // Drops the handle, keeping the order of the others; false when the set does not hold it.
    static bool Remove(TeamEntitySet* set, const EntityHandle& handle);
    static bool Holds(TeamEntitySet* set, const EntityHandle& handle);
    // Copies up to `capacity` entries in index order, under the set's lock; returns how many.
    static int32_t CopyEntries(TeamEntitySet* set, EntityHandle* out, int32_t capacity);
    static int32_t Count(TeamEntitySet* set);
};

namespace TeamEntitySets {

TeamEntitySet* GetSetA();
TeamEntitySet* GetSetB();
TeamEntitySet* GetSetC();
TeamEntitySet* GetSetD();
TeamEntitySet* GetSetE();
TeamEntitySet* GetSetF();
TeamEntitySet* GetSetG();

constexpr int32_t kSetCount = 7;
// Sets A to G in order.
TeamEntitySet* GetSet(int32_t index);

// An entity that entered the world's pool goes to every set that takes its team.
void EnterEntity(WorldEntity* entity);
// A handle that left the pool leaves every set.
void LeaveEntity(const EntityHandle& handle);

// Every set back to its start values: the world empties them with its pool.
void Reset();

}  // namespace TeamEntitySets
