/*
 * Keeps a slot's armed state and counts what is reported about it. Arm sets the target, id and
 * armed bit; Notify and PostRefusal count only for a live target and leave the slot as it is,
 * while Cancel empties it. The totals are shared by all slots, the slots themselves have no lock.
 */
#include "engine/events/request_slot.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_cancelled{0};
std::atomic<uint64_t> g_notified{0};
std::atomic<uint64_t> g_refused{0};

}  // namespace

void EngineRequestSlot::Arm(EngineRequestSlot* slot, const EntityHandle& target, uint32_t id) {
    slot->target = target;
    slot->id = id;
    slot->flags |= kArmed;
}

void EngineRequestSlot::SetIdle(EngineRequestSlot* slot, bool flag) {
    // Only the armed bit goes: flags 0x03 become 0x01.
    if (flag) slot->flags &= static_cast<uint8_t>(~kArmed);
}

void EngineRequestSlot::Cancel(EngineRequestSlot* slot) {
    // An unarmed slot is emptied too, but not counted as cancelled.
    if (slot->IsArmed()) g_cancelled.fetch_add(1, std::memory_order_relaxed);
    *slot = EngineRequestSlot{};
}

void EngineRequestSlot::Notify(EngineRequestSlot* slot) {
    if (slot->target.IsLive()) g_notified.fetch_add(1, std::memory_order_relaxed);
}

void EngineRequestSlot::PostRefusal(EngineRequestSlot* slot) {
    if (slot->target.IsLive()) g_refused.fetch_add(1, std::memory_order_relaxed);
}

void EngineRequestSlot::MoveInto(EngineRequestSlot* to, EngineRequestSlot* from) {
    // Without this check a slot moved onto itself would be cancelled or emptied.
    if (to == from) return;
    if (to->IsArmed()) Cancel(to);
    *to = *from;
    *from = EngineRequestSlot{};
}

EngineRequestSlot::Totals EngineRequestSlot::GetTotals() {
    return {g_cancelled.load(std::memory_order_relaxed), g_notified.load(std::memory_order_relaxed),
            g_refused.load(std::memory_order_relaxed)};
}

void EngineRequestSlot::ResetTotals() {
    g_cancelled.store(0, std::memory_order_relaxed);
    g_notified.store(0, std::memory_order_relaxed);
    g_refused.store(0, std::memory_order_relaxed);
}
