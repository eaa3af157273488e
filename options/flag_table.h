#pragma once

// The flag table of a character-slot record (TargetEvalRecord::PersistBlock): 14 {flags, state}
// pairs and 16 pointer fields, field i valid only while some pair's flags carry bit i. And the
// target evaluation a field's rules run for an entity, which the targeting rules register.

#include <cstdint>

#include "options/target_eval_record.h"

class WorldEntity;

namespace FlagTable {

// Clears every pointer field whose bit no pair's flags carry; the highest such bit, or -1 when
// every field's bit is carried.
int32_t ClearUnflaggedEntries(TargetEvalRecord::PersistBlock* table);

}  // namespace FlagTable

// Evaluates the target rules `field` names for the entity: runs the registered evaluator,
// nothing without one. Counts the evaluations asked for.
using TargetEvaluator = void (*)(int64_t field, WorldEntity* entity, bool flag, uint64_t key);
bool RegisterTargetEvaluator(TargetEvaluator evaluator);
void EvaluateTargets(int64_t field, WorldEntity* entity, bool flag, uint64_t key, const void* unused0,
                     int32_t one, const void* unused1, int32_t alsoOne);
int32_t TargetEvaluationCount();
void ResetTargetEvaluationCount();
