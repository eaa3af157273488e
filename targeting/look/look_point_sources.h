#pragma once

// Look points a character's look can take from what it is doing: the distinguished character's
// eyes, a point ahead of its own eyes, a point ahead on its path, and weighted knowledge entries
// to pick among. Status 1 when there is a point, 0 when there is nothing to look at, 3 when the
// character should look nowhere in particular.

#include <cstdint>

#include "targeting/look/target_request.h"

class Character;
class KnowledgeEntryBase;
class WorldEntity;

// The eyes of the distinguished character; the empty output without one. The character is
// not asked.
TargetOutput* LookAtDistinguishedEyes(TargetOutput* out, const Character* character);
// Two units ahead of the entity's eyes, along their forward axis; empty without an entity.
TargetOutput* LookAheadOfEyes(TargetOutput* out, const WorldEntity* entity);
// The entry's two look points; the lead for a moving target is not written yet.
TargetOutput* LookAtRecord(TargetOutput* out, const Character* character, const KnowledgeEntryBase* entry);
// The entry's look points, or along the path without an entry (nowhere when that gives none).
// The view cone that would send an entry outside it along the path is not written yet.
TargetOutput* LookAtRecordChecked(TargetOutput* out, const Character* character,
                                  const KnowledgeEntryBase* entry);
// A point ahead on the character's current path; the empty output until paths give points
// to look along.
TargetOutput* LookAlongPath(TargetOutput* out, const Character* character);
// The entries the character may glance at: the distinguished character first with weight 1
// when a flagged character knows of it, then up to the rest of `capacity` nearest relevant
// entries sharing a weight of 1 between them. Returns how many were written.
int32_t GatherLookCandidates(const Character* character, KnowledgeEntryBase** entries, float* weights,
                             int32_t capacity);
// Gathers the points of interest of the character's target slots; none yet.
int32_t GatherInterestPoints(void* items, int32_t capacity, void* context);
