#pragma once

// Letting other work run: the step of a wait that polls for something another job or the
// engine makes ready.

#include <cstdint>

namespace Job {

void Yield(int32_t zero);

}  // namespace Job
