#pragma once

// The game's answer to "does this point lie in a blocking volume", which engine queries ask
// without knowing where the game keeps its volumes. Unset, no point lies in one.

#include "engine/world/transform.h"

// The point carries its radius in the fourth lane.
using PointTestHook = bool (*)(const Vec4& point);

void SetPointTestHook(PointTestHook hook);
PointTestHook GetPointTestHook();
// The hook's answer, false when none is set.
bool TestPointAgainstHook(const Vec4& point);
