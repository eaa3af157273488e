#include "engine/actors/placement_settings.h"

namespace {
// Written at start-up or by a test before characters enter; read as they enter.
PlacementSettings g_settings;
bool g_set = false;
}  // namespace

const PlacementSettings* PlacementSettingsRecord::Get() {
    return g_set ? &g_settings : nullptr;
}

void PlacementSettingsRecord::Set(const PlacementSettings& settings) {
    g_settings = settings;
    g_set = true;
}

void PlacementSettingsRecord::Reset() {
    g_settings = PlacementSettings{};
    g_set = false;
}
