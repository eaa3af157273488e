#pragma once

// The navigation area each placed object stands in, as the level's navigation data assigns
// it. An object that was never placed on an area answers null.

struct EngineObject;
struct NavRegion;

namespace ObjectNavArea {
const NavRegion* Get(const EngineObject* object);
// A null area forgets the object.
void Set(const EngineObject* object, const NavRegion* area);
void Reset();
}  // namespace ObjectNavArea
