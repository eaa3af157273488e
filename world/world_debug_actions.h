#pragma once

// The developer-menu actions that run the world's debug action on every entity, or on the
// entities selected in the developer tools.

#include <cstdint>

class MenuItem;

namespace WorldDebugActions {
constexpr const char* kOnAllName = "debug action on all";
constexpr const char* kOnSelectedName = "debug action on selected";

// Menu callbacks: they act on the activation event only.
void OnAll(MenuItem* item, int32_t event);
void OnSelected(MenuItem* item, int32_t event);
}  // namespace WorldDebugActions
