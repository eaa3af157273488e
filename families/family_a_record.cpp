#include "families/family_a_record.h"

bool FamilyARecord::AddPoint(FamilyARecord* record, uint64_t word, uint32_t value, const Vec4& position) {
    if (record->pointCount >= static_cast<uint32_t>(kMaxPoints)) return false;
    record->points[record->pointCount++] = Point{word, value, position};
    return true;
}
