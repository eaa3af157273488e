#pragma once

// What a graph's side source plays, as a warping prop reads it: the clip resource, how many
// keys its play position spans, and the reference frame the source plays the clip at. The
// graph's root follows the reference while one is set.

#include <cstdint>

#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/world/transform.h"

namespace AnimSourceClip {
// The clip the source plays while it is filed, else null.
const AnimClip* GetClipResource(const AnimSideSource* source);
// Keys per whole play position: the clip's frame count less one; 0 without a clip of two or
// more frames.
float GetKeyScale(const AnimSideSource* source);
// The frame the source plays its clip at, kept until cleared.
void SetReference(const AnimSideSource* source, const Transform& reference);
bool GetReference(const AnimSideSource* source, Transform* out);
void ClearReference(const AnimSideSource* source);
void Reset();
}  // namespace AnimSourceClip

namespace AnimGraphRoot {
// out := the graph's root for an entity at `world`: its side source's reference while one is
// set, else `world`. Returns out.
Transform* ResolveRoot(const AnimGraph* graph, const Transform& world, Transform* out);
}  // namespace AnimGraphRoot
