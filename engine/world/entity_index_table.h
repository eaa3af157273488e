#pragma once

// The engine's per-index table of entities: an entity takes a fresh index, whose entry holds
// its handle, and gives it back when it goes.

#include <cstdint>

#include "engine/world/entity.h"

namespace EntityIndexTable {

constexpr int32_t kCapacity = 4096;
constexpr int32_t kNoIndex = -1;

// A fresh index with its entry initialised to the handle; kNoIndex when the table is full.
int32_t Acquire(const EntityHandle& handle);
void Release(int32_t index);
// The handle of an index in use; an empty handle otherwise.
EntityHandle Get(int32_t index);
int32_t Count();
// The index's per-frame step: the entry keeps the time of its last step and how many ran.
// An index not in use is left alone.
void Step(int32_t index, int64_t now);
// The time of the index's last step, and the steps run over every index since the reset.
int64_t LastStep(int32_t index);
uint64_t StepCount();
void Reset();

}  // namespace EntityIndexTable
