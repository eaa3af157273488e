#pragma once

// The typed-object service: named entries an owner asks for, each holding a value object of a
// registered type. Entries and their values live in one container of fixed slots; a handle
// names a slot by its offset from the container's base and the id the slot had when the handle
// was taken, so a handle to a destroyed object goes stale instead of dangling.

#include <cstdint>
#include <source_location>

#include "engine/world/entity.h"

struct TypedObjectContainer;

// The type every value object's type derives from; the service registers it.
constexpr uint64_t kTypedValueType = 0x177061b8cb0bab24;

// The base every object of the service derives from first, so its address is the object's.
class TypedObjectBase {
public:
    virtual ~TypedObjectBase() = default;
    // The id the service gave the object's slot; a handle to it carries the same id.
    static int32_t GetId(const TypedObjectBase* object) { return object->objectId; }

    int32_t objectId = 0;
};

struct TypedHandle {
    TypedObjectContainer* container = nullptr;
    int32_t offset = 0;
    int32_t id = 0;

    // The object, or null for an empty or stale handle.
    static TypedObjectBase* Resolve(const TypedHandle* handle);
    // The same, and null too when the object's type does not derive from `type`.
    static TypedObjectBase* ResolveAs(const TypedHandle* handle, uint64_t type);
};

struct TypedObjectRequest {
    uint64_t name;
    EntityHandle owner;
    uint64_t type;  // the registered type of the entry's value object
    float floats[2];
    uint8_t kind;

    static void Init(TypedObjectRequest* request, uint64_t name, const WorldEntity* owner);
};

// An entry: its name, its owner and the handle of its value object.
class TypedObject : public TypedObjectBase {
public:
    uint64_t name = 0;
    EntityHandle owner;
    TypedHandle value;

    // A new entry with a value object of the request's type; null when the type is not
    // registered, its object does not fit a slot or the container is full.
    static TypedObject* Create(int32_t zero, const TypedObjectRequest* request,
                               std::source_location loc = std::source_location::current());
    static TypedObjectContainer* GetContainer(const TypedObject* object);
    // Destroys the entry and its value object; handles to either go stale.
    static void Destroy(TypedObject* object);
};

namespace TypedObjects {
// The registered type every value object's type derives from (kTypedValueType).
ClassDescriptor* ValueRoot();
// The base address handle offsets count from.
const void* Base(const TypedObjectContainer* container);
// The live entry the entity owns whose value object is of the type, or null.
TypedObject* FindOwned(const WorldEntity* owner, uint64_t type);
// Entries and value objects alive now, and destroyed so far.
int32_t LiveCount();
uint32_t DestroyedCount();
// Destroys every object (tests).
void Reset();
}  // namespace TypedObjects
