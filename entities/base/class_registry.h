#pragma once

// Class registration conventions: every class the engine can create is registered under
// its 64-bit type hash with its parent's, from a static initialiser, through RegisterClass
// (the registration test finds every such call in the sources). Checked casts test the
// target class's bit in the object's TypeRecord.

#include <cstdint>
#include <cstdlib>

#include "engine/world/entity.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"

// Roots of the entity classes.
constexpr uint64_t kEntityBaseType = 0x1fb00af329d6b0c2;        // classes deriving from EntityBase directly
constexpr uint64_t kPropEntityType = 0x7aba5786dc9b78ca;        // PropEntity, the plain prop
constexpr uint64_t kRegisteredObjectType = 0x275e8941632a9afa;  // RegisteredObject

// The factory of an abstract class: null whatever it is given.
inline void* AbstractFactory(void* /*argument*/, void* /*place*/) {
    return nullptr;
}

// The factory of a concrete class T.
template <typename T>
void* ClassFactoryOf(void* /*argument*/, void* place) {
    return FactoryCreate<T>(place);
}

// Registers T (its static `descriptor`) and undoes the registration at exit. Returns true
// so it can initialise a namespace-scope constant.
template <typename T>
bool RegisterClass(uint64_t typeHash, uint64_t parentHash, uint32_t registrationWord, ClassFactory factory,
                   const void* constRecord = nullptr) {
    TypeRegistry::Register(&T::descriptor, constRecord, typeHash, factory, registrationWord, parentHash);
    std::atexit([] { T::descriptor.Destroy(); });
    return true;
}

// The object when it is not null and its class record carries T's class bit; else null.
template <typename T>
T* CheckedCast(WorldEntity* object) {
    return CastByClass<T>(object, &T::descriptor);
}

template <typename T>
const T* CheckedCast(const WorldEntity* object) {
    return CheckedCast<T>(const_cast<WorldEntity*>(object));
}

// The untyped entry point: the pointer is taken as a world entity.
template <typename T>
T* CheckedCastAny(void* object) {
    return CheckedCast<T>(static_cast<WorldEntity*>(object));
}

// The class's TypeRecord with its membership built.
template <typename T>
const TypeRecord* ClassRecord() {
    return TypeRegistry::RecordOf(&T::descriptor);
}
