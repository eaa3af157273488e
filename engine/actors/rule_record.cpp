/*
 * Fills the caller's record with the default rule key and the two given numbers.
 */
#include "engine/actors/rule_record.h"

RuleRecord* GetEngineRuleRecord(RuleRecord* out, int32_t a, int32_t b) {
    *out = RuleRecord{RuleRecord::kDefaultRuleKey, a, b};
    return out;
}
