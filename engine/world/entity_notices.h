#pragma once

// What an entity is told beside its messages, as the engine keeps it: two named states, the
// notices and spawn values handed to it, and its parameter set (keyed vectors such as its
// sockets, and the entities it lists). The engine forgets them with the entity's other state.

#include <cstdint>

#include "engine/world/entity.h"

// Keyed vectors and listed entities of one entity; filled by its spawn or by tests. Named apart
// from the actors' ParameterSet (a set of 32-byte values): one name for two layouts would break
// the one-definition rule.
struct EntityParameterSet {
    static constexpr int32_t kCapacity = 16;
    struct Entry {
        uint64_t key;
        Vec4 value;
    };
    Entry entries[kCapacity] = {};
    int32_t count = 0;
    EntityHandle listed[kCapacity] = {};
    int32_t listedCount = 0;

    // False, nothing written, when the key is not in the set.
    static bool TryGet(const EntityParameterSet* set, uint64_t key, Vec4* out);
    // The vector under the key, or the zero vector.
    static Vec4 GetVector(const EntityParameterSet* set, uint64_t key);
    // False when the set is full; a key already there takes the new value.
    static bool Add(EntityParameterSet* set, uint64_t key, const Vec4& value);
    static bool AddEntity(EntityParameterSet* set, const EntityHandle& entity);
};

namespace Entity {

constexpr int32_t kNamedStates = 2;

void SetNamedState(WorldEntity* entity, int32_t index, bool on);
bool HasNamedState(const WorldEntity* entity, int32_t index);
// Clears both named states.
void ClearNamedStates(WorldEntity* entity);

// The notices and spawn values the entity took: how many, and the last one's values.
struct NoticeRecord {
    int32_t notices = 0;
    uint64_t notice[3] = {};
    int32_t spawnValues = 0;
    uint64_t spawnValue[2] = {};
};
void Notify(const WorldEntity* entity, uint64_t a, uint64_t b, uint64_t c);
void SetSpawnValue(const WorldEntity* entity, uint64_t a, uint64_t b);
NoticeRecord GetNotices(const WorldEntity* entity);

// The entity's parameter set (not owned), or null. Its socket set is the same set.
EntityParameterSet* GetParameterSet(const WorldEntity* entity);
inline EntityParameterSet* GetSocketSet(const WorldEntity* entity) {
    return GetParameterSet(entity);
}
void SetParameterSet(const WorldEntity* entity, EntityParameterSet* set);

}  // namespace Entity
