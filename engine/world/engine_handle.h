#pragma once

// A 16-byte engine handle to an object the engine keeps (a path, a route): the object and the
// generation it was taken at. The empty handle holds nothing.

#include <cstdint>

struct EngineHandle {
    const void* object = nullptr;
    uint64_t generation = 0;

    // Takes `source` (null: the empty handle).
    static void Init(EngineHandle* handle, const void* source);
    static bool IsEmpty(const EngineHandle& handle) { return handle.object == nullptr; }
};
