/*
 * Builds, finds and destroys pairs of objects, an entry and its value, inside one fixed array of
 * slots. Create takes a slot for each and links them by a handle in the entry; Destroy follows
 * that handle to take both down. A slot is live while its id is non-zero, and its recorded type is
 * 0 for an entry. The container's mutex guards the slots and their tables, and the slot helpers
 * expect the caller to hold it.
 */
#include "engine/world/typed_object.h"

#include <cstddef>
#include <mutex>
#include <new>

namespace {

// An entry and its value take a slot each, so 64 slots hold at most 32 pairs.
constexpr int32_t kSlotCount = 64;
constexpr size_t kSlotSize = 128;

class TypedValueRoot : public TypedObjectBase {};

struct Slot {
    alignas(32) unsigned char bytes[kSlotSize];
};

}  // namespace

struct TypedObjectContainer {
    std::mutex mutex;
    Slot slots[kSlotCount];
    // Runs parallel to the slots: 0 marks a free slot, anything else is the id that a handle must
    // match.
    int32_t ids[kSlotCount] = {};
    uint64_t types[kSlotCount] = {};
    int32_t nextId = 0;
    uint32_t destroyed = 0;
};

namespace {

TypedObjectContainer& Container() {
    static TypedObjectContainer container;
    return container;
}

ClassDescriptor* RootDescriptor() {
    static ClassDescriptor descriptor{};
    // The static initialiser runs once, so the descriptor is registered a single time however
    // often this is called.
    static const bool registered = [] {
        TypeRegistry::Register(&descriptor, nullptr, kTypedValueType, nullptr, sizeof(TypedValueRoot), 0);
        return true;
    }();
    (void)registered;
    return &descriptor;
}
// Calling it during static initialisation registers the root type even if nothing asks for
// ValueRoot.
[[maybe_unused]] ClassDescriptor* const g_rootRegistered = RootDescriptor();

int32_t SlotOf(int64_t offset) {
    // Only exact slot starts inside the array pass: 384 gives slot 3, while 130 and 8192 (one past
    // the last slot) give -1.
    if (offset < 0 || offset % static_cast<int64_t>(kSlotSize) != 0) return -1;
    const int64_t slot = offset / static_cast<int64_t>(kSlotSize);
    return slot < kSlotCount ? static_cast<int32_t>(slot) : -1;
}

// A free slot taken for the type; -1 when the container is full.
int32_t TakeSlot(TypedObjectContainer& container, uint64_t type) {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        if (container.ids[i] != 0) continue;
        // Ids run from 1 to INT32_MAX and then wrap to 1, skipping 0 because that means free. A
        // reused slot thus gets a new id, and older handles to it stop matching.
        container.nextId = container.nextId == INT32_MAX ? 1 : container.nextId + 1;
        container.ids[i] = container.nextId;
        container.types[i] = type;
        return i;
    }
    return -1;
}

void FreeSlot(TypedObjectContainer& container, int32_t slot) {
    container.ids[slot] = 0;
    container.types[slot] = 0;
    ++container.destroyed;
}

TypedHandle HandleOf(TypedObjectContainer& container, int32_t slot) {
    return TypedHandle{&container, slot * static_cast<int32_t>(kSlotSize), container.ids[slot]};
}

// The slot the live handle names, or -1; the caller holds the container's lock.
int32_t LiveSlot(const TypedHandle* handle) {
    // Id 0 has to be refused here, or an empty handle would match a free slot, whose id is also 0.
    if (handle == nullptr || handle->container == nullptr || handle->id == 0) return -1;
    const int32_t slot = SlotOf(handle->offset);
    return slot >= 0 && handle->container->ids[slot] == handle->id ? slot : -1;
}

void DestroySlot(TypedObjectContainer& container, int32_t slot) {
    // The virtual destructor reaches the real type through the base, which works only if
    // TypedObjectBase sits at the very start of the slot.
    std::launder(reinterpret_cast<TypedObjectBase*>(container.slots[slot].bytes))->~TypedObjectBase();
    FreeSlot(container, slot);
}

}  // namespace

TypedObjectBase* TypedHandle::Resolve(const TypedHandle* handle) {
    if (handle == nullptr || handle->container == nullptr) return nullptr;
    // The lock covers only the lookup; the returned pointer is good until the object is destroyed.
    std::lock_guard<std::mutex> hold(handle->container->mutex);
    const int32_t slot = LiveSlot(handle);
    if (slot < 0) return nullptr;
    return std::launder(reinterpret_cast<TypedObjectBase*>(handle->container->slots[slot].bytes));
}

TypedObjectBase* TypedHandle::ResolveAs(const TypedHandle* handle, uint64_t type) {
    if (handle == nullptr || handle->container == nullptr) return nullptr;
    uint64_t own = 0;
    {
        // The type is copied out in a scope of its own because Resolve takes the same
        // non-recursive mutex below; holding it across that call would deadlock.
        std::lock_guard<std::mutex> hold(handle->container->mutex);
        const int32_t slot = LiveSlot(handle);
        if (slot < 0) return nullptr;
        own = handle->container->types[slot];
    }
    TypeRegistry::Build();
    ClassDescriptor* ownClass = TypeRegistry::Find(own);
    ClassDescriptor* target = TypeRegistry::Find(type);
    if (ownClass == nullptr || !IsOfClass(TypeRegistry::RecordOf(ownClass), target)) return nullptr;
    // The lock was released during the class check, so the handle is resolved afresh and gives
    // null if the object went away meanwhile.
    return Resolve(handle);
}

