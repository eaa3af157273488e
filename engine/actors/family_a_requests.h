#pragma once

// What the engine gives family A's request records: its two default vectors, the engine's own
// sub-record of a request and its initialisation, and the query a request's engine flag starts
// from (on unless the engine turned it off).

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

namespace FamilyARequests {

constexpr Vec4 kDefaultVectorA{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kDefaultVectorB{0.0f, 0.0f, 0.0f, 1.0f};
constexpr size_t kSubRecordBytes = 16;

// The sub-record as the engine starts it: zero but its first word, 1 for a live record.
void InitSubRecord(uint8_t* record);
bool QueryEngineFlag();
void SetEngineFlag(bool on);

}  // namespace FamilyARequests
