#pragma once

// The debug drawing of the world's trace object for a character, and how the character's
// reference point is shown with it. The routines are WorldEntityManager::DrawTrace and
// WorldEntityManager::DrawPlayerTrace (world_entity_manager.h).

#include <cstdint>

#include "engine/render/debug_draw.h"

constexpr uint32_t kTraceLineColour = kDebugColourRed;
constexpr uint32_t kTraceReferenceColour = kDebugColourYellow;
constexpr float kTraceReferenceRadius = 0.1f;
