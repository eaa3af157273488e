#pragma once

// Family A's component registration: slot 2 of a family-A entity's component table.

class FamilyAEntity;

namespace FamilyA {

// Slot 2 takes the light slot-2 component when the entity's flag bit 3 is set, else the full
// slot-2 component; the entity gets a table of its own first when it has none. A component
// that cannot be made leaves the slot empty.
void RegisterSlot2(FamilyAEntity* entity);

}  // namespace FamilyA
