/*
 * Registers the item, fixed item and loot container classes, makes item entities and lets them go
 * from their holders. An item comes into being either through the world's spawn, which
 * ObjectRequest::Make also uses, or directly through the factory when it is carried. Both ways set
 * the item id in two places, the entity's nameHash and its component, and mark the entity as an
 * item. The release and request counters are atomics for the whole process.
 */
#include "engine/interaction/item_entity.h"

#include <atomic>

#include "engine/render/scene_node.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

std::atomic<int32_t> g_released{0};
std::atomic<int32_t> g_made{0};

void* CreateItem(void* /*argument*/, void* place) {
    return FactoryCreate<ItemEntity>(place);
}

void* CreateContainer(void* /*argument*/, void* place) {
    return FactoryCreate<LootContainerEntity>(place);
}

void* CreateFixedItem(void* /*argument*/, void* place) {
    return FactoryCreate<FixedItemEntity>(place);
}

// Filed at start-up: a spawn names these classes by hash alone.
[[maybe_unused]] const bool kItemClassesFiled =
    (ItemEntity::Descriptor(), LootContainerEntity::Descriptor(), FixedItemEntity::Descriptor(), true);

}  // namespace

// Does not ask who holds the item or whether it was released before: each call clears the holder
// and adds to the count. ReleaseItemFromHand makes the ownership check first.
void ItemObject::Release(ItemEntity* item, float value) {
    item->object.released = 1;
    item->object.releaseValue = value;
    item->object.holder.Clear();
    g_released.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseItemFromHand(WorldEntity* item, const WorldEntity* owner, int32_t handCode, uint64_t reason) {
    ItemEntity* entity = ItemEntity::Cast(item);
    // Only the present holder can let go, so a call naming a former owner changes nothing. The
    // null test on owner matters because a null owner would otherwise match wherever GetHolder
    // returns null.
    if (entity == nullptr || owner == nullptr || ItemObject::GetHolder(&entity->object) != owner) return;
    // Written only once the checks have passed, so a refused call keeps the code and reason of the
    // last real release.
    entity->releaseCode = handCode;
    entity->releaseReason = reason;
    ItemObject::Release(entity, 0.0f);
}

ItemEntity::ItemEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* ItemEntity::Descriptor() {
    return FiledDescriptor<ItemEntity, WorldEntity>(
        {kTypeHash, kWorldEntityTypeHash, CreateItem, sizeof(ItemEntity)});
}

ItemEntity* ItemEntity::Cast(WorldEntity* entity) {
    return CastByClass<ItemEntity>(entity, Descriptor());
}

FixedItemEntity::FixedItemEntity() {
    // The ItemEntity constructor has already run and set its own record; this replaces it with the
    // record of the derived class.
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* FixedItemEntity::Descriptor() {
    return FiledDescriptor<FixedItemEntity, ItemEntity>(
        {kTypeHash, ItemEntity::kTypeHash, CreateFixedItem, sizeof(FixedItemEntity)});
}

int32_t Item::GetState(const WorldEntity* item) {
    // Cast takes a mutable entity, hence the const_cast; the item is only read here.
    const ItemEntity* entity = ItemEntity::Cast(const_cast<WorldEntity*>(item));
    return entity != nullptr ? entity->state : 0;
}

ItemEntity* ItemEntity::Spawn(uint64_t itemId, const Transform& transform) {
    // Makes sure the class is filed before the spawn below names it by hash, even if this runs
    // before the start-up filing above.
    Descriptor();
    SpawnParams params;
    SpawnParams::ConstructAt(&params, kTypeHash, nullptr, transform);
    SpawnParams::Init(&params);
    ItemEntity* item = Cast(SpawnEntity(&params));
    if (item == nullptr) return nullptr;
    // From here on the item exists in the world; the id and the item mark are added after the
    // spawn, not by it.
    item->transform = transform;
    item->nameHash = itemId;
    item->component.itemId = itemId;
    Entity::MarkAsItem(item, true);
    return item;
}

ItemEntity* ItemEntity::MakeCarried(uint64_t itemId, const EntityHandle& holder) {
    // A carried item does not pass through SpawnEntity, so this function does its own setup,
    // including the scene node, and sets no transform.
    auto* item = static_cast<ItemEntity*>(FactoryCreate<ItemEntity>(nullptr));
    if (item == nullptr) return nullptr;
    item->engineOwned = 1;
    item->nameHash = itemId;
    item->component.itemId = itemId;
    // ReleaseItemFromHand later compares its owner argument with this holder.
    item->object.holder = holder;
    Entity::MarkAsItem(item, true);
    // A carried item is drawn with its holder: it has a scene node as a spawned entity has.
    SceneNode::Create(item);
    return item;
}

int32_t ItemEntity::ReleasedCount() {
    return g_released.load(std::memory_order_relaxed);
}

int32_t ItemEntity::MadeCount() {
    return g_made.load(std::memory_order_relaxed);
}

void ItemEntity::ResetCounts() {
    g_released.store(0, std::memory_order_relaxed);
    g_made.store(0, std::memory_order_relaxed);
}

void ItemEntity::HandleMessage(NamedMessage* message) {
    // Messages are not queued: after two of them only the second id remains, with the count raised
    // by 2.
    lastMessage = message->id;
    ++messages;
}

ItemEntity* ObjectRequest::Make(const ObjectRequest* request) {
    ItemEntity* item = ItemEntity::Spawn(request->itemId, request->transform);
    if (item == nullptr) return nullptr;
    item->requestType = request->type;
    // The request's owner is only noted here; it is not made the item's holder.
    item->requestOwner = request->owner;
    item->requestValue = request->value;
    item->requestFlags = request->flags;
    // Counted only after a successful spawn; items from direct Spawn or MakeCarried calls are not
    // included.
    g_made.fetch_add(1, std::memory_order_relaxed);
    return item;
}

void SetOwnerLink(WorldEntity* entity, void* link) {
    // Both classes are tried in turn, and an entity of neither is left unchanged. The link is
    // stored as a bare pointer.
    if (ItemEntity* item = ItemEntity::Cast(entity)) item->ownerLink = link;
    if (LootContainerEntity* container = LootContainerEntity::Cast(entity)) container->ownerLink = link;
}

LootContainerEntity::LootContainerEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* LootContainerEntity::Descriptor() {
    return FiledDescriptor<LootContainerEntity, WorldEntity>(
        {kTypeHash, kWorldEntityTypeHash, CreateContainer, sizeof(LootContainerEntity)});
}

LootContainerEntity* LootContainerEntity::Cast(WorldEntity* entity) {
    return CastByClass<LootContainerEntity>(entity, Descriptor());
}
