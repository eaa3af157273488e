#pragma once

// The engine's threat class table: for a class id and a flag, a byte whose low two bits are
// the threat class (0 to 3) an entity of that class poses. Every entry starts at class 2.

#include <cstdint>

namespace ThreatClasses {

constexpr int32_t kClassIds = 256;
constexpr uint8_t kDefaultClass = 2;

uint8_t Get(uint8_t classId, bool flag);
void Set(uint8_t classId, bool flag, uint8_t value);
void Reset();

}  // namespace ThreatClasses
