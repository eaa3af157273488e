#pragma once

// Objects built over zeroed storage. A fill written before a constructor runs does not count:
// the new object's members start indeterminate. What the language does zero is the
// value-initialisation of a class whose default constructor is not user-provided, before any
// constructor runs, so T is built as the base of such a class. (GCC honours that zeroing only
// with -fno-lifetime-dse, which the build sets.)

#include <new>
#include <type_traits>

template <typename T>
class ZeroInitialised final : public T {
public:
    ZeroInitialised() = default;
};

// Builds T in `block` (sizeof(T) bytes, aligned for T) with every member its constructors
// leave alone reading zero. The object's class is derived from T, so it must be destroyed
// through T's virtual destructor.
template <typename T>
T* ConstructZeroed(void* block) {
    static_assert(std::has_virtual_destructor_v<T>, "destroyed through a base: needs a virtual destructor");
    static_assert(sizeof(ZeroInitialised<T>) == sizeof(T));
    return new (block) ZeroInitialised<T>();
}
