#pragma once

// How loud an event is to a listener: the hearing class of an event type, and the time an
// event takes to raise hearing awareness at a point.

#include <cstdint>

#include "engine/data/curve.h"
#include "engine/world/transform.h"

class TrackedRecordA;

// Event type 0..14 -> hearing class 0..5.
int32_t EventTypeClass(int32_t eventType);

// The rise-time curves of an event name: the first while the listener is not yet aware, the
// second once it is.
void RegisterEventCurves(uint64_t eventName, const Curve* unaware, const Curve* aware);
void ResetEventCurves();

// What EventRiseTimeAt answers when the event's source no longer exists.
constexpr float kEventNoTime = -1.0f;

// The chosen curve at (distance from `point` to the source) / the event's range, clamped at 0;
// 0 without that curve; kEventNoTime when the source does not resolve.
float EventRiseTimeAt(const Vec4& point, const TrackedRecordA* event, bool aware);
