/*
 * Fixes the order in which a family of props runs its own hooks around the base prop's, and offers
 * operations on entities found by name: adding and removing keyed entries and reading owner words.
 * Entries can carry a context from the player, made by a source function that is installed at run
 * time and shared through one atomic pointer.
 */
#include "entities/types/world_entity_family.h"

#include <atomic>

#include "engine/actors/attached_children.h"
#include "engine/world/world.h"

namespace {

std::atomic<KeyContextSource> g_keyContext{nullptr};

void* PlayerKeyContext() {
    WorldEntity* player = GetPlayerCharacter();
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces the source in between.
    const KeyContextSource source = g_keyContext.load(std::memory_order_acquire);
    return player != nullptr && source != nullptr ? source(player) : nullptr;
}

KeyedHolder* FindHolder(uint64_t entityName) {
    return Entity::CastToKeyedHolder(World::FindEntityByName(entityName));
}

}  // namespace

void FamilyPropEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    PropEntity::SpawnInit(out, params);
    // ReadParameters can count on a base spawn that did not stop with a code of 1 or more.
    if (out->code >= 1) return;
    ReadParameters(out, params);
}

void FamilyPropEntity::HandleMessage(NamedMessage* message) {
    // The class's own handler goes first; the prop sees only what it declines.
    if (!HandleOwnMessage(message)) PropEntity::HandleMessage(message);
}

void FamilyPropEntity::FrameUpdate() {
    PropEntity::FrameUpdate();
    UpdateOwn();
}

void FamilyPropEntity::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // Runs while the base's pointers still hold their old addresses.
    RelocateOwn(delta, oldBegin, oldEnd);
    PropEntity::Relocate(delta, oldBegin, oldEnd);
}

bool SetKeyContextSource(KeyContextSource source) {
    g_keyContext.store(source, std::memory_order_release);
    return true;
}

KeyContextSource GetKeyContextSource() {
    return g_keyContext.load(std::memory_order_acquire);
}

namespace WorldEntityFamily {

KeyedEntry* AddKeyedEntry(uint64_t entityName, uint64_t key, bool usePlayer) {
    KeyedHolder* holder = FindHolder(entityName);
    if (holder == nullptr) return nullptr;
    return KeyedHolder::Add(holder, key, usePlayer ? PlayerKeyContext() : nullptr);
}

KeyedEntry* AddOwnKeyedEntry(uint64_t entityName, uint64_t key) {
    KeyedHolder* holder = FindHolder(entityName);
    // Always passes the player's context, which is null when there is no player or no source.
    return holder != nullptr ? holder->AddOwn(key, PlayerKeyContext()) : nullptr;
}

bool RemoveKeyedEntry(uint64_t entityName, uint64_t key) {
    KeyedHolder* holder = FindHolder(entityName);
    return holder != nullptr && KeyedHolder::Remove(holder, key);
}

// A keyed holder is an owner record: the holder's owner word is its owner record's.
uint64_t* ReadOwnerReference(uint64_t* out, uint64_t entityName) {
    const OwnerRecordEntity* record = Entity::CastToOwnerRecord(World::FindEntityByName(entityName));
    *out = record != nullptr ? record->ownerWord : 0;
    return out;
}

// A null entity has no children, so it gets no call.
void BroadcastToChildren(const WorldEntity* entity, float value) {
    for (int32_t index = 0;; ++index) {
        // The walk ends at the first index without a child, so it relies on indices of this kind
        // having no gaps.
        AttachedChild* child = EntityChildren::GetByKind(entity, kBroadcastChildKind, index);
        if (child == nullptr) return;
        child->SetValue(value);
    }
}

bool TestFlag(const WorldEntity* entity) {
    // True when the bit is clear, not when it is set; a null entity gives false.
    return entity != nullptr && (entity->stateFlags & kFlagTestBit) == 0;
}

}  // namespace WorldEntityFamily
