/*
 * Answers a constant without reading its arguments, so null pointers are accepted and reasons is
 * left unwritten.
 */
#include "gameplay/aimed_use.h"

namespace AimedUse {

float ComputeBaseChance(const Character* character, const WorldEntity* target, const ActionRecord* record,
                        char* reasons) {
    (void)character, (void)target, (void)record, (void)reasons;
    return kDefaultBaseChance;
}

}  // namespace AimedUse
