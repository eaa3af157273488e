/*
 * Starts and ends a helper in its owner's memory, allocating and freeing nothing.
 */
#include "engine/navigation/track_helper.h"

#include <cstring>

void TrackHelper::Construct(TrackHelper* helper) {
    std::memset(helper, 0, sizeof *helper);
    helper->built = 1;
}

void TrackHelper::Destroy(TrackHelper* helper) {
    helper->built = 0;
}
