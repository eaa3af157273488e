#pragma once

// The engine's item questions about an item entity (an entity's secondary item, say). The
// stand-in counts the id questions, so a caller can tell that it asked.

#include <cstdint>

class WorldEntity;

namespace Item {
// The item entity's id; 0 for none.
int32_t GetId(const WorldEntity* item);
uint64_t IdQuestions();
}  // namespace Item
