#pragma once

// Engine entity classes that keep values for others: an owner record, which names its owner in
// one word, and a keyed holder, an owner record that also keeps entries under 64-bit keys, each
// with the context it was added with.

#include <cstdint>

#include "engine/world/entity.h"

class OwnerRecordEntity : public WorldEntity {
public:
    OwnerRecordEntity();
    static ClassDescriptor* Descriptor();

    uint64_t ownerWord = 0;
};

struct KeyedEntry {
    uint64_t key = 0;  // 0: the entry is free
    void* context = nullptr;
};

class KeyedHolder : public OwnerRecordEntity {
public:
    static constexpr int32_t kCapacity = 16;

    KeyedHolder();
    static ClassDescriptor* Descriptor();

    // Stores the context under the key (replacing an earlier one): the entry, or null when
    // every entry holds another key or the key is 0.
    static KeyedEntry* Add(KeyedHolder* holder, uint64_t key, void* context);
    // Whether an entry under the key was there to remove.
    static bool Remove(KeyedHolder* holder, uint64_t key);
    static const KeyedEntry* Find(const KeyedHolder* holder, uint64_t key);
    // The holder's own way of adding; a plain holder adds as Add does.
    virtual KeyedEntry* AddOwn(uint64_t key, void* context) { return Add(this, key, context); }
    // The holder's own test (whether the object it stands for is ready for use).
    virtual bool Test() const { return passesTest != 0; }
    // Brings the holder up to date with what it keeps for its owner; counted here.
    static void Refresh(KeyedHolder* holder);
    // Tells the holder its entries were changed by someone else; counted here.
    static void NotifyChanged(KeyedHolder* holder);

    KeyedEntry entries[kCapacity];
    uint8_t passesTest = 1;
    int32_t refreshCount = 0;
    int32_t changeCount = 0;
};

namespace Entity {
// The entity as a keyed holder or an owner record, or null (null for null).
KeyedHolder* CastToKeyedHolder(WorldEntity* entity);
OwnerRecordEntity* CastToOwnerRecord(WorldEntity* entity);
// The entity's keyed holder: the entity itself when it is one, else null.
KeyedHolder* GetKeyedHolder(WorldEntity* entity);
}  // namespace Entity
