#pragma once

// What a character keeps that those who probe it as their subject's paired character read:
// the entity it takes cover behind, and the entity that last relayed for it with the time it
// did. A relay is set once its stamp is a time (never: not set).

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

struct CoverRecord {
    EntityHandle handle;
};

struct RelayRecord {
    EntityHandle handle;
    GameTime setAt = kNeverTime;
};
