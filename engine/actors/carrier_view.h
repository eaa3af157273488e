#pragma once

// An entity seen as a carrier: what it carries and who steers it. Several classes carry
// others (the engine's seat carrier, the game's carrier characters); each registers a source
// that fills the view for its own entities, and `Entity::AsCarrier` asks them in turn.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

struct CarrierView {
    // Level of a carrier with no linked item: the callers read it as "none".
    static constexpr int32_t kNoItemLevel = -1;

    WorldEntity* carrier = nullptr;
    int32_t occupantCount = 0;
    EntityHandle ridden;  // what the carrier itself rides or stands on; empty for none
    EntityHandle driver;  // the occupant that steers it; empty for none
    Vec4 facing{0.0f, 0.0f, 1.0f, 0.0f};
    // How long an entity must have known the carrier before it reacts to it.
    GameTime reactionDelay = 0;
    int32_t linkedItemLevel = kNoItemLevel;  // the level of the item linked to its component
    uint8_t acceptsPassengers = 0;           // a seat is free for one more occupant
};

// Fills *out and answers true when `entity` is a carrier of the source's class.
using CarrierViewSource = bool (*)(WorldEntity* entity, CarrierView* out);

namespace Entity {
// Sources are registered from static initialisers; a full table refuses more (false).
bool RegisterCarrierSource(CarrierViewSource source);
// The entity as a carrier: true with *out filled by the first source that knows it; false
// (and *out reset) for null and for an entity no source claims.
bool AsCarrier(WorldEntity* entity, CarrierView* out);
// Some source knows the entity as a carrier.
bool IsCarrier(WorldEntity* entity);
// The entity is a carrier with room for one more occupant now.
bool AcceptsPassengers(WorldEntity* entity);
}  // namespace Entity
