#include "options/target_eval_record.h"

#include <cstring>

void TargetEvalRecord::Init(TargetEvalRecord* record) {
    std::memset(static_cast<void*>(record), 0, sizeof(TargetEvalRecord));
    record->source.Clear();
    Transform::InitIdentity(&record->transform);
}
