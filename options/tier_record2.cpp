#include "options/tier_record2.h"

#include <atomic>

#include "options/tiered_records.h"

namespace {

constexpr TierRecord2 kDefault = {2.0f, 2.0f, 1.0f};
std::atomic<const TierRecord2*> g_records[TieredRecords::kMaxTier + 1];

}  // namespace

const TierRecord2* GetTierRecord2() {
    const TierRecord2* record = g_records[TieredRecords::CurrentTier(2)].load(std::memory_order_acquire);
    return record != nullptr ? record : &kDefault;
}

void SetTierRecord2(int32_t tier, const TierRecord2* record) {
    if (tier < 0 || tier > TieredRecords::kMaxTier) return;
    g_records[tier].store(record, std::memory_order_release);
}
