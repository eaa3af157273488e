#include "animation/animation_jobs.h"

// No job type is known yet: the controllers that own them register their keys here.
void AnimationJobDispatch(uint64_t, void*) {}

void AnimationJobQuery(uint64_t, void*) {}
