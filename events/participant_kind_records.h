#pragma once

// The kind table of the start-up data, filed in the current content set until released: each
// record (its key is the kind's member key) names its "group", and a participant given the
// group's key as its definition takes one of the group's kinds.

#include <cstdint>

class PropertyTree;

namespace ParticipantKindRecords {

// Reads one `participantKinds` record into the table. False, with the reason, for a record that
// names no group or past the table's room; nothing is filed then.
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
// Unfiles the table.
void Reset();

}  // namespace ParticipantKindRecords
