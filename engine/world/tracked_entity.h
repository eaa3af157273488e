#pragma once

// The one entity the engine tracks for the whole game (the handle is empty when none is).

#include "engine/world/entity.h"

EntityHandle* GlobalTrackedEntityHandle();
