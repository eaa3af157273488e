#pragma once

// A placed point's own type code beside its kind: the kind is the list a character finds the
// point in, the type code is what the record it then takes says the point is.

#include <cstdint>

#include "engine/world/transform.h"

namespace InteractionPoints {
// PlaceOnObject with the type code the point's records carry; a code outside 0..255 leaves
// the kind as the code, as PlaceOnObject does.
void PlaceOnObjectWithType(uint16_t pointId, const Transform& transform, uint8_t kind, uint32_t ownerId,
                           int32_t typeCode);
}  // namespace InteractionPoints
