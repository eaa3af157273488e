#pragma once

// The hearing curves of the start-up data: per stimulus type (the record's key), the rise
// time in seconds at a distance measured in units of the range the stimulus carried, while the
// listener is not yet aware and once it is. Filed with RegisterEventCurves until released.

#include <cstdint>

class PropertyTree;

namespace EventCurveRecords {

// Reads one `eventCurves` record: `unaware` and `aware`, each a list of [x, y] points with x
// ascending (either may be left out: that curve is then missing). False, with the reason, for
// a record that cannot be used; nothing is filed then.
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
// Unfiles every curve the data filed.
void Reset();

}  // namespace EventCurveRecords
