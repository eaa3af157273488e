#pragma once

// Entities placed for an asset: holders (an emitter that plays the asset itself) and
// listeners (an entity that reacts when the asset is played). Service 19 keeps each kind in a
// list that named events walk to reach the ones of their asset.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/world_groups.h"

class AssetHolderEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = HashTypeName("AssetHolderEntity");
    static constexpr uint64_t kParentHash = kWorldEntityTypeHash;

    AssetHolderEntity();
    static ClassDescriptor* Descriptor();
    static AssetHolderEntity* Cast(WorldEntity* entity);

    uint64_t assetKey = 0;
};

class AssetListenerEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = HashTypeName("AssetListenerEntity");
    static constexpr uint64_t kParentHash = kWorldEntityTypeHash;

    AssetListenerEntity();
    static ClassDescriptor* Descriptor();
    static AssetListenerEntity* Cast(WorldEntity* entity);

    uint64_t assetKey = 0;
};

// One of service 19's asset lists: handles of its members, which may go stale.
struct AssetEntityList {
    static constexpr int32_t kCapacity = 64;

    // Adds the entity once; false for null or a full list.
    static bool Join(AssetEntityList* list, const WorldEntity* entity);
    static void Reset(AssetEntityList* list);

    EntityHandle members[kCapacity];
    int32_t count;
};

AssetEntityList* GetAssetHolderList();
AssetEntityList* GetAssetListenerList();

// Calls visit for each live member of the list, in joining order, until it returns false.
void ForEachInWorldList(WorldGroupIterator* iterator, const AssetEntityList* list,
                        bool (*visit)(WorldEntity* entity, void* context), void* context, int32_t zero);
