/*
 * Looks service 1 up on every call instead of keeping a pointer, so the answers turn from zeros to
 * live values once it is registered.
 */
#include "options/game_clock.h"

#include "engine/core/services.h"
#include "options/frame_state.h"

GameClock GetGameClock() {
    const auto* clock = ServiceLocator::GetAs<FrameState>(kFrameStateServiceId);
    if (clock == nullptr) return GameClock{kZeroTime, kZeroDuration};
    return GameClock{clock->time, clock->timeStep};
}

uint64_t GetFrameCounter() {
    const auto* clock = ServiceLocator::GetAs<FrameState>(kFrameStateServiceId);
    return clock != nullptr ? clock->frameCounter : 0;
}
