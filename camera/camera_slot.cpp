/*
 * Builds camera slots in memory the caller supplies and holds the single preset object that the
 * level stepper reads.
 */
#include "camera/camera_slot.h"

#include <cstring>
#include <new>

namespace {
const uint8_t kSlotTable = 0;  // the slot operations table the engine reads
CameraPresets g_presets = {};
}  // namespace

CameraSlot* CameraSlot::Construct(void* block) {
    // Placement new allocates nothing, so the block must be big enough and aligned for a
    // CameraSlot.
    CameraSlot* slot = new (block) CameraSlot();
    slot->id = -1;
    slot->table = &kSlotTable;
    std::memset(slot->values, 0, sizeof(slot->values));
    std::memset(slot->counters, 0, sizeof(slot->counters));
    return slot;
}

CameraPresets* GetCameraPresets() {
    return &g_presets;
}

int32_t ClearPresetLevels(CameraPresets*, uint32_t* levels) {
    levels[0] = 0;
    levels[1] = 0;
    return 0;
}
