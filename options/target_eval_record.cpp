/*
 * Resets a character record to its empty state and moves its position and rotation in and out as
 * one Transform.
 */
#include "options/target_eval_record.h"

#include <cstring>

void TargetEvalRecord::Init(TargetEvalRecord* record) {
    // Has to come first, as it would wipe the identity rotation and the position's w of 1.
    std::memset(static_cast<void*>(record), 0, sizeof(TargetEvalRecord));
    record->source.Clear();
    record->rotation = Quat{};
    record->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

Transform TargetEvalRecord::GetTransform(const TargetEvalRecord* record) {
    Transform transform;
    transform.position = record->position;
    transform.rotation = record->rotation;
    return transform;
}

void TargetEvalRecord::SetTransform(TargetEvalRecord* record, const Transform& transform) {
    record->position = transform.position;
    record->rotation = transform.rotation;
}
