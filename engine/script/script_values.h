#pragma once

// Value objects the script side holds: boxes of bytes (vectors, transforms) that natives hand
// over as results, and script arrays. The script machine owns every object it was handed; an
// argument that refers to a value object is only used once the store knows the object, so a
// script value is never taken as a pointer on trust.

#include <cstddef>
#include <cstdint>

// Memory tag of value objects: heap 18, boxes aligned to 16.
constexpr int32_t kScriptValueHeapId = 18;
constexpr size_t kScriptValueAlignment = 16;
constexpr size_t kScriptBoxBytes = 16;

enum class ScriptValueKind : uint8_t { Box, Array };

namespace ScriptValues {

// A block of `size` bytes from the value heap (zero-filled); null when out of memory.
void* AllocateBox(size_t size = kScriptBoxBytes);
// Frees a block of AllocateBox that the script side never took.
void FreeBox(void* box, size_t size = kScriptBoxBytes);
// The script side takes the object: from now on it is known and released by Release. False
// (the caller keeps it) for null.
bool Adopt(void* object, ScriptValueKind kind, size_t size);
// Whether `object` is a live value object of that kind; `size` gets its size when it is.
bool Contains(const void* object, ScriptValueKind kind, size_t* size = nullptr);
// The script side lets go: the object is freed. False for an object the store does not know.
bool Release(void* object);
size_t Count();

}  // namespace ScriptValues

// An array of 64-bit script values (ids and keys, the values of kind 7): growable, or of a
// capacity fixed when it is made.
struct ScriptArray {
    uint64_t* elements;
    int32_t count;
    int32_t capacity;
    int32_t fixed;  // 1: the capacity never grows

    // A new empty array owned by the script side (adopted at once); null when out of memory.
    static ScriptArray* Create();
    // A new empty array that holds at most `capacity` values (0 or more); `flags` is the
    // array's option word, kept for the script side. Null when out of memory.
    static ScriptArray* Create(int32_t capacity, int32_t flags, int32_t, int32_t);
    // False when memory ran out or a fixed array is full; the array keeps what it had.
    static bool Append(ScriptArray* array, uint64_t value);
    static int32_t Count(const ScriptArray* array);
    static int32_t GetCount(const ScriptArray* array) { return Count(array); }
    // The value a script holds the array by (0 for null).
    static uint64_t Handle(const ScriptArray* array) { return reinterpret_cast<uintptr_t>(array); }
    // Element index, or 0 outside the array.
    static uint64_t At(const ScriptArray* array, int32_t index);
};
