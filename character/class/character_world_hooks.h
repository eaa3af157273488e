#pragma once

// What a character asks of the world it lives in. The world entity manager sits above
// characters (its pool holds them), so it registers these before main and a character
// reaches the world only through them; with none registered a character is in no world.

#include <cstdint>

class WorldEntity;
struct EntityHandle;
struct SharedWorldEntry;
struct InteractionRecord;

struct CharacterWorldHooks {
    // Takes the entity out of the world's pool; a destroyed character calls it.
    void (*removeEntity)(WorldEntity* entity);
    // Hands a shared world entry back to the world.
    void (*releaseSharedEntry)(SharedWorldEntry* entry);
    // A new shared world entry keyed by the owner, holding one reference; null without a world.
    SharedWorldEntry* (*acquireSharedEntry)(const EntityHandle& owner, uint8_t tag);
    // One more reference to an entry the caller holds.
    void (*addSharedReference)(SharedWorldEntry* entry, const EntityHandle& owner);
    // The handles of the pool's entities with the default filter, in pool order, up to the
    // maximum; the count.
    int32_t (*gatherHandles)(EntityHandle* out, int32_t maximum);
    // The world keeps its copy of the point the character holds (the empty record drops it).
    void (*storeInteractionRecord)(const EntityHandle& owner, const InteractionRecord& record);
    // Up to the maximum of the points other characters hold, of the team (255: any); the count.
    int32_t (*gatherInteractionRecords)(InteractionRecord* out, int32_t maximum, const EntityHandle& owner,
                                        uint8_t team);
    // Visits the world's live entities under the world lock taken shared, in pool order,
    // until the visit answers false.
    void (*visitLiveEntities)(bool (*visit)(WorldEntity* entity, void* context), void* context);
};

// Replaces every hook; returns true so a static initialiser can keep the call.
bool SetCharacterWorldHooks(const CharacterWorldHooks& hooks);
const CharacterWorldHooks& GetCharacterWorldHooks();
