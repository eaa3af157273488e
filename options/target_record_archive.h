#pragma once

// A character record saved as an archive object of 25 keyed members, and read back.

#include "engine/data/variant_cursor.h"
#include "engine/data/variant_writer.h"

struct TargetEvalRecord;

void SerializeRecordA(const TargetEvalRecord* record, VariantWriter* writer);
// Fills the record from the object at the cursor; a missing or wrong-kinded member gives its
// field the default, except the entry table, the item words and a block of the wrong size,
// which keep what they held. At most 4 item ids are counted.
void DeserializeRecordA(TargetEvalRecord* record, const VariantCursor& cursor);
// The persistent block alone: a 16-element array (the 16 values, then 14 pairs, then the flag).
void SerializeRecordABlock(const TargetEvalRecord* record, VariantWriter* writer);
// Reads the block member of the object at the cursor; nothing changes unless it has 16 elements.
void DeserializeRecordABlock(TargetEvalRecord* record, const VariantCursor& cursor);
