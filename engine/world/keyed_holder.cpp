/*
 * Keeps contexts under 64-bit keys in a holder's fixed array, and describes the two entity classes
 * so that an entity can be cast to them. Key 0 marks a free entry, so adding, removing and finding
 * all refuse it. The entries are in no order and may have gaps, which is why each operation scans
 * the array.
 */
#include "engine/world/keyed_holder.h"

#include "engine/world/registered_class.h"

namespace {
constexpr uint64_t kOwnerRecordTypeHash = HashTypeName("OwnerRecordEntity");
constexpr uint64_t kKeyedHolderTypeHash = HashTypeName("KeyedHolder");
}  // namespace

ClassDescriptor* OwnerRecordEntity::Descriptor() {
    return FiledDescriptor<OwnerRecordEntity, WorldEntity>(
        {kOwnerRecordTypeHash, kWorldEntityTypeHash, nullptr, 0});
}

OwnerRecordEntity::OwnerRecordEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* KeyedHolder::Descriptor() {
    return FiledDescriptor<KeyedHolder, OwnerRecordEntity>(
        {kKeyedHolderTypeHash, kOwnerRecordTypeHash, nullptr, 0});
}

KeyedHolder::KeyedHolder() {
    // Runs after the OwnerRecordEntity constructor and replaces the type record that one set.
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

KeyedEntry* KeyedHolder::Add(KeyedHolder* holder, uint64_t key, void* context) {
    if (key == 0) return nullptr;
    KeyedEntry* free = nullptr;
    for (KeyedEntry& entry : holder->entries) {
        if (entry.key == key) {
            entry.context = context;
            return &entry;
        }
        // The first free entry is only remembered, since the key may still sit further on. With
        // keys {5, 0, 9}, adding 9 must reach the third entry; filling the gap at once would store
        // 9 twice.
        if (entry.key == 0 && free == nullptr) free = &entry;
    }
    if (free == nullptr) return nullptr;
    *free = {key, context};
    return free;
}

bool KeyedHolder::Remove(KeyedHolder* holder, uint64_t key) {
    for (KeyedEntry& entry : holder->entries) {
        // Without the zero test, key 0 would match a free entry and report a removal.
        if (key == 0 || entry.key != key) continue;
        entry = KeyedEntry{};
        return true;
    }
    return false;
}

const KeyedEntry* KeyedHolder::Find(const KeyedHolder* holder, uint64_t key) {
    for (const KeyedEntry& entry : holder->entries) {
        if (key != 0 && entry.key == key) return &entry;
    }
    return nullptr;
}

void KeyedHolder::Refresh(KeyedHolder* holder) {
    if (holder != nullptr) ++holder->refreshCount;
}

void KeyedHolder::NotifyChanged(KeyedHolder* holder) {
    if (holder != nullptr) ++holder->changeCount;
}

namespace Entity {

KeyedHolder* CastToKeyedHolder(WorldEntity* entity) {
    return CastByClass<KeyedHolder>(entity, KeyedHolder::Descriptor());
}

KeyedHolder* GetKeyedHolder(WorldEntity* entity) {
    return CastToKeyedHolder(entity);
}

OwnerRecordEntity* CastToOwnerRecord(WorldEntity* entity) {
    return CastByClass<OwnerRecordEntity>(entity, OwnerRecordEntity::Descriptor());
}

}  // namespace Entity
