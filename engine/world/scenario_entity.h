#pragma once

// The world's scenario entity: the one entity whose definition says which scenario runs, read
// by behaviours that act differently in some scenarios. Empty until the world names one.

#include <cstdint>

#include "engine/world/entity.h"

EntityHandle GetScenarioEntity();
void SetScenarioEntity(const EntityHandle& handle);
// The key of the live scenario entity's definition record; 0 without one.
uint64_t ScenarioDefinitionKey();
