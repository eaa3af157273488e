#pragma once

// The component that fires its character's two delayed actions: it says whether it is busy,
// remembers when it last fired each action, and starts one with the caller's two values.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/core/game_time.h"

class TimedActionComponent : public TableComponent {
public:
    static constexpr int32_t kActionCount = 2;

    // Busy while an action it started still runs; the engine's animation ends it.
    virtual bool IsBusy() const { return busy != 0; }
    // Starts action `index` (0 or 1) at `now` with the values; the component is busy until
    // the action ends.
    static void StartAction(TimedActionComponent* component, int32_t index, GameTime now, uint64_t a,
                            uint64_t b, int32_t c);

    GameTime lastAction[kActionCount] = {NeverStamp, NeverStamp};
    uint64_t values[2] = {};
    int32_t lastIndex = -1;
    uint32_t started = 0;
    uint8_t busy = 0;
};
