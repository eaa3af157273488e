#include "options/tier_record4.h"

#include <atomic>

#include "options/tiered_records.h"

namespace {

constexpr TierRecord4 kDefault = {0, 1.0f, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f}};
std::atomic<const TierRecord4*> g_records[TieredRecords::kMaxTier + 1];

}  // namespace

const TierRecord4* GetTierRecord4() {
    const TierRecord4* record = g_records[TieredRecords::CurrentTier(0)].load(std::memory_order_acquire);
    return record != nullptr ? record : &kDefault;
}

void SetTierRecord4(int32_t tier, const TierRecord4* record) {
    if (tier < 0 || tier > TieredRecords::kMaxTier) return;
    g_records[tier].store(record, std::memory_order_release);
}
