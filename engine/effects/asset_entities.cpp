/*
 * Files two entity classes with the type registry and keeps one fixed-size list of handles for
 * each. Join fills a list, ForEachInWorldList walks it and Reset empties it. The lists hold
 * handles rather than pointers, so a member may leave the world without leaving its list, and the
 * walk skips it.
 */
#include "engine/effects/asset_entities.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

void* CreateHolder(void* /*argument*/, void* place) {
    return FactoryCreate<AssetHolderEntity>(place);
}

void* CreateListener(void* /*argument*/, void* place) {
    return FactoryCreate<AssetListenerEntity>(place);
}

AssetEntityList g_holders{};
AssetEntityList g_listeners{};

}  // namespace

AssetHolderEntity::AssetHolderEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* AssetHolderEntity::Descriptor() {
    return FiledDescriptor<AssetHolderEntity, WorldEntity>(
        {kTypeHash, kParentHash, CreateHolder, sizeof(AssetHolderEntity)});
}

AssetHolderEntity* AssetHolderEntity::Cast(WorldEntity* entity) {
    return CastByClass<AssetHolderEntity>(entity, Descriptor());
}

AssetListenerEntity::AssetListenerEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* AssetListenerEntity::Descriptor() {
    return FiledDescriptor<AssetListenerEntity, WorldEntity>(
        {kTypeHash, kParentHash, CreateListener, sizeof(AssetListenerEntity)});
}

AssetListenerEntity* AssetListenerEntity::Cast(WorldEntity* entity) {
    return CastByClass<AssetListenerEntity>(entity, Descriptor());
}

bool AssetEntityList::Join(AssetEntityList* list, const WorldEntity* entity) {
    if (entity == nullptr) return false;
    const EntityHandle handle = entity->GetHandle();
    // The search for a duplicate comes before the capacity test, so an entity already in a full
    // list still gets true.
    for (int32_t i = 0; i < list->count; ++i)
        if (list->members[i] == handle) return true;
    if (list->count >= kCapacity) return false;
    list->members[list->count++] = handle;
    return true;
}

void AssetEntityList::Reset(AssetEntityList* list) {
    // The old handles stay in the array; with the count at 0 nothing reads them, and later joins
    // overwrite them.
    list->count = 0;
}

AssetEntityList* GetAssetHolderList() {
    return &g_holders;
}

AssetEntityList* GetAssetListenerList() {
    return &g_listeners;
}

void ForEachInWorldList(WorldGroupIterator* iterator, const AssetEntityList* list,
                        bool (*visit)(WorldEntity* entity, void* context), void* context, int32_t /*zero*/) {
    // A copy of the members at the start: a visit may join or leave.
    const AssetEntityList members = *list;
    // Since the copy is walked, an entity that joins during the walk waits for the next one, and
    // one that is taken off the list is still visited while its handle resolves.
    for (int32_t i = 0; i < members.count; ++i) {
        WorldEntity* entity = members.members[i].Resolve();
        if (entity == nullptr) continue;
        // Counted before the visit, so the member that stops the walk is included: with three
        // members, the second gone and the third returning false, visited rises by 2.
        if (iterator != nullptr) ++iterator->visited;
        if (!visit(entity, context)) return;
    }
}
