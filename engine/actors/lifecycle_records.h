#pragma once

// What a character's end leaves with the engine: records in the engine's record service (the
// end itself, and a marker's record), the markers placed where it ended, and the keys the clock
// service then watches. The stand-ins keep what they took, in order, and refuse when full.

#include <cstdint>

#include "engine/actors/selected_record.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct LifecycleRecord {
    uint64_t key = 0;
    EntityHandle subject;
    // A marker's record: the marker's index and the named-position record it was placed by.
    uint8_t markerIndex = 0;
    uint64_t namedPosition = 0;
};

// The 64-byte marker: the kind word of the entity it marks, the animation resource it shows,
// and where it stands.
struct alignas(16) LifecycleMarker {
    uint64_t kind = 0;
    uint64_t resource = 0;
    Transform transform{};
    uint8_t reserved[16] = {};
};
static_assert(sizeof(LifecycleMarker) == 64);

// An object that can be marked: bit 7 of its mark byte says a lifecycle marker names it.
struct MarkableObject {
    static constexpr uint8_t kMarkedBit = 0x80;
    uint8_t markByte = 0;
};

namespace LifecycleRecords {
constexpr int32_t kCapacity = 64;
// Whether the service has room for one more record.
bool Accepts();
// False when full.
bool Register(const LifecycleRecord& record);
int32_t Count();
// The i-th record taken since the last reset; false, out untouched, past the count.
bool At(int32_t i, LifecycleRecord* out);
// The clock service's watched keys: the count taken so far.
void WatchKeys(const uint64_t* keys, int32_t count);
int32_t WatchedKeyCount();
void Reset();
}  // namespace LifecycleRecords

namespace LifecycleMarkers {
constexpr int32_t kCapacity = 16;
constexpr uint8_t kRefused = 255;
// The marker's index, or kRefused when every place is taken.
uint8_t Place(const LifecycleMarker& marker);
int32_t Count();
bool At(int32_t i, LifecycleMarker* out);
void Reset();
}  // namespace LifecycleMarkers
