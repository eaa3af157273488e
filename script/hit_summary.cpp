/*
 * Fills the next slot of one shared 64-slot ring with a hit event's fields, and registers the
 * maker during static initialisation so that character code can ask for a summary.
 */
#include "script/hit_summary.h"

#include <atomic>

#include "character/core/hit_event_fields.h"
#include "character/core/hit_summary_maker.h"

namespace {

HitSummary g_ring[HitSummary::kRingSize];
std::atomic<uint32_t> g_next{0};

const void* MakeForCharacters(const EventMessage* event) {
    return MakeHitSummary(event);
}

[[maybe_unused]] const bool g_registered = SetHitSummaryMaker(&MakeForCharacters);

}  // namespace

const HitSummary* MakeHitSummary(const EventMessage* event) {
    if (event == nullptr) return nullptr;
    // Slots wrap by remainder: the counter's value 64 gives slot 0 again.
    HitSummary* summary = &g_ring[g_next.fetch_add(1, std::memory_order_relaxed) % HitSummary::kRingSize];
    const WorldEntity* source = event->source.Resolve();
    *summary = HitSummary{event->kind, HitEvent::Cause(event), event->hit.amount,
                          source != nullptr ? source->scriptId : 0, HitEvent::LocationCount(event)};
    return summary;
}
