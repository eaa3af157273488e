#pragma once

// The name sets the engine keeps for an entity: each set is a list of name texts in the
// order given. An entity nobody gave a set has none.

#include <string>
#include <vector>

class WorldEntity;

class EntityNameSets {
public:
    // Adds one set after the entity's earlier ones. Null does nothing.
    static void Add(const WorldEntity* entity, std::vector<std::string> names);
    // Forgets every set of the entity.
    static void Clear(const WorldEntity* entity);
    // Every name of every set, set by set; stops when `visit` answers false.
    static void ForEachName(const WorldEntity* entity, bool (*visit)(const char* name, void* context),
                            void* context);
};
