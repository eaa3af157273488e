#pragma once

// A list of at most 64 pointers kept inline, with its 32-bit count stored after the array.
// The objects it lists carry an entity handle after their first 48 bytes (a knowledge entry's
// owner); an object whose handle names an entity in the state that keeps a single knowledge
// entry is never listed.

#include <cstddef>
#include <cstdint>

struct PointerList64 {
    static constexpr int32_t kCapacity = 64;
    // Where a listed object keeps the handle that Push tests.
    static constexpr size_t kHandleOffset = 48;

    static void Clear(PointerList64* list) { list->count = 0; }
    static int32_t Count(const PointerList64* list) { return list->count; }
    // No bounds test: callers stay below the count.
    static void* At(const PointerList64* list, int32_t index) { return list->items[index]; }
    // False, and nothing listed, when the list is full or the object's handle names an entity
    // with the entity state bit.
    static bool Push(PointerList64* list, void* object);
    // The found pointer's place takes the last pointer; false when the pointer is not listed.
    static bool Remove(PointerList64* list, const void* object);
    // After the owner moved: every listed pointer inside [from, to) moves by delta.
    static void Relocate(PointerList64* list, ptrdiff_t delta, const void* from, const void* to);
    // For a list of knowledge records: some record's subject is a busy character; no record's
    // subject is marked.
    static bool AnyBusy(const PointerList64* list);
    static bool NoneFlagged(const PointerList64* list);
    // For a list of knowledge records: some kind 0 to 14 occurs among records in a group but
    // not among records outside any group (group index -1).
    static bool HasUncoveredKind(const PointerList64* list);

    void* items[kCapacity];
    int32_t count;
};
