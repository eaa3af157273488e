#include "tasks/target_record_aim.h"

#include "character/class/character.h"

bool TargetRecordAimTest(const Character* owner, const CurrentTargetRecord* record, bool /*confirmed*/,
                         const Vec4& /*point*/, Vec4* out) {
    if (owner == nullptr || record == nullptr) return false;
    Transform eye;
    *out = owner->GetEyeTransform(&eye)->position;
    return true;
}
