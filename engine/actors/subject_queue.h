#pragma once

// The engine's queue of subjects that a character stopped knowing while something still held
// them: posted from any thread, taken by whoever releases them.

#include <cstddef>

#include "engine/world/entity.h"

namespace SubjectQueue {

void Post(const EntityHandle& subject);
// The oldest posted subject into `out`; false when none waits.
bool Take(EntityHandle* out);
size_t Count();
void Clear();

}  // namespace SubjectQueue
