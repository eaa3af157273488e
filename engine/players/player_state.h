#pragma once

// What game code asks of the player's character beyond its entity: whether it is active now,
// and its state flag set, a set of flags named by 64-bit hashes that the character's code raises
// and drops. The set lives beside the entity and goes with it.

#include <cstdint>

class WorldEntity;

namespace PlayerCharacter {

// True when the character exists, is not dormant and may act (not out of action). The two
// further arguments are the engine's and are not read.
bool IsActive(const WorldEntity* player, int32_t a, int32_t b);

}  // namespace PlayerCharacter

// An entity's state flag set, reached through FlagSet::Of; null stands for the empty set.
struct FlagSet {
    const WorldEntity* owner;

    // The entity's set (null for a null entity); asking makes no set.
    static const FlagSet* Of(const WorldEntity* entity);
    // True when the set holds the flag; false for null. The third argument is not read.
    static bool Test(const FlagSet* set, uint64_t flag, int32_t c);
    // Raises or drops a flag of the entity's set.
    static void Set(const WorldEntity* entity, uint64_t flag, bool raised);
    // Forgets the entity's set; the engine calls it when the entity is deleted.
    static void Release(const WorldEntity* entity);
    static void ResetAll();
};
