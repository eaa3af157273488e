/*
 * Adds up profile ticks per step: a scope picks its record by id, starts timing when constructed
 * and adds its ticks once when closed.
 */
#include "families/entity/family_a_profile.h"

namespace {

// Indexed by the enum's value, so the rows must keep the order of FamilyAProfileId.
ProfileRecord g_records[static_cast<int32_t>(FamilyAProfileId::kCount)] = {
    {"FamilyAEntity::UpdateBehaviour steering"},
    {"FamilyAEntity::UpdateMovement"},
    {"FamilyAEntity::Avoidance"},
    {"FamilyAEntity::UpdateRegion"},
    {"FamilyAMotionController::CheckArrival"},
};

ProfileRecord* RecordOf(FamilyAProfileId id) {
    return &g_records[static_cast<int32_t>(id)];
}

}  // namespace

const ProfileRecord& ReadFamilyAProfile(FamilyAProfileId id) {
    return *RecordOf(id);
}

FamilyAProfileScope::FamilyAProfileScope(FamilyAProfileId id, std::source_location loc)
    : record_(RecordOf(id)), startTicks_(ProfileScope::Begin(record_, loc)), open_(true) {}

void FamilyAProfileScope::Close() {
    if (!open_) return;
    // Cleared first, so the destructor's Close after an explicit one returns early.
    open_ = false;
    ProfileScope::End(record_, startTicks_);
}
