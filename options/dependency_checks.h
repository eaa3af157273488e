#pragma once

// What the dependency walk of an entity's definition asks of each entry: a flagged part the
// entity does not carry is missing.

#include "engine/data/dependency_index.h"
#include "engine/world/entity.h"

struct DependencyCheck {
    const WorldEntity* entity;
    bool missing;
};

// The walk's callback (the context is a DependencyCheck): a flagged entry whose part the
// entity's part list lacks sets `missing` and stops the walk; unflagged entries are skipped.
bool DependencyEntryMissing(void* ignored, const DependencyEntry* entry, void* context);
