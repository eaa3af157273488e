/*
 * Binds tier mode 0 to slots that keep the caller's pointer, not a copy, so a record must outlive
 * its use.
 */
#include "options/tier_record0.h"

#include "options/tiered_records.h"

namespace {

constinit TieredRecords::RecordSlots<TierRecord0> g_records{0, TierRecord0{}};

}  // namespace

const TierRecord0* GetTierRecord0() {
    return g_records.Current();
}

void SetTierRecord0(int32_t tier, const TierRecord0* record) {
    g_records.Set(tier, record);
}
