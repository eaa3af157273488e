/*
 * Closes a start request: counts its result code, sends a refused request's slot back to idle and
 * signals the completion. Refuse sets the outcome fields first and then hands over to Finish,
 * which acts on what the record holds.
 */
#include "events/service/completion_record.h"

#include <atomic>

#include "events/family_b_entity.h"

namespace {

std::atomic<uint64_t> g_codes[kStartResultCodeCount];

// Told the response-set key of a participant whose request was refused; nothing listens yet.
void OnRequestRefused(uint64_t, int32_t) {}

void CountOutcome(int32_t code) {
    if (code >= 0 && code < kStartResultCodeCount) g_codes[code].fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void CompletionRecord::Finish(CompletionRecord* record) {
    WorldEntity* owner = record->target.ResolveAndTouch();
    auto* participant = owner != nullptr ? static_cast<FamilyBEntity*>(owner->GetFamilyBEntity()) : nullptr;
    if (record->value != 0 && participant != nullptr) {
        uint64_t setKey = 0;
        participant->GetResponseSetKey(&setKey);
        OnRequestRefused(setKey, record->value);
    }
    CountOutcome(record->value);
    EngineRequestSlot* slot = record->slot;
    // The handled flag decides this, not the code: a request still marked handled leaves its slot
    // alone.
    if (record->handled == 0 && slot != nullptr && slot->IsArmed() && slot->target.IsLive()) {
        EngineRequestSlot::PostRefusal(slot);
        EngineRequestSlot::SetIdle(slot, true);
    }
    EventCompletion::Signal(record->completion, record->eventKey, record->handled != 0);
    // Dropping the pointer keeps the record from holding a completion it has already told.
    record->completion = nullptr;
}

bool CompletionRecord::Refuse(CompletionRecord* record, int32_t code) {
    record->value = code;
    record->handled = 0;
    Finish(record);
    // The result is always false, so a step can refuse and report failure in one return statement.
    return false;
}

uint64_t StartResultCount(int32_t code) {
    if (code < 0 || code >= kStartResultCodeCount) return 0;
    return g_codes[code].load(std::memory_order_relaxed);
}

void ResetStartResultCounts() {
    for (std::atomic<uint64_t>& count : g_codes) count.store(0, std::memory_order_relaxed);
}
