/*
 * Owns the single settings object that the pointer getter and both setting 9 functions work on.
 */
#include "app/memory/memory_settings.h"

namespace {
MemorySettings g_memorySettings;
}  // namespace

MemorySettings* GetMemorySettings() {
    return &g_memorySettings;
}

uint8_t MemorySettings::GetSetting9() {
    return g_memorySettings.settings[9];
}

void MemorySettings::SetSetting9(uint8_t value) {
    g_memorySettings.settings[9] = value;
}
