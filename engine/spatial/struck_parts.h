#pragma once

// The engine marks the part a hit was found on. Headless, it counts the marks of each part
// (up to a fixed number of parts; marks of further parts are dropped).

#include <cstdint>

struct BodyPart;

namespace StruckParts {
void Mark(const BodyPart* part);
// How many times the part was marked since the last Reset.
uint32_t MarkCount(const BodyPart* part);
void Reset();
}  // namespace StruckParts
