#pragma once

// Redirecting every reference in the world from one entity to another (a successor taking over
// from the entity it replaces). The world manager above the engine does it: it registers the
// routine at start-up.

#include "engine/world/entity.h"

namespace HandleReplacement {

using Replacer = void (*)(const EntityHandle& from, const EntityHandle& to);

// Returns true so a static initialiser can keep the call.
bool Register(Replacer replacer);
// Runs the registered routine; false, and nothing done, without one. Counts the runs.
bool ReplaceEverywhere(const EntityHandle& from, const EntityHandle& to);
int32_t RunCount();
void ResetCount();

}  // namespace HandleReplacement
