#pragma once

// The engine's type-filter object: the game registers its callback; for some values the
// callback asks the engine's current filter provider (none unless one was set).

#include <cstdint>

using TypeFilterCallback = bool (*)(uint32_t value);
namespace EngineTypeFilter {
void SetCallback(TypeFilterCallback callback);
TypeFilterCallback Callback();
void SetProvider(TypeFilterCallback provider);
TypeFilterCallback Provider();
}  // namespace EngineTypeFilter
