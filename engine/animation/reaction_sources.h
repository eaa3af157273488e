#pragma once

// Reaction sources: what an entity that others react to asks them to play, a node for a first
// reaction and one for a later one. The engine keeps the source filed for each entity.

#include <cstdint>

class WorldEntity;

struct ReactionSource {
    uint64_t firstNode = 0;
    uint64_t laterNode = 0;
    // The node for a first or a later reaction; 0 for none.
    static uint64_t NodeFor(const ReactionSource* source, bool first) {
        return first ? source->firstNode : source->laterNode;
    }
};

namespace ReactionSources {
// The source filed for the entity, or null.
const ReactionSource* Find(const WorldEntity* entity);
void File(const WorldEntity* entity, const ReactionSource& source);
void Reset();
}  // namespace ReactionSources
