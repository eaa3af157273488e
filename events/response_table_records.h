#pragma once

// The response tables of the start-up data: each record (its key is the table's) maps event
// keys to candidate responses and is registered with the event service until released.
//
// A record holds "entries", each {"event": key, "candidates": [...]}. A candidate names its
// "response" key; one without a response but with a "delay" in seconds is the pause that holds
// the rest of the chain back. A candidate may carry "when" {"key", "value"}: it qualifies only
// while the event's values hold that key with that value; "redirect" {"role" 0 to 6, "event"}:
// the event the chain raises next, on that role's entity; and "followUp": a key triggered in the
// script machine when the chain goes on.

#include <cstdint>

class PropertyTree;

namespace ResponseTableRecords {

// Reads one `responseTables` record and registers its table. False, with the reason, for a
// record that cannot be used (nothing is registered then) or when the service's registry is full.
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
// Removes every table the data registered from the service and frees it.
void Reset();

}  // namespace ResponseTableRecords
