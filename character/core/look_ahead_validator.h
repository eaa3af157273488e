#pragma once

// The character's look-ahead validator: it checks the points ahead that aiming may use, with
// the handle record of what it validates. The late update runs its frame operation; until its
// own rules are built that operation does nothing.

#include "engine/core/game_time.h"
#include "gameplay/handle_record.h"

class LookAheadValidator {
public:
    virtual ~LookAheadValidator() = default;
    virtual void FrameStep() {}

    HandleRecord record;
    GameTime lastStart = kNeverTime;
};