void TypedObjectRequest::Init(TypedObjectRequest* request, uint64_t name, const WorldEntity* owner) {
    *request = TypedObjectRequest{};
    request->name = name;
    if (owner != nullptr) request->owner = owner->GetHandle();
}

TypedObject* TypedObject::Create(int32_t /*zero*/, const TypedObjectRequest* request, std::source_location) {
    ClassDescriptor* valueClass = request != nullptr ? TypeRegistry::Find(request->type) : nullptr;
    if (valueClass == nullptr || valueClass->factory == nullptr) return nullptr;
    TypedObjectContainer& container = Container();
    // Held until the entry is complete, since a taken slot looks live before an object exists in
    // it. The value's factory therefore must not call back into functions that take this lock.
    std::lock_guard<std::mutex> hold(container.mutex);
    const int32_t entrySlot = TakeSlot(container, 0);
    if (entrySlot < 0) return nullptr;
    const int32_t valueSlot = TakeSlot(container, request->type);
    void* value = valueSlot < 0 ? nullptr
                                : TypeRegistry::Create(request->type, nullptr,
                                                       container.slots[valueSlot].bytes, kSlotSize);
    if (value == nullptr) {
        // Nothing was constructed in either slot, so they are only released; DestroySlot would run
        // a destructor on raw bytes.
        if (valueSlot >= 0) FreeSlot(container, valueSlot);
        FreeSlot(container, entrySlot);
        return nullptr;
    }
    // The object gets the same id as its slot, so GetId agrees with the id in a handle to it.
    static_cast<TypedObjectBase*>(value)->objectId = container.ids[valueSlot];
    TypedObject* entry = new (container.slots[entrySlot].bytes) TypedObject();
    entry->objectId = container.ids[entrySlot];
    entry->name = request->name;
    entry->owner = request->owner;
    entry->value = HandleOf(container, valueSlot);
    return entry;
}

TypedObjectContainer* TypedObject::GetContainer(const TypedObject* object) {
    return object != nullptr ? &Container() : nullptr;
}

void TypedObject::Destroy(TypedObject* object) {
    if (object == nullptr) return;
    TypedObjectContainer& container = Container();
    std::lock_guard<std::mutex> hold(container.mutex);
    const int32_t valueSlot = LiveSlot(&object->value);
    // The entry's slot is worked out from its address: an object 256 bytes past the base is in
    // slot 2. An address below the base gives a negative offset, which SlotOf rejects.
    const int64_t offset = static_cast<int64_t>(reinterpret_cast<uintptr_t>(object) -
                                                reinterpret_cast<uintptr_t>(container.slots[0].bytes));
    const int32_t entrySlot = SlotOf(offset);
    if (entrySlot < 0 || container.ids[entrySlot] == 0) return;
    // The entry's handle does not own the value, so destroying the entry alone would leave the
    // value's slot taken.
    if (valueSlot >= 0) DestroySlot(container, valueSlot);
    DestroySlot(container, entrySlot);
}

namespace TypedObjects {

const void* Base(const TypedObjectContainer* container) {
    return container != nullptr ? container->slots[0].bytes : nullptr;
}

TypedObject* FindOwned(const WorldEntity* owner, uint64_t type) {
    if (owner == nullptr) return nullptr;
    TypedObjectContainer& container = Container();
    std::lock_guard<std::mutex> hold(container.mutex);
    const EntityHandle handle = owner->GetHandle();
    for (int32_t i = 0; i < kSlotCount; ++i) {
        // Entries are the live slots of no type of their own.
        if (container.ids[i] == 0 || container.types[i] != 0) continue;
        auto* entry = std::launder(reinterpret_cast<TypedObject*>(container.slots[i].bytes));
        const int32_t valueSlot = LiveSlot(&entry->value);
        // The value's type must equal the requested one exactly; a derived type does not match
        // here, unlike in ResolveAs. With several matches the lowest slot wins.
        if (entry->owner == handle && valueSlot >= 0 && container.types[valueSlot] == type) return entry;
    }
    return nullptr;
}

int32_t LiveCount() {
    TypedObjectContainer& container = Container();
    std::lock_guard<std::mutex> hold(container.mutex);
    int32_t live = 0;
    for (int32_t id : container.ids) live += id != 0 ? 1 : 0;
    return live;
}

uint32_t DestroyedCount() {
    TypedObjectContainer& container = Container();
    std::lock_guard<std::mutex> hold(container.mutex);
    return container.destroyed;
}

void Reset() {
    TypedObjectContainer& container = Container();
    std::lock_guard<std::mutex> hold(container.mutex);
    // Entries and values are each destroyed through their own slot, so no handle is followed. The
    // id counter and the destroyed count carry on, which keeps earlier handles stale when slots
    // are reused.
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (container.ids[i] != 0) DestroySlot(container, i);
}

}  // namespace TypedObjects

ClassDescriptor* TypedObjects::ValueRoot() {
    return RootDescriptor();
}
