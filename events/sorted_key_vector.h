#pragma once

// Keyed values live in the engine (entities below the simulation keep them too); the event
// code reaches them by this name.

#include "engine/data/keyed_vector.h"
