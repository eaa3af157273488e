#pragma once

// What the targeting rules make of an event that asks a character to evaluate its targets: a
// mode (0 nothing evaluated, 2 and above the evaluation names a key, 3 the hit counts as a
// targeted one), the key, and whether the character's own hit handling may evaluate after it.

#include <cstdint>

class WorldEntity;

struct EventTargetEvaluation {
    uint8_t mode;
    uint8_t accept;
    uint8_t reserved[6];
    uint64_t key;
    uint64_t sourceId;
    uint64_t values[6];
};
static_assert(sizeof(EventTargetEvaluation) == 72, "the character keeps a 72-byte copy");

// The rules' evaluation of the event for the character; the registered rules fill `out`.
using EventTargetEvaluator = void (*)(EventTargetEvaluation* out, const void* event, WorldEntity* character);
// False when rules are registered already.
bool RegisterEventTargetEvaluator(EventTargetEvaluator evaluator);
void UnregisterEventTargetEvaluator();

// out := the empty evaluation, then the rules' answer. A character whose mode query answers 3
// evaluates nothing, and without rules nothing is evaluated. Counts the evaluations run.
EventTargetEvaluation* EvaluateTargets(EventTargetEvaluation* out, const void* event, WorldEntity* character,
                                       int32_t characterMode);
int32_t EventTargetEvaluationCount();

// The evaluation of a request kind for the character (mode 1 or 2) with the class's settings,
// as reactions ask it. The rules run as for the event form; every request is noted, so the
// kinds asked for can be read back in order.
void EvaluateTargets(uint64_t requestKind, WorldEntity* character, int32_t mode, const void* settings,
                     const void* none, int32_t one, const void* event, int32_t alsoOne);
// The request kinds asked for since the last reset, oldest first (at most capacity).
constexpr int32_t kEvaluationRequestLog = 16;
int32_t CopyEvaluationRequests(uint64_t* out, int32_t capacity);
void ResetEvaluationRequests();
