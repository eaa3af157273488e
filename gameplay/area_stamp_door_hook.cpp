// A door may be asked to reset an entry of the area stamp table: an index outside the table is
// refused, so the door can report it.

#include "entities/types/door/door_hooks.h"
#include "gameplay/area_stamp_table.h"

namespace {

bool ResetStamp(int32_t index) {
    if (index < 0 || index >= AreaStampTable::kCapacity) return false;
    AreaStampTable::Reset(GetAreaStampTable(), 0, index);
    return true;
}

const bool kAreaStampDoorHook = RegisterAreaStampDoorHook(&ResetStamp);

}  // namespace
