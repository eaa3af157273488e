#pragma once

// Releasing a body part from the bone it follows: its body stops following (both follow bits
// set), so the physics alone moves it.

#include "engine/world/world.h"

namespace EntityPart {
// Nothing for a part without a body.
void ApplyOption(BodyPart* part);
bool IsReleased(const BodyPart* part);
}  // namespace EntityPart
