/*
 * Reports the owner's eye position whenever both pointers are given, without reading the record's
 * contents.
 */
#include "tasks/target_record_aim.h"

#include "character/character_fwd.h"

bool TargetRecordAimTest(const Character* owner, const CurrentTargetRecord* record, bool /*confirmed*/,
                         const Vec4& /*point*/, Vec4* out) {
    // On false, *out stays untouched.
    if (owner == nullptr || record == nullptr) return false;
    Transform eye;
    *out = EyeTransformOf(owner, &eye)->position;
    return true;
}
