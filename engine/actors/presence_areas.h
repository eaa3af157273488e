#pragma once

// The area a presence record covers, handed by its holder as four corners in order around the
// area: kept until the holder hands another or the record goes back to the pool, and answered
// by the horizontal point test the presence walks ask.

#include <cstdint>

#include "engine/world/transform.h"

struct PresencePoolRecord;

namespace PresenceAreas {

constexpr int32_t kCorners = 4;

// The record's area is now the four corners; false for a null record or a full table.
bool Update(const PresencePoolRecord* record, const Vec4 (&corners)[kCorners]);
// False when the record covers no area; else its corners into out.
bool Find(const PresencePoolRecord* record, Vec4 (&out)[kCorners]);
// Whether the point lies in the record's area, edges included, by x and z alone; false
// without an area.
bool Contains(const PresencePoolRecord* record, const Vec4& point);
void Clear(const PresencePoolRecord* record);
int32_t Count();

}  // namespace PresenceAreas
