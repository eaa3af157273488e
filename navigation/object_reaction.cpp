/*
 * Holds a fixed table of reactions tied to world objects and spawns the typed object that a
 * reaction's definition names for a state. Attach fills the table, Find gives a pointer into it,
 * and Trigger works on the reaction it is handed. A found pointer names the same reaction only
 * until its slot is reused or Reset runs.
 */
#include "navigation/object_reaction.h"

#include "character/class/typed_objects.h"

namespace {

ObjectReaction g_reactions[ObjectReactions::kCapacity];
int32_t g_reactionCount = 0;

// Without the null test, a stale handle, which resolves to null, would match a null entity.
bool NamesEntity(const EntityHandle& handle, const WorldEntity* entity) {
    return entity != nullptr && handle.Resolve() == entity;
}

}  // namespace

WorldEntity* ObjectReaction::Trigger(ObjectReaction* reaction, int32_t state) {
    if (reaction == nullptr || reaction->definition == nullptr || state < 0 ||
        state >= ObjectReactionDefinition::kStateCount)
        return nullptr;
    const WorldEntity* object = reaction->object.Resolve();
    const uint64_t key = reaction->definition->reactionRecords[state];
    if (object == nullptr || key == 0) return nullptr;
    TypedObjectDescription description;
    description.transform = object->transform;
    description.recordKey = key;
    // A key without a data record still goes to the spawn, just without options taken from a
    // record.
    if (const void* record = LookupDataRecord(key))
        TakeSpawnOptions(&description, *static_cast<const TypedObjectRecord*>(record));
    TypedObjectEntity* spawned = SpawnTypedObject(description);
    if (spawned == nullptr) return nullptr;
    // Recorded only after a successful spawn, so a failed call leaves the reaction as it was.
    reaction->triggered = 1;
    reaction->triggeredState = state;
    reaction->spawned = spawned->GetHandle();
    return spawned;
}

bool ObjectReactions::Attach(const ObjectReaction& reaction) {
    for (int32_t i = 0; i < g_reactionCount; ++i) {
        // Objects that are gone are noticed only here, so their slots stay counted until a later
        // Attach reuses them.
        if (g_reactions[i].object.Resolve() == nullptr) {
            g_reactions[i] = reaction;  // the slot of an object that is gone
            return true;
        }
    }
    if (g_reactionCount >= kCapacity) return false;
    g_reactions[g_reactionCount++] = reaction;
    return true;
}

ObjectReaction* ObjectReactions::Find(const WorldEntity* object) {
    for (int32_t i = 0; i < g_reactionCount; ++i)
        if (NamesEntity(g_reactions[i].object, object)) return &g_reactions[i];
    return nullptr;
}

void ObjectReactions::Reset() {
    for (int32_t i = 0; i < g_reactionCount; ++i) g_reactions[i] = ObjectReaction{};
    g_reactionCount = 0;
}
