#include "app/memory/memory_settings.h"

namespace {
MemorySettings g_memorySettings;
}  // namespace

MemorySettings* GetMemorySettings() {
    return &g_memorySettings;
}
