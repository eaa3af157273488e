#pragma once

// The animation callbacks handed to the animation service: job dispatch and queries, both
// keyed by a 64-bit job-type key. Unknown keys are left alone.

#include <cstdint>

void AnimationJobDispatch(uint64_t key, void* record);
void AnimationJobQuery(uint64_t key, void* record);
