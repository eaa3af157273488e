#pragma once

// The service locator: objects registered under small integer ids at start-up and
// found by id everywhere else.

#include <cstddef>
#include <cstdint>

namespace ServiceLocator {

constexpr int32_t kMaxServices = 64;

// Returns the object registered under `id`, or null. `flags` is passed as 0 by callers.
void* Get(int32_t id, int32_t flags = 0);

// Registers `object` (of `size` bytes) under `id`; (id, null, 0) removes the entry.
void Register(int32_t id, void* object, size_t size);

size_t GetSize(int32_t id);

// Removes every entry; tests start from a clean locator with this.
void Reset();

template <typename T>
T* GetAs(int32_t id) {
    return static_cast<T*>(Get(id, 0));
}

}  // namespace ServiceLocator
