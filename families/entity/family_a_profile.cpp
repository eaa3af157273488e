#include "families/entity/family_a_profile.h"

namespace {

struct Totals {
    const char* name;
    std::atomic<uint64_t> ticks{0};
    std::atomic<uint32_t> count{0};
};

Totals g_totals[static_cast<int32_t>(FamilyAProfileId::kCount)] = {
    {"FamilyAEntity::UpdateBehaviour steering"},
    {"FamilyAEntity::UpdateMovement"},
    {"FamilyAEntity::Avoidance"},
    {"FamilyAEntity::UpdateRegion"},
    {"FamilyAMotionController::CheckArrival"},
};

Totals& TotalsOf(FamilyAProfileId id) {
    return g_totals[static_cast<int32_t>(id)];
}

}  // namespace

ProfileRecord ReadFamilyAProfile(FamilyAProfileId id) {
    const Totals& totals = TotalsOf(id);
    return ProfileRecord{totals.name, 0, totals.ticks.load(std::memory_order_relaxed),
                         totals.count.load(std::memory_order_relaxed)};
}

FamilyAProfileScope::FamilyAProfileScope(FamilyAProfileId id, std::source_location loc)
    : id_(id), record_{TotalsOf(id).name, 0, 0, 0}, open_(true) {
    ProfileScope::Begin(&record_, loc);
}

void FamilyAProfileScope::Close() {
    if (!open_) return;
    open_ = false;
    ProfileScope::End(&record_);
    Totals& totals = TotalsOf(id_);
    totals.ticks.fetch_add(record_.totalTicks, std::memory_order_relaxed);
    totals.count.fetch_add(record_.count, std::memory_order_relaxed);
}
