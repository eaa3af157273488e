#pragma once

// Timed overrides of byte values: an owner registers a value with the value it returns to,
// and a request holds another value there for a duration, under a key and a priority. The
// highest-priority live request decides the value; when the last one runs out the registered
// value comes back. Advanced once a frame by the frame's step.

#include <cstdint>

namespace ValueOverride {

// `value` returns to *registered whenever no request holds it; registering again keeps the
// requests and takes the new registered value.
void Register(uint8_t* value, const uint8_t* registered);
// Holds *requested in `value` for `seconds` (a request under the same key replaces its
// earlier one). `word` and `flag` are the caller's options, kept with the request. False
// when the value is not registered or the table is full.
bool Request(uint64_t key, uint8_t* value, const uint8_t* requested, int32_t priority, float seconds,
             const uint64_t* word, uint8_t flag);
// Counts every request down by `seconds` and writes each value its decision.
void Update(float seconds);
// Whether a live request holds the value.
bool IsHeld(const uint8_t* value);
void Reset();

}  // namespace ValueOverride
