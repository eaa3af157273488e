#pragma once

// Whether a character aims at a point through its current target record, and from where.

#include "engine/world/transform.h"

class Character;
struct CurrentTargetRecord;

// True when the owner aims at `point` along the record; out := the point its aim starts from,
// the owner's eyes. The caller has already found the record facing the point, and a subject
// need not be confirmed to be aimed at, so `confirmed` narrows nothing here. False without an
// owner or a record.
bool TargetRecordAimTest(const Character* owner, const CurrentTargetRecord* record, bool confirmed,
                         const Vec4& point, Vec4* out);
