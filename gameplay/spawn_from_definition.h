#pragma once

// Spawning from a definition lives with the event records it carries (entities/events), where
// the entity types below the gameplay units reach it too.

#include "entities/events/spawn_from_definition.h"
