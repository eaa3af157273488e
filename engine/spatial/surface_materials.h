#pragma once

// The surface materials of body parts, by part name: the one thing the game asks of a material
// is whether a hit on it may be reported. A part whose material was never set allows reports.

#include <cstdint>

namespace SurfaceMaterials {
bool ForbidsReports(uint64_t partName);
// False when every place is taken.
bool SetForbidsReports(uint64_t partName, bool forbids);
void Reset();
}  // namespace SurfaceMaterials
