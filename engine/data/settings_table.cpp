/*
 * Holds key and value pairs in one process-wide array, packed from the front, and hands readers
 * pointers straight into it.
 */
#include "engine/data/settings_table.h"

namespace {

struct Setting {
    uint64_t key;
    uint64_t value;
};

Setting g_settings[SettingsTable::kCapacity];
int32_t g_count = 0;

}  // namespace

const uint64_t* SettingsTable::FindU64(uint64_t key) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_settings[i].key == key) return &g_settings[i].value;
    return nullptr;
}

bool SettingsTable::SetU64(uint64_t key, uint64_t value) {
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_settings[i].key != key) continue;
        // Written in place, so a pointer FindU64 gave out earlier now reads the new value.
        g_settings[i].value = value;
        return true;
    }
    if (g_count == kCapacity) return false;
    g_settings[g_count++] = Setting{key, value};
    return true;
}

void SettingsTable::Reset() {
    g_count = 0;
}
