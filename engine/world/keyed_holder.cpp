#include "engine/world/keyed_holder.h"

namespace {
constexpr uint64_t kOwnerRecordTypeHash = HashTypeName("OwnerRecordEntity");
constexpr uint64_t kKeyedHolderTypeHash = HashTypeName("KeyedHolder");
}  // namespace

ClassDescriptor* OwnerRecordEntity::Descriptor() {
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        WorldEntity::Descriptor();
        TypeRegistry::Register(&descriptor, nullptr, kOwnerRecordTypeHash, nullptr, 0, kWorldEntityTypeHash);
        return true;
    }();
    (void)registered;
    return &descriptor;
}

OwnerRecordEntity::OwnerRecordEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* KeyedHolder::Descriptor() {
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        OwnerRecordEntity::Descriptor();
        TypeRegistry::Register(&descriptor, nullptr, kKeyedHolderTypeHash, nullptr, 0, kOwnerRecordTypeHash);
        return true;
    }();
    (void)registered;
    return &descriptor;
}

KeyedHolder::KeyedHolder() {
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
        if (entry.key == 0 && free == nullptr) free = &entry;
    }
    if (free == nullptr) return nullptr;
    *free = {key, context};
    return free;
}

bool KeyedHolder::Remove(KeyedHolder* holder, uint64_t key) {
    for (KeyedEntry& entry : holder->entries) {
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

namespace Entity {

KeyedHolder* CastToKeyedHolder(WorldEntity* entity) {
    if (entity == nullptr || !IsOfClass(entity->typeRecord, KeyedHolder::Descriptor())) return nullptr;
    return static_cast<KeyedHolder*>(entity);
}

OwnerRecordEntity* CastToOwnerRecord(WorldEntity* entity) {
    if (entity == nullptr || !IsOfClass(entity->typeRecord, OwnerRecordEntity::Descriptor())) return nullptr;
    return static_cast<OwnerRecordEntity*>(entity);
}

}  // namespace Entity
