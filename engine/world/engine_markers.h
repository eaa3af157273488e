#pragma once

// Engine markers: the marker list entities register their handle with (a colour word, flags
// and a tag per entry), and marker objects an entity owns, placed and turned each frame.

#include <cstdint>

#include "engine/world/transform.h"

struct EntityHandle;

namespace MarkerList {

// Files one entry; false when the list is full.
bool Register(const EntityHandle& handle, uint32_t colour, uint32_t flags, uint64_t tag);
// How many entries name the handle's entity with `tag`.
int32_t CountFor(const EntityHandle& handle, uint64_t tag);
int32_t Count();
void Reset();

}  // namespace MarkerList

struct EngineMarker {
    uint64_t key = 0;
    Vec4 position{};
    Vec4 direction{};
    Vec4 motion{};
    uint8_t active = 1;
    // The record the marker names (its two extents) and whether it is on.
    uint8_t recordOn = 0;
    float extents[2] = {};
};

namespace EngineMarkers {

// A new marker at the position facing the direction; null when no marker can be had.
EngineMarker* Make(const Vec4& position, const Vec4& direction, uint64_t key);
void Release(EngineMarker* marker);
int32_t LiveCount();
uint64_t ReleasedCount();

}  // namespace EngineMarkers
