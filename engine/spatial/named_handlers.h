#pragma once

// The engine's named-handler registry: path-cost callbacks the game hands the engine's
// path search, each under a 64-bit name hash. A search names the handler it wants by key.

#include <cstdint>

#include "engine/world/transform.h"

// The cost of one path step from `from` to `to`. `context` is the search's own record for
// the handler (its obstacles or volumes), `region` the navigation region the step lies in
// (null for world space).
using NamedPathCostHandler = float (*)(const void* context, const void* region, const Vec4* from,
                                       const Vec4* to);

namespace NamedCallbackRegistry {

constexpr int32_t kCapacity = 32;

// Registers `handler` under `key`. Registering the same handler again is harmless; false
// when the key already names another handler, the handler is null or the registry is full.
bool Register(uint64_t key, NamedPathCostHandler handler);
// The handler under key, or null.
NamedPathCostHandler Find(uint64_t key);
// Runs the handler under key; false (out untouched) when none is registered.
bool Call(uint64_t key, const void* context, const void* region, const Vec4* from, const Vec4* to,
          float* out);
int32_t Count();
// Forgets every handler, so a test starts clean.
void Reset();

}  // namespace NamedCallbackRegistry
