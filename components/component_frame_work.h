#pragma once

// What the characters' components did each frame in this run: how often the component of
// each table slot ran its frame work and its late step. The run's "components" line says it.

#include <cstdint>
#include <string>

namespace ComponentFrameWork {

constexpr int32_t kSlotCount = 32;

// Called by a component's frame work and late step; slots outside the table are not counted.
void Note(int32_t slot);
void NoteLate(int32_t slot);
uint64_t Count(int32_t slot);
uint64_t LateCount(int32_t slot);
// "slot 3: 4800 ticked, 4800 late; slot 19: 600 ticked, 0 late", or "none ticked".
std::string Describe();
// Every count back to 0, for a test that starts clean.
void Reset();

}  // namespace ComponentFrameWork
