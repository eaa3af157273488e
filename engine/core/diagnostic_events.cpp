/*
 * Keeps the newest events in a ring inside one function-local static, with a running count that
 * picks the slot.
 */
#include "engine/core/diagnostic_events.h"

namespace {

struct Kept {
    DiagnosticEvent events[DiagnosticEvents::kKept];
    uint64_t count = 0;
};

Kept& State() {
    static Kept kept;
    return kept;
}

}  // namespace

void DiagnosticEvents::Add(int32_t view, uint64_t key, const DiagnosticEventRecord& record) {
    Kept& kept = State();
    kept.events[kept.count % kKept] = {view, key, record};
    ++kept.count;
}

const DiagnosticEvent* DiagnosticEvents::GetRecent(int32_t back) {
    const Kept& kept = State();
    if (back < 0 || back >= kKept || static_cast<uint64_t>(back) >= kept.count) return nullptr;
    // After 10 events, back 0 reads slot 9 % 8 = 1 and back 7 reads slot 2, the oldest kept.
    return &kept.events[(kept.count - 1 - static_cast<uint64_t>(back)) % kKept];
}

uint64_t DiagnosticEvents::Count() {
    return State().count;
}

void DiagnosticEvents::Clear() {
    State() = Kept{};
}
