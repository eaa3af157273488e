#pragma once

// The face every registered class shows the rest of the code, from one place: its descriptor,
// filed in the type registry the first time it is asked for (its parent's first, so the
// parent is known when the class is), and the checked cast that answers an object of the
// class, or of a class derived from it, and null for anything else.

#include <cstdint>
#include <type_traits>

#include "engine/world/entity.h"

// What a class is filed with: its hash, its parent's (0 for a root), the factory the registry
// builds it with (null for a class it never builds) and its registration word.
struct ClassFiling {
    uint64_t typeHash;
    uint64_t parentHash;
    ClassFactory factory;
    uint32_t registrationWord;
};

// The descriptor of `Class`, filed once under `filing` on the first call; `Parent` (void for
// none) is asked for its descriptor first.
template <typename Class, typename Parent = void>
ClassDescriptor* FiledDescriptor(const ClassFiling& filing) {
    static ClassDescriptor descriptor{};
    static const bool filed = [&filing] {
        if constexpr (!std::is_void_v<Parent>) Parent::Descriptor();
        TypeRegistry::Register(&descriptor, nullptr, filing.typeHash, filing.factory, filing.registrationWord,
                               filing.parentHash);
        return true;
    }();
    (void)filed;
    return &descriptor;
}

// The object as a `Class` when its type record carries the class bit of `descriptor`; null for
// null and for an object of another class.
template <typename Class, typename Object>
Class* CastByClass(Object* object, const ClassDescriptor* descriptor) {
    if (object == nullptr || !IsOfClass(object->typeRecord, descriptor)) return nullptr;
    return static_cast<Class*>(object);
}
