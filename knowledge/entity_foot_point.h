#pragma once

// Where an entity stands: the centre of its bounding box at the height of the box's lowest
// corner, or its position while it has no skeleton.

#include "engine/world/transform.h"

class WorldEntity;

Vec4* GetEntityFootPoint(Vec4* out, const WorldEntity* entity);
