#pragma once

// What kind of actor an actor is: the kind record the engine keeps for it, named by a key,
// with the handle the engine tests for validity and the definition that names the kind.

#include <cstdint>

#include "engine/world/entity.h"

struct ActorKindRecord {
    uint64_t key = 0;
    EntityHandle handle;         // the engine's validity test: the handle resolves
    uint64_t definitionKey = 0;  // the definition (DefinitionTable) whose name is the kind's

    static bool IsValid(const ActorKindRecord* record) { return record->handle.IsLive(); }
};
